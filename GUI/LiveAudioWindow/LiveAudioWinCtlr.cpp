/*
 * Runs the recording window around a LiveRecorder: it wires the recorder's callbacks and the
 * monitor stream, sets the record button and the meters, and takes the panel out of the window for
 * a burn. The recorder's updates reach the controls through OnMainThread, which drops them once
 * the window is gone. Setup waits for the first awakeFromNib, and teardown ends the streams first,
 * then the recorder's hold on the file, then the file.
 */
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"

#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>

#include "GUI/LiveAudioWindow/LevelMeter.h"
#include "GUI/LiveAudioWindow/LiveAudioPanel.h"
#include "GUI/ProjectWindow/Core/LayoutTypes.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Core/Threads/MainThread.h"

namespace gui {

using platform::kit::AudioDevices;
using platform::kit::Bundle;

LiveAudioWinCtlr::LiveAudioWinCtlr()
    : AudioWinCtlr(kLiveAudioWindowLayout, kLayoutLiveAudio),
      recorder_({[this](uint32_t frames) {
                     OnMainThread([this, frames] { updateDurationString(frames); });
                 },
                 [this](int32_t left, int32_t right) {
                     OnMainThread([this, left, right] { updateLightswithLeftRight(left, right); });
                 }}) {
    // The base was given only the layout's name, so the builder must be registered before the
    // window is loaded.
    registerLiveAudioWindowLayout();
}

LiveAudioWinCtlr::~LiveAudioWinCtlr() {
    *alive_ = false;
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_stopTimer != nullptr)
        m_stopTimer->invalidate();
    // The I/O ends before the file it writes.
    inputDevice.reset();
    outputDevice.reset();
    // end() takes the recorder's lock, so a block being written is done and the recorder's file
    // pointer is gone before finish() runs.
    recorder_.end();
    if (m_outputFile != nullptr)
        m_outputFile->finish();
}

// Each queued call carries its own share of the flag, which outlives the window, so `fn` and the
// `this` inside it are used only after the flag is checked.
void LiveAudioWinCtlr::OnMainThread(std::function<void()> fn) {
    platform::kit::performOnMainThread(
        [alive = alive_, fn = std::move(fn)] {
            if (*alive)
                fn();
        },
        false);
}

void LiveAudioWinCtlr::awakeFromNib() {
    // Read before the base call, which may set m_awoke: a second call must not add the observer or
    // set up the devices again.
    const bool first = !m_awoke;
    AudioWinCtlr::awakeFromNib();
    if (!first)
        return;
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        this, AudioDevices::kListChangedNotification, nullptr,
        [this](const platform::kit::Notification& n) { LA_AudioDeviceChanged(n); });
    myDirection = 1;
    initAudioDeviceAndGUI();
}

bool LiveAudioWinCtlr::initAudioDeviceAndGUI() {
    refreshInputDeviceMenu();
    // Without an output device the stream stays null and the monitor switch only changes its tick.
    if (const std::optional<platform::kit::AudioDevice> output =
            AudioDevices::defaultOutputDevice()) {
        outputDevice = std::make_unique<platform::kit::AudioStream>(
            *output, platform::kit::AudioDirection::Output);
        // Only wired here, not started; what it plays is the recorder's last block.
        outputDevice->setIOTarget(
            [this](const platform::kit::AudioBufferList& in, platform::kit::AudioBufferList& out) {
                return recorder_.playbackIO(in, out);
            });
    }
    const Bundle& bundle = Bundle::main();
    for (const char* meter : {"m_leftBar", "m_rightBar"}) {
        if (auto* bar = outlet<LevelMeter>(QString::fromLatin1(meter)))
            bar->setImages(bundle.image(QStringLiteral("la_indicator_on")),
                           bundle.image(QStringLiteral("la_indicator_off")));
    }
    DarkenMeters();
    ShowRecordImages(false);
    if (auto* speaker = outlet<QCheckBox>(QStringLiteral("m_speaker")))
        speaker->setChecked(false);
    return true;
}

QString LiveAudioWinCtlr::windowTitleForDocumentDisplayName(const QString& displayName) const {
    return QStringLiteral("%1 - %2").arg(GuiString(GuiKey("Live Audio Title")), displayName);
}

void LiveAudioWinCtlr::ShowRecordImages(bool recording) {
    auto* button = outlet<QPushButton>(QStringLiteral("m_startRecord"));
    if (button == nullptr)
        return;
    const Bundle& bundle = Bundle::main();
    const QIcon off = bundle.image(recording ? QStringLiteral("stopRecord_off")
                                             : QStringLiteral("startRecord_off"));
    const QIcon on = bundle.image(recording ? QStringLiteral("stopRecord_on")
                                            : QStringLiteral("startRecord_on"));
    // The pressed picture while the button is held down.
    QIcon icon;
    icon.addPixmap(off.pixmap(button->iconSize()), QIcon::Normal, QIcon::Off);
    icon.addPixmap(on.pixmap(button->iconSize()), QIcon::Active, QIcon::Off);
    // On a repeated call the old handlers would bring back the pictures of the previous state.
    // Every listener of these two signals goes, so other code must not hang its own on them for
    // this button.
    QObject::disconnect(button, &QPushButton::pressed, nullptr, nullptr);
    QObject::disconnect(button, &QPushButton::released, nullptr, nullptr);
    QObject::connect(button, &QPushButton::pressed, button, [button, on] { button->setIcon(on); });
    QObject::connect(button, &QPushButton::released, button,
                     [button, off] { button->setIcon(off); });
    button->setIcon(off);
    const QString name = GuiString(recording ? GuiKey("Live Stop") : GuiKey("Live Record"));
    button->setAccessibleName(name);
    button->setToolTip(name);
}

void LiveAudioWinCtlr::DarkenMeters() {
    for (const char* meter : {"m_leftBar", "m_rightBar"}) {
        if (auto* bar = outlet<LevelMeter>(QString::fromLatin1(meter)))
            bar->light(0);
    }
}

// The panel goes before the base start and returns at once only when no burn is running and the
// window is not small; otherwise ASalertOk brings it back.
void LiveAudioWinCtlr::BSstartDiscBurn(QObject* sender) {
    if (auto* panel = outlet<QScrollArea>(QStringLiteral("m_scrollView")))
        panel->hide();
    AudioWinCtlr::BSstartDiscBurn(sender);
    // A start that did not get going leaves the window as it was.
    if (!isWorking(Work::Burn) && !windowIsSmall) {
        if (auto* panel = outlet<QScrollArea>(QStringLiteral("m_scrollView")))
            panel->show();
    }
}

void LiveAudioWinCtlr::ASalertOk(QObject* sender) {
    // Read before the base call, which may change it; an alert over a window that was not small
    // leaves the panel alone.
    const bool wasSmall = windowIsSmall;
    AudioWinCtlr::ASalertOk(sender);
    if (!wasSmall)
        return;
    if (platform::kit::Window* w = window())
        w->update();
    if (auto* panel = outlet<QScrollArea>(QStringLiteral("m_scrollView")))
        panel->show();
}

bool LiveAudioWinCtlr::windowShouldClose(platform::kit::Window& window) {
    // Stopped before the base is asked, so the recording ends even when the close is then refused.
    if (isRecording())
        LA_doStopRecord(nullptr);
    return AudioWinCtlr::windowShouldClose(window);
}

}  // namespace gui
