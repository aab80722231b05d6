/*
 * Builds the audio page of the project window: title and file filter on top, then the track table,
 * the preview controls and the totals with their buttons, plus an options drawer at the window's
 * edge. The code here only creates widgets, names them and connects them to methods of the window;
 * the state lives in the window, which finds the widgets again by the names in the outlet list.
 * Names and types must therefore match between the list and the builders. The preview controls and
 * Convert start disabled, and the window enables them once a track is selected.
 */
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& audioLayoutAreaOutlets() {
    // The type in an entry must fit the widget built below, as the window asks for it by that
    // type, for instance outlet<QSlider> for the position slider.
    static const ProjectOutlets outlets{
        Outlet::of<platform::kit::TableView>(QStringLiteral("audioLayoutView")),
        Outlet::of<QPushButton>(QStringLiteral("removeAudioTrackButton")),
        Outlet::of<platform::kit::PopUpButton>(QStringLiteral("audioFilterButton")),
        Outlet::of<platform::kit::TextField>(QStringLiteral("audioTitleField")),
        Outlet::of<QLabel>(QStringLiteral("numAudioTracksField")),
        Outlet::of<QLabel>(QStringLiteral("totalTimeField")),
        Outlet::of<QWidget>(QStringLiteral("movieViewObject")),
        Outlet::of<platform::kit::Drawer>(QStringLiteral("audioOptionsDrawer")),
        Outlet::of<QCheckBox>(QStringLiteral("Audio_Option_SwapToHardDriveSwitch")),
        Outlet::of<QCheckBox>(QStringLiteral("Audio_Option_VolumeBalanceSwitch")),
        Outlet::of<QPushButton>(QStringLiteral("addAudioTrackButton")),
        Outlet::of<QPushButton>(QStringLiteral("convertButton")),
        Outlet::of<QPushButton>(QStringLiteral("audioOptionsButton")),
        Outlet::of<QPushButton>(QStringLiteral("previewPlayButton")),
        Outlet::of<QSlider>(QStringLiteral("previewPositionSlider")),
    };
    return outlets;
}

namespace {

void AudioOptionsDrawer(BaseLayoutWinCtlr& owner, QWidget* parent) {
    // The drawer hangs on the top-level window, not on the audio area, so `parent` must already
    // have its place in that window: window() answers for this moment only.
    auto* drawer = platform::kit::named(
        new platform::kit::Drawer(parent->window(), platform::kit::Drawer::Edge::Right),
        QStringLiteral("audioOptionsDrawer"));
    auto* content = new QWidget(drawer);
    new QVBoxLayout(content);
    QCheckBox* swap = newSwitch(content, QStringLiteral("Audio_Option_SwapToHardDriveSwitch"),
                                GuiString(GuiKey("Copy Tracks To Disk")));
    platform::kit::setAction(swap, projectAction(owner, &BaseLayoutWinCtlr::ALtoggleSwapToHDMode));
    QCheckBox* balance = newSwitch(content, QStringLiteral("Audio_Option_VolumeBalanceSwitch"),
                                   GuiString(GuiKey("Volume Balancing")));
    platform::kit::setAction(balance,
                             projectAction(owner, &BaseLayoutWinCtlr::ALtoggleVolumeBalance));
    drawer->setContentView(content);
}

// The preview of the selected track: a play button and a position slider, enabled while a
// track is shown.
QWidget* PreviewControls(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* movie = platform::kit::named(new QWidget(parent), QStringLiteral("movieViewObject"),
                                       GuiString(GuiKey("Preview Label")));
    auto* row = new QHBoxLayout(movie);
    row->setContentsMargins(0, 0, 0, 0);
    QPushButton* play =
        newButton(movie, QStringLiteral("previewPlayButton"), GuiString(GuiKey("Play Preview")),
                  projectAction(owner, &BaseLayoutWinCtlr::ALpreviewPlayPause));
    // Stays disabled until singleAudioAction finds one selected track with its player loaded;
    // ALStopAudioPlaying disables it again.
    play->setEnabled(false);
    auto* slider = platform::kit::named(new QSlider(Qt::Horizontal, movie),
                                        QStringLiteral("previewPositionSlider"),
                                        GuiString(GuiKey("Preview Position")));
    slider->setEnabled(false);
    // The range is empty until movieIdleFunction sets the file's length; no position but 0 can be
    // chosen before that.
    slider->setRange(0, 0);
    // A drag seeks once, on release, instead of at each step on the way. With the slider as
    // context object the connection ends when the slider is deleted.
    QObject::connect(slider, &QSlider::sliderReleased, slider,
                     [&owner, slider] { owner.ALpreviewSeek(slider); });
    // Qt emits actionTriggered before the slider's value changes, and ALpreviewSeek reads value().
    // The queued call runs after the change, so a step from 3000 to 3010 seeks to 3010 and not to
    // 3000.
    QObject::connect(slider, &QSlider::actionTriggered, slider, [&owner, slider](int action) {
        // Clicks and keys move the preview; a drag moves it when let go.
        if (action != QAbstractSlider::SliderMove)
            QMetaObject::invokeMethod(slider, [&owner, slider] { owner.ALpreviewSeek(slider); },
                                      Qt::QueuedConnection);
    });
    row->addWidget(slider, 1);
    return movie;
}

}  // namespace

QWidget* buildAudioLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent) {
    auto* area = new QWidget(parent);
    area->setObjectName(QStringLiteral("audioLayoutArea"));
    auto* column = new QVBoxLayout(area);
    const QString title = GuiString(GuiKey("Audio Layout Tab"));
    // Made without a parent; addLayout below hands it to `column`, which then owns it.
    auto* header = new QHBoxLayout();
    auto* discTitle =
        platform::kit::named(new platform::kit::TextField(area), QStringLiteral("audioTitleField"),
                             GuiString(GuiKey("CD-Text Title")));
    header->addWidget(discTitle, 1);
    auto* filter = platform::kit::named(new platform::kit::PopUpButton(area),
                                        QStringLiteral("audioFilterButton"),
                                        GuiString(GuiKey("File Filter Label")));
    filter->addItemWithTitle(QStringLiteral("-"));  // replaced by the filter list on load
    header->addWidget(filter);
    column->addLayout(header);
    auto* table = platform::kit::named(new platform::kit::TableView(area),
                                       QStringLiteral("audioLayoutView"), title);
    // The only stretch in the column: the table takes the spare height when the window grows.
    column->addWidget(table, 1);
    column->addWidget(PreviewControls(owner, area));
    auto* totals = new QWidget(area);
    auto* row = new QHBoxLayout(totals);
    newButton(totals, QStringLiteral("addAudioTrackButton"), GuiString(GuiKey("Add Tracks")),
              projectAction(owner, &BaseLayoutWinCtlr::ALaddAudioTrack));
    newButton(totals, QStringLiteral("removeAudioTrackButton"), GuiString(GuiKey("Delete")),
              projectAction(owner, &BaseLayoutWinCtlr::ALremoveAudioTrack));
    // Disabled until a selection change finds at least one row and no copying of CD tracks under
    // way.
    newButton(totals, QStringLiteral("convertButton"), GuiString(GuiKey("Convert Tracks")),
              projectAction(owner, &BaseLayoutWinCtlr::convert))
        ->setEnabled(false);
    row->addStretch(1);
    row->addWidget(new QLabel(GuiString(GuiKey("Tracks Label")), totals));
    newField(totals, QStringLiteral("numAudioTracksField"), GuiString(GuiKey("Tracks Label")));
    row->addWidget(new QLabel(GuiString(GuiKey("Time Label")), totals));
    newField(totals, QStringLiteral("totalTimeField"), GuiString(GuiKey("Time Label")));
    newButton(totals, QStringLiteral("audioOptionsButton"), GuiString(GuiKey("Audio Options")),
              projectAction(owner, &BaseLayoutWinCtlr::ALtoggleAudioOptions));
    column->addWidget(totals);
    // The pointer is not kept: ALtoggleAudioOptions finds the drawer by its name when the button
    // is pressed.
    AudioOptionsDrawer(owner, area);
    return area;
}

}  // namespace gui
