// The live-recording window's layout "LiveAudioCDDoc": the audio CD window's areas with the
// recording panel between the track table and the destination drive panel.
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "GUI/LiveAudioWindow/LevelMeter.h"
#include "GUI/LiveAudioWindow/LiveAudioPanel.h"
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"

namespace gui {
namespace {

using platform::kit::named;
using platform::kit::Outlet;

constexpr int kMeterColumns = 20;

QLabel* LabelFor(QWidget* control, const char* key, QWidget* parent) {
    auto* label = new QLabel(GuiString(key), parent);
    label->setBuddy(control);
    return label;
}

LevelMeter* NewMeter(const QString& outlet, const char* key, QWidget* parent) {
    return named(new LevelMeter(kMeterColumns, parent), outlet, GuiString(key));
}

QWidget* BuildRecordingPanel(LiveAudioWinCtlr& owner, QWidget* parent) {
    // With both scroll bars off, the area serves as a frame and as the one widget that the
    // controller hides and shows by the name m_scrollView.
    auto* scroll = named(new QScrollArea(parent), QStringLiteral("m_scrollView"),
                         GuiString(GuiKey("Live Recording Panel")));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::StyledPanel);
    // The panel is small: shown whole, never scrolled.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* panel = new QWidget(scroll);
    auto* grid = new QGridLayout(panel);

    auto* input = named(new platform::kit::PopUpButton(panel), QStringLiteral("m_inputDeviceMenu"),
                        GuiString(GuiKey("Live Input")));
    input->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* speaker =
        named(new QCheckBox(GuiString(GuiKey("Live Monitor")), panel), QStringLiteral("m_speaker"));
    // The action holds the controller by reference, as the other actions here do, so the
    // controller must outlive every call of it.
    platform::kit::setAction(speaker, [&owner](QObject* s) { owner.LA_doToggleSpeaker(s); });
    grid->addWidget(LabelFor(input, GuiKey("Live Input"), panel), 0, 0);
    grid->addWidget(input, 0, 1, 1, 2);
    grid->addWidget(speaker, 0, 3);

    auto* record = named(new QPushButton(panel), QStringLiteral("m_startRecord"),
                         GuiString(GuiKey("Live Record")));
    // Keeps Return in a dialog from pressing the button and starting a recording by accident.
    record->setAutoDefault(false);
    record->setIconSize(QSize(32, 32));
    record->setToolTip(GuiString(GuiKey("Live Record")));
    platform::kit::setAction(record, [&owner](QObject* s) { owner.LA_doStartRecord(s); });
    auto* duration =
        newField(panel, QStringLiteral("m_curDuration"), GuiString(GuiKey("Live Duration")));
    duration->setText(QStringLiteral("0:00"));
    // Room for six characters is held from the start, so the grid does not shift when the time
    // grows from 0:00 to 100:00.
    duration->setMinimumWidth(duration->fontMetrics().horizontalAdvance(QStringLiteral("000:00")));
    // Spans rows 1 and 2, so the button stands beside both meters; the duration does the same on
    // their right.
    grid->addWidget(record, 1, 0, 2, 1);

    auto* left = NewMeter(QStringLiteral("m_leftBar"), GuiKey("Live Left Level"), panel);
    auto* right = NewMeter(QStringLiteral("m_rightBar"), GuiKey("Live Right Level"), panel);
    grid->addWidget(new QLabel(GuiString(GuiKey("Live Left")), panel), 1, 1);
    grid->addWidget(left, 1, 2);
    grid->addWidget(new QLabel(GuiString(GuiKey("Live Right")), panel), 2, 1);
    grid->addWidget(right, 2, 2);
    grid->addWidget(duration, 1, 3, 2, 1);

    auto* gain = named(new QSlider(Qt::Horizontal, panel), QStringLiteral("m_volSlider"),
                       GuiString(GuiKey("Live Gain")));
    // The value is in decibels, which LA_doAdjustVolume turns into a factor: -20 gives 0.1, 0
    // gives 1 and 20 gives 10. Starting at 0 agrees with the controller's initial gains of 1.0.
    gain->setRange(-20, 20);
    gain->setValue(0);
    gain->setTickPosition(QSlider::TicksBelow);
    gain->setTickInterval(5);
    platform::kit::setAction(gain, [&owner](QObject* s) { owner.LA_doAdjustVolume(s); });
    grid->addWidget(LabelFor(gain, GuiKey("Live Gain"), panel), 3, 0);
    grid->addWidget(gain, 3, 1, 1, 3);
    // The empty fifth column takes the spare width, so the controls stay together at the left.
    grid->setColumnStretch(4, 1);

    scroll->setWidget(panel);
    // Nothing can be scrolled into view, so the area must not get smaller than the panel's size
    // hint plus the frame on both sides. It is measured here, once all controls are in the grid.
    const int frame = 2 * scroll->frameWidth();
    scroll->setMinimumSize(panel->sizeHint().width() + frame, panel->sizeHint().height() + frame);
    return scroll;
}

}  // namespace

// The names and types must match those given in BuildRecordingPanel, since the controller finds
// its controls by them. The list is made on the first call and lives until the program ends.
const std::vector<Outlet>& liveAudioPanelOutlets() {
    static const std::vector<Outlet> outlets = {
        Outlet::of<QPushButton>(QStringLiteral("m_startRecord")),
        Outlet::of<LevelMeter>(QStringLiteral("m_leftBar")),
        Outlet::of<LevelMeter>(QStringLiteral("m_rightBar")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("m_inputDeviceMenu")),
        Outlet::of<QLabel>(QStringLiteral("m_curDuration")),
        Outlet::of<QCheckBox>(QStringLiteral("m_speaker")),
        Outlet::of<QSlider>(QStringLiteral("m_volSlider")),
        Outlet::of<QScrollArea>(QStringLiteral("m_scrollView")),
    };
    return outlets;
}

void registerLiveAudioWindowLayout() {
    platform::kit::LayoutRegistry& registry = platform::kit::LayoutRegistry::shared();
    // Every LiveAudioWinCtlr constructor comes through here, so only the first call may add the
    // layout.
    if (registry.contains(kLiveAudioWindowLayout))
        return;
    registry.add(
        kLiveAudioWindowLayout, liveAudioPanelOutlets(),
        [](platform::kit::WindowController& owner) {
            // Throws std::bad_cast when the layout is built for another kind of controller.
            auto& live = dynamic_cast<LiveAudioWinCtlr&>(owner);
            auto window =
                buildProjectWindow(owner, GuiString(GuiKey("Live Audio Title")), {.audio = true});
            // The cast is unchecked: buildProjectWindow must give the window a QVBoxLayout whose
            // last item is the destination panel. With 4 items the recording panel goes in at
            // index 3 and the last one moves to 4.
            auto* column = static_cast<QVBoxLayout*>(window->layout());
            // Below the track table, above the destination drive panel.
            column->insertWidget(column->count() - 1, BuildRecordingPanel(live, window.get()));
            live.installAudioList(*window);
            return window;
        });
}

}  // namespace gui
