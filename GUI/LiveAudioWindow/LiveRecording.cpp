// Starting, running and ending a recording, on the main thread; the blocks themselves are
// the recorder's, on the device's I/O thread.
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/LiveAudioWindow/LevelMeter.h"
#include "GUI/LiveAudioWindow/LiveAudioRules.h"
#include "GUI/LiveAudioWindow/LiveAudioWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/ElapsedTime.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Multimedia/AudioDevices.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {

using liveaudio::ForceQuit;
using platform::kit::AudioBufferList;
using platform::kit::AudioDevices;
using platform::kit::AudioDirection;
using platform::kit::AudioStream;

// One action both starts and stops: while a recording runs, a press is passed on to
// LA_doStopRecord. Otherwise nothing changes until an input is selected, the disc has room and the
// device is found. After that point a failure in StartRecordingInto only sets a stop code, and the
// timer started at the end turns that code into an ordinary stop.
void LiveAudioWinCtlr::LA_doStartRecord(QObject* /*sender*/) {
    if (isRecording()) {
        LA_doStopRecord(nullptr);
        return;
    }
    auto* menu = outlet<platform::kit::PopUpButton>(QStringLiteral("m_inputDeviceMenu"));
    if (menu == nullptr || menu->count() == 0 || menu->indexOfSelectedItem() < 0 ||
        menu->tagOfSelectedItem() == 0)  // no input
        return;
    const uint32_t left = liveaudio::roomLeftSectors(totalTimeInSeconds, numTracks);
    // A second of CD audio takes 75 sectors, so 45,000 free sectors allow 600 seconds. The
    // division drops a partial second, which keeps the limit within the room that is left.
    if (left == 0 || left / 75 < liveaudio::kMinimumSeconds) {
        displayErrorSheet(liveaudio::kLengthLimit);
        return;
    }
    const uint32_t maxSeconds = left / 75;
    const int tag = menu->tagOfSelectedItem();
    const std::optional<platform::kit::AudioDevice> device =
        tag == 0 ? std::nullopt : AudioDevices::deviceWithId(static_cast<uint32_t>(tag));
    if (!device)
        return;
    inputDevice = std::make_unique<AudioStream>(*device, AudioDirection::Input);
    // The handler only stores the atomic stop code and leaves the stopping to the timer.
    // LA_doStopRecord destroys this stream, which would otherwise happen inside the stream's own
    // callback.
    inputDevice->setDeviceGoneHandler([this] { recorder_.forceQuit(liveaudio::kDeviceGone); });

    ShowRecordImages(true);
    // A code left from an earlier take would end this one at the first timer tick. The reset comes
    // before StartRecordingInto because the codes set there must survive.
    recorder_.forceQuit(liveaudio::kKeepRecording);
    updateDurationString(0);
    DarkenMeters();
    StartRecordingInto(left, maxSeconds);

    if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
        options->setEnabled(false);
    // The code is polled once a second, so a stop can follow its cause by about that long. A start
    // that failed also ends here, which restores the window and shows the error.
    m_stopTimer = platform::kit::Timer::scheduled(
        1.0, true, [this](platform::kit::Timer& timer) { checkToStopRecording(timer); });
}

// Returns no result: a failure is reported through the recorder's stop code. The order matters,
// since the recorder must have its open file before the device can deliver a first block.
void LiveAudioWinCtlr::StartRecordingInto(uint32_t leftSectors, uint32_t maxSeconds) {
    const QString name =
        QStringLiteral("Track(%1).aiff")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    // The space asked for covers the whole room on the disc at 2352 bytes per sector: 45,000
    // sectors make 105,840,000 bytes. Without a folder manager the path is empty and takes the
    // failure branch below.
    m_curTempFilePath = tmpFolderMgr != nullptr
                            ? tmpFolderMgr->getTempFilePathBySizeDesiredName(
                                  static_cast<uint64_t>(leftSectors) * 2352, name)
                            : QString();
    if (m_curTempFilePath.isEmpty()) {
        recorder_.forceQuit(liveaudio::kLengthLimit);
        return;
    }
    m_outputFile = std::make_unique<liveaudio::RecordingFile>();
    if (!m_outputFile->open(m_curTempFilePath)) {
        // No recording without its file, and no empty file left behind.
        ForgetUnopenedFile(m_curTempFilePath);
        m_outputFile.reset();
        recorder_.forceQuit(liveaudio::kLengthLimit);
        return;
    }
    // The disc and the volume both limit the take, and the smaller figure wins: 600 seconds of
    // disc room with space for 200 on the volume gives a limit of 200.
    const uint32_t freeSeconds =
        liveaudio::secondsForFreeBytes(VYRUtils::freeBytesAtPath(m_curTempFilePath));
    recorder_.begin(m_outputFile.get(), std::min(maxSeconds, freeSeconds));
    auto* speaker = outlet<QCheckBox>(QStringLiteral("m_speaker"));
    if (speaker != nullptr && speaker->isChecked() && outputDevice != nullptr)
        outputDevice->startIO();
    inputDevice->setIOTarget([this](const AudioBufferList& in, AudioBufferList& out) {
        return recorder_.recordIO(in, out);
    });
    // The file stays open here and the timer's stop finishes it. With no block recorded it holds
    // just its 54 header bytes and counts 0 seconds, so the device error is shown and no track is
    // added.
    if (!inputDevice->startIO())
        recorder_.forceQuit(liveaudio::kDeviceGone);  // it went before it could start
    if (auto* menu = outlet<QWidget>(QStringLiteral("m_inputDeviceMenu")))
        menu->setEnabled(false);
}

// Deletes nothing outside the temporary folder. The parent folder goes only if it is empty,
// because rmdir refuses a folder that still holds something.
void LiveAudioWinCtlr::ForgetUnopenedFile(const QString& path) {
    if (tmpFolderMgr == nullptr || !tmpFolderMgr->isInsideTempFolder(path))
        return;
    const QString folder = QFileInfo(path).absolutePath();
    QFile::remove(path);
    if (tmpFolderMgr->isInsideTempFolder(folder + QStringLiteral("/.")))
        QDir().rmdir(folder);  // the empty folder made for it
}

void LiveAudioWinCtlr::checkToStopRecording(platform::kit::Timer& /*timer*/) {
    if (recorder_.forceQuitCode() != liveaudio::kKeepRecording)
        LA_doStopRecord(nullptr);
}

// Serves the button, the timer and a start that failed halfway, so the devices and the file may
// each be missing. The steps run in a fixed order: stop the I/O, detach the recorder, finish the
// file, and only then judge the result.
void LiveAudioWinCtlr::LA_doStopRecord(QObject* /*sender*/) {
    if (m_stopTimer != nullptr)
        m_stopTimer->invalidate();
    m_stopTimer = nullptr;
    // The file is finished only once no block can come any more.
    if (inputDevice != nullptr)
        inputDevice->stopIO();
    if (outputDevice != nullptr)
        outputDevice->stopIO();
    inputDevice.reset();
    DarkenMeters();
    recorder_.end();
    // Read before the counters are cleared further down. Only whole seconds count, so a take
    // shorter than one second gives 0 and adds no track.
    const uint32_t seconds = recorder_.recordedSeconds();
    QString writeError;
    uint64_t fileSize = 0;
    if (m_outputFile != nullptr) {
        // A size of 0 means failure. The error text is copied out because the object holding it is
        // destroyed right after.
        fileSize = m_outputFile->finish();
        if (fileSize == 0)
            writeError = m_outputFile->error();
        m_outputFile.reset();
    }
    if (!writeError.isEmpty()) {
        // A take the disk did not hold whole is no track: it would fail only at the burn.
        ForgetUnopenedFile(m_curTempFilePath);
        displayWriteFailure(writeError);
    } else {
        // Reaching the limit or losing the device does not discard the take: the message appears,
        // and what was recorded up to then still becomes a track.
        const int32_t code = recorder_.forceQuitCode();
        if (code != liveaudio::kKeepRecording)
            displayErrorSheet(code);
        if (seconds != 0 && !m_curTempFilePath.isEmpty())
            AddRecordedTrack(m_curTempFilePath, fileSize);
    }
    recorder_.begin(nullptr, 0);  // the counters start again at 0
    m_curTempFilePath.clear();
    ShowRecordImages(false);
    refreshInputDeviceMenu();
    if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
        options->setEnabled(true);
}

void LiveAudioWinCtlr::AddRecordedTrack(const QString& path, uint64_t fileSize) {
    AudioLayoutCtlr* list = audioList();
    if (list == nullptr)
        return;
    const QByteArray local = platform::kit::nativePath(path);
    const QByteArray title = platform::kit::nativePath(QFileInfo(path).fileName());
    FS_Node* node = initNode(local.constData(), title.constData(), nullptr, false);
    if (node == nullptr)
        return;
    // The window wrote the take, so its length is known: the record takes it from here
    // without the decoder opening the file (and loading its libraries) on the main thread,
    // and the track is in the list before a closing window's save question.
    const uint64_t frames = liveaudio::takeFrames(fileSize);
    // Nothing below names this object; it works by being alive while the track is inserted and set
    // up, so it must stay declared before those calls. The entry is keyed by the node's own full
    // path and carries whole seconds beside the exact frame count.
    const AudioMeasureOffer measured(std::make_shared<const AudioMeasureOffer::Measures>(
        AudioMeasureOffer::Measures{{platform::kit::pathText(GetFullPathNameNode(node)),
                                     {static_cast<uint32_t>(frames / liveaudio::kSampleRate),
                                      liveaudio::kSampleRate, frames}}}));
    list->insertTrack(node, -1);
    list->setupNodeInfo(node);
    list->post(PYQ_TracksAddedNotification);
    list->post(PYQ_LayoutChangedNotification);
    ALrefreshAudio();
}

// A code other than the two handled here shows nothing. A recording file that could not be created
// arrives as kLengthLimit and therefore gets the capacity text.
void LiveAudioWinCtlr::displayErrorSheet(int32_t code) {
    const char* title = nullptr;
    const char* message = nullptr;
    if (code == liveaudio::kLengthLimit) {
        title = GuiKey("Capacity Exceeded");
        message = GuiKey("Total Size Exceeds the Disc Capacity");
    } else if (code == liveaudio::kDeviceGone) {
        title = GuiKey("Device Disappeared");
        message = GuiKey("Audio Disconnected");
    } else {
        return;
    }
    platform::kit::Alert::beginSheet(window(), platform::kit::AlertStyle::Critical,
                                     GuiString(title), GuiString(message),
                                     {GuiString(GuiKey("OK"))}, [](int) {});
}

// The cause comes from RecordingFile::error(), a path followed by the system's own message, and is
// put unchanged on a line below the translated text.
void LiveAudioWinCtlr::displayWriteFailure(const QString& cause) {
    platform::kit::Alert::beginSheet(window(), platform::kit::AlertStyle::Critical,
                                     GuiString(GuiKey("Recording Not Written")),
                                     GuiString(GuiKey("Recording Not Written Cause")) +
                                         QStringLiteral("\n") + cause,
                                     {GuiString(GuiKey("OK"))}, [](int) {});
}

// Takes frames, not seconds; a partial second is dropped, so the display moves in whole seconds.
void LiveAudioWinCtlr::updateDurationString(uint32_t framesRecorded) {
    const uint32_t seconds = framesRecorded / liveaudio::kSampleRate;
    if (auto* field = outlet<QLabel>(QStringLiteral("m_curDuration")))
        field->setText(secondsToTimeString(seconds));
}

void LiveAudioWinCtlr::updateLightswithLeftRight(int32_t left, int32_t right) {
    auto* leftBar = outlet<LevelMeter>(QStringLiteral("m_leftBar"));
    auto* rightBar = outlet<LevelMeter>(QStringLiteral("m_rightBar"));
    if (leftBar == nullptr || rightBar == nullptr)
        return;
    // The left bar's column count scales both channels, so the two bars need the same number of
    // columns to be comparable.
    const int columns = leftBar->numberOfColumns();
    leftBar->light(liveaudio::litCells(left, columns));
    rightBar->light(liveaudio::litCells(right, columns));
}

}  // namespace gui
