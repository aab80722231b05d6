/*
 * Checks the live-recording window from the outside: takes are started and stopped through its
 * button and handlers, and the outcome is read from the track list, the alerts and the AIFF file
 * on disk. The sound server is set up before the window is created, so its input menu is filled
 * from known devices. Recording goes on while a test waits, so progress is awaited with Until. A
 * take is first a file in the temporary folder, then a track in the list, and after saving a file
 * beside the project. Tests that change process-wide state put it back.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/AudioLayout/AudioTrackWorkers.h"
#include "GUI/AudioWorkers/AacConversionQueue.h"
#include "GUI/LiveAudioWindow/LevelMeter.h"
#include "GUI/LiveAudioWindow/LiveAudioPanel.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/LiveAudioWindow/AiffSamples.h"
#include "tests/GUI/LiveAudioWindow/LiveAudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/support/Kit/KitTesting.h"

namespace liveaudiowindowtest {
namespace {

using testsupport::ScriptedDevice;

// Frames in one second at the CD rate. A frame is two 16-bit samples, so a second takes 44100 x 4
// = 176400 bytes; the file sizes expected below are multiples of that after a header of 54 bytes.
constexpr uint32_t kSecond = 44100;

class LiveAudioWindowTest : public LiveAudioWindowFixture {};

TEST_F(LiveAudioWindowTest, TheChooserOpensTheWindowWithItsRecordingPanel) {
    // The third device repeats the first one's name but comes after another, so it keeps the plain
    // name; the fourth comes straight after a namesake and turns into "USB Mic #2".
    InstallSound({Mic("usb-1", "USB Mic"), Mic("line", "Line In"), Mic("usb-2", "USB Mic"),
                  Mic("usb-3", "USB Mic"), Mic("noname", "")});
    NewWindow();
    ASSERT_NE(window, nullptr);
    // A control the layout does not connect shows up here, ahead of the lookups below that use the
    // controls directly.
    EXPECT_TRUE(platform::kit::LayoutRegistry::shared()
                    .missingOutlets(gui::kLiveAudioWindowLayout, *window->window())
                    .isEmpty());
    EXPECT_EQ(window->currentLayoutType, 12);
    EXPECT_EQ(window->myDirection, 1);
    EXPECT_NE(window->audioList(), nullptr);
    // Names in a row are numbered; a device without a name is not listed.
    EXPECT_EQ(MenuTitles(), (QStringList{"USB Mic", "Line In", "USB Mic", "USB Mic #2"}));
    auto* menu = window->outlet<platform::kit::PopUpButton>(QStringLiteral("m_inputDeviceMenu"));
    EXPECT_EQ(menu->indexOfSelectedItem(), 0);  // the default input
    for (const char* control : {"m_inputDeviceMenu", "m_speaker", "m_leftBar", "m_rightBar",
                                "m_volSlider", "m_startRecord"})
        EXPECT_TRUE(window->outlet<QWidget>(QString::fromLatin1(control))->isEnabled()) << control;
    EXPECT_FALSE(window->outlet<QCheckBox>(QStringLiteral("m_speaker"))->isChecked());
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("m_curDuration"))->text(), "0:00");
    EXPECT_EQ(window->windowTitleForDocumentDisplayName("Untitled"), "Live Audio Title - Untitled");
    const QStringList problems =
        testsupport::accessibilityProblems(window->outlet<QWidget>(QStringLiteral("m_scrollView")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST_F(LiveAudioWindowTest, TheDefaultInputIsSelectedFirstAndAChoiceSurvivesAListChange) {
    ScriptedDevice a = Mic("a", "First");
    ScriptedDevice b = Mic("b", "Second");
    // InstallSound makes the first device the default, so the server is built by hand with the
    // second one as default input. Otherwise a menu that simply picked its first item would pass
    // too.
    sound = std::make_shared<testsupport::ScriptedAudioBackend>(std::vector<ScriptedDevice>{a, b},
                                                                "b", "");
    installedSound.emplace(sound);
    NewWindow();
    auto* menu = window->outlet<platform::kit::PopUpButton>(QStringLiteral("m_inputDeviceMenu"));
    EXPECT_EQ(menu->titleOfSelectedItem(), "Second");
    // Moves the choice off the default. After the plug, a kept choice reads "First", while a menu
    // that went back to the default would read "Second".
    menu->selectItemAtIndex(0);
    sound->plug(Mic("c", "Third"));
    EXPECT_EQ(MenuTitles(), (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(menu->titleOfSelectedItem(), "First");
}

TEST_F(LiveAudioWindowTest, WithoutInputsTheControlsAreOffAndRecordDoesNothing) {
    InstallSound({});
    NewWindow();
    EXPECT_EQ(MenuTitles(), QStringList{"No Sound Input"}) << "the menu says why";
    for (const char* control : {"m_inputDeviceMenu", "m_speaker", "m_leftBar", "m_rightBar",
                                "m_volSlider", "m_startRecord"})
        EXPECT_FALSE(window->outlet<QWidget>(QString::fromLatin1(control))->isEnabled()) << control;
    // Called directly, because a disabled button passes no click on. The handler has to refuse by
    // itself, and quietly: no recording and no alert.
    window->LA_doStartRecord(nullptr);
    EXPECT_FALSE(window->isRecording());
    EXPECT_TRUE(alerts.shown().empty());
    // A microphone plugged in turns them on.
    sound->plug(Mic("mic", "Microphone"));
    EXPECT_EQ(MenuTitles(), QStringList{"Microphone"});
    EXPECT_TRUE(RecordButton()->isEnabled());
}

TEST_F(LiveAudioWindowTest, OneSecondBecomesATrackOfExactlyOneSecond) {
    // The microphone runs dry after exactly 44100 frames, so the take is one second long however
    // late the button is pressed again.
    InstallSound({Mic("mic", "Microphone", kSecond)});
    NewWindow();
    PressRecord();
    ASSERT_TRUE(window->isRecording());
    // The input and the burn options are locked for the length of the take; the same two controls
    // are checked again after the stop.
    EXPECT_FALSE(window->outlet<QWidget>(QStringLiteral("m_inputDeviceMenu"))->isEnabled());
    EXPECT_FALSE(window->outlet<QWidget>(QStringLiteral("layoutBurnOptionsButton"))->isEnabled());
    EXPECT_EQ(RecordButton()->accessibleName(), "Live Stop");
    EXPECT_EQ(window->recorder().maxSeconds(), 4680u);  // an empty list: 78 minutes
    Until([&] { return window->recorder().recordedFrames() == kSecond; }, "a second recorded");
    Until([&] { return window->outlet<QLabel>(QStringLiteral("m_curDuration"))->text() == "0:01"; },
          "the duration shown");
    // Noted before the stop, to show later that the track takes over the very file that was
    // recorded and not a copy.
    const QString recording = window->m_curTempFilePath;
    EXPECT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(recording));
    EXPECT_TRUE(QFileInfo(recording).fileName().startsWith("Track("));
    {
        // The take's length comes from its own file: the decoder does not open it on the
        // main thread (and loads nothing there).
        const projectwindowtest::MeasureRecorder measured;
        PressRecord();
        EXPECT_EQ(measured.onMainThread(), QStringList());
    }
    EXPECT_FALSE(window->isRecording());
    EXPECT_TRUE(alerts.shown().empty());
    ASSERT_EQ(TrackCount(), 1u);
    EXPECT_EQ(TrackPath(0), recording);
    const AudioTrackInfo* info = gui::TrackRecord(NodeAtIndex(window->ALgetAudioListRef(), 0));
    ASSERT_NE(info, nullptr);
    // The window worked out the length without the decoder, so the decoder now measures the same
    // file and the two must agree in seconds and time scale.
    const gui::AudioMeasure decoded = gui::MeasureWithDecoder(recording);
    EXPECT_EQ(info->seconds, 1u);
    EXPECT_EQ(info->seconds, decoded.seconds);
    EXPECT_EQ(info->timeScale, decoded.timeScale);
    EXPECT_EQ(window->totalTimeInSeconds, 1u + 2);  // and its pause
    EXPECT_EQ(std::filesystem::file_size(recording.toStdString()), 54u + 176400u);
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_EQ(RecordButton()->accessibleName(), "Live Record");
    EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("m_inputDeviceMenu"))->isEnabled());
    EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutBurnOptionsButton"))->isEnabled());
    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(recording.toStdString());
    ASSERT_EQ(samples.size(), 2u * kSecond);
    // Compares every 997th frame, 45 of them from 0 to 43868. Samples are interleaved: frame f has
    // its left sample at 2f and its right one at 2f + 1. The expected value takes the same way
    // through float and toSample, so an exact comparison holds.
    for (uint32_t f = 0; f < kSecond; f += 997) {
        EXPECT_EQ(samples[2 * f], liveaudio::toSample(MicSample(f, 0) / 32768.0f)) << f;
        EXPECT_EQ(samples[2 * f + 1], liveaudio::toSample(MicSample(f, 1) / 32768.0f)) << f;
    }
}

TEST_F(LiveAudioWindowTest, ARecordingUnderASecondAddsNoTrack) {
    // 39690 frames are 0.9 seconds, which counts as 0 whole seconds. With no track added the list
    // is unchanged, so the document must not be marked as edited either.
    InstallSound({Mic("mic", "Microphone", kSecond * 9 / 10)});
    NewWindow();
    RecordFrames(kSecond * 9 / 10);
    EXPECT_EQ(TrackCount(), 0u);
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(LiveAudioWindowTest, TheGainSliderScalesTheSamples) {
    InstallSound({Mic("mic", "Microphone", kSecond)});
    NewWindow();
    auto* slider = window->outlet<QSlider>(QStringLiteral("m_volSlider"));
    // The slider works in decibels: -6 gives a factor of 10^(-6/20) = 0.5012, within the 0.0005
    // allowed around 0.501. A plain half would fall outside.
    slider->setValue(-6);
    window->LA_doAdjustVolume(slider);
    EXPECT_NEAR(window->adjustLeft, 0.501, 0.0005);
    RecordFrames(kSecond);
    ASSERT_EQ(TrackCount(), 1u);
    const std::vector<int16_t> samples = liveaudiotest::AiffSamples(TrackPath(0).toStdString());
    for (uint32_t f = 0; f < kSecond; f += 991) {
        // Device samples are floats and the gain is a double, so the product is formed in double
        // from the float value. Another precision could shift the rounded sample by one and fail
        // the exact comparison.
        const double in = MicSample(f, 0) / 32768.0f;
        EXPECT_EQ(samples[2 * f], liveaudio::toSample(static_cast<double>(static_cast<float>(in)) *
                                                      window->adjustLeft))
            << f;
    }
}

TEST_F(LiveAudioWindowTest, TooLittleRoomOnTheDiscRefusesAtOnce) {
    InstallSound({Mic("mic", "Microphone")});
    NewWindow();
    // Sets the list's length by hand instead of filling it with tracks. 77 x 60 + 51 = 4671 of the
    // 4680 seconds are taken, and the nine left are too few to start a take.
    window->numTracks = 1;
    window->totalTimeInSeconds = 77 * 60 + 51;  // 675 sectors left: 9 seconds
    PressRecord();
    EXPECT_FALSE(window->isRecording());
    EXPECT_EQ(AlertTitles(), QStringList{"Capacity Exceeded"});
    EXPECT_EQ(alerts.shown()[0].message, "Total Size Exceeds the Disc Capacity");
    EXPECT_EQ(alerts.shown()[0].style, platform::kit::AlertStyle::Critical);
}

TEST_F(LiveAudioWindowTest, TenSecondsLeftEndTheRecordingAfterTenSecondsAndKeepIt) {
    InstallSound({Mic("mic", "Microphone")});
    NewWindow();
    window->numTracks = 1;
    // 4670 of 4680 seconds are taken: one second less than in the refused case, and enough to
    // start. The microphone has no end, so only the limit can finish this take. The alert appears
    // although the ten seconds are kept as a track.
    window->totalTimeInSeconds = 77 * 60 + 50;  // 750 sectors: 10 seconds
    PressRecord();
    ASSERT_TRUE(window->isRecording());
    EXPECT_EQ(window->recorder().maxSeconds(), 10u);
    Until([&] { return !window->isRecording(); }, "the limit ends the recording");
    EXPECT_EQ(AlertTitles(), QStringList{"Capacity Exceeded"});
    ASSERT_EQ(TrackCount(), 1u);
    EXPECT_EQ(std::filesystem::file_size(TrackPath(0).toStdString()), 54u + 10u * 176400u);
}

TEST_F(LiveAudioWindowTest, FreeDiskSpaceCapsTheLength) {
    InstallSound({Mic("mic", "Microphone")});
    NewWindow();
    // 425 sectors of 2352 bytes and 100 bytes over. The odd bytes make no sector and 200 sectors
    // are held back, which leaves 225, or three seconds at 75 sectors each. Scarce disk space thus
    // shortens a take to less than the ten seconds that a nearly full disc must still offer.
    SetFreeBytesForRecordings((200 + 3 * 75) * 2352ull + 100);
    PressRecord();
    ASSERT_TRUE(window->isRecording());
    EXPECT_EQ(window->recorder().maxSeconds(), 3u);
    Until([&] { return !window->isRecording(); }, "the free space ends the recording");
    EXPECT_EQ(AlertTitles(), QStringList{"Capacity Exceeded"});
    ASSERT_EQ(TrackCount(), 1u);
    EXPECT_EQ(std::filesystem::file_size(TrackPath(0).toStdString()), 54u + 3u * 176400u);
}

TEST_F(LiveAudioWindowTest, UnpluggingTheDeviceEndsTheRecordingAndKeepsThePart) {
    InstallSound({Mic("mic", "Microphone"), Mic("line", "Line In")});
    NewWindow();
    PressRecord();
    // Waiting for more than two seconds gives the kept part a known least size. Frames may go on
    // arriving until the unplug, so the file size below is checked as a lower bound.
    Until([&] { return window->recorder().recordedFrames() > 2 * kSecond; }, "two seconds");
    sound->unplug("mic");
    // The code is set as soon as the device goes, but the take ends only when the window's stop
    // check acts on it, hence the wait that follows.
    EXPECT_EQ(window->forceQuitCode(), -2);
    Until([&] { return !window->isRecording(); }, "the stop check ends it");
    EXPECT_EQ(AlertTitles(), QStringList{"Device Disappeared"});
    EXPECT_EQ(alerts.shown()[0].message, "Audio Disconnected");
    ASSERT_EQ(TrackCount(), 1u);
    EXPECT_GE(std::filesystem::file_size(TrackPath(0).toStdString()), 54u + 2u * 176400u);
    EXPECT_EQ(MenuTitles(), QStringList{"Line In"});
}

// A disk that takes no more mid-take (here a file size limit: "File too large") ends the take
// with the cause, and a file without its header never becomes a track.
TEST_F(LiveAudioWindowTest, ATakeTheDiskCannotHoldEndsWithItsCauseAndAddsNoTrack) {
    InstallSound({Mic("mic", "Microphone")});
    NewWindow();
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // A write past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with EFBIG instead, the cause the alert has to name.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
    // limit, but could not raise a lowered hard limit.
    struct rlimit small = before;
    // 65536 bytes less the 54 of the header hold 16370 whole frames, about 0.37 seconds.
    small.rlim_cur = 64 * 1024;  // less than half a second of sound
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    PressRecord();
    ASSERT_TRUE(window->isRecording());
    // Noted while the take runs: the alert must name this path, and afterwards no file may be left
    // there.
    const QString recording = window->m_curTempFilePath;
    Until([&] { return !window->isRecording(); }, "the failed write ends the take");
    ::setrlimit(RLIMIT_FSIZE, &before);
    // Limit and signal handling belong to the whole process, so both are restored ahead of the
    // checks.
    std::signal(SIGXFSZ, previousSignal);
    EXPECT_EQ(AlertTitles(), QStringList{"Recording Not Written"});
    EXPECT_TRUE(alerts.shown()[0].message.startsWith("Recording Not Written Cause\n" + recording))
        << alerts.shown()[0].message.toStdString();
    EXPECT_TRUE(alerts.shown()[0].message.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << alerts.shown()[0].message.toStdString();
    EXPECT_EQ(TrackCount(), 0u);
    EXPECT_FALSE(QFileInfo::exists(recording)) << "no headerless file left behind";
}

TEST_F(LiveAudioWindowTest, WithoutATemporaryFileNoRecordingRunsAndTheSheetFollows) {
    InstallSound({Mic("mic", "Microphone")});
    NewWindow();
    gui::tmpFolderMgr.reset();  // no temporary folder: no file
    PressRecord();
    EXPECT_TRUE(window->isRecording());  // the stop check is running
    // No stream was started, so nothing is recorded meanwhile. The window still counts as
    // recording until the check has run, and only then does the alert appear.
    EXPECT_EQ(sound->streamsRunning(), 0);
    Until([&] { return !window->isRecording(); }, "the stop check");
    EXPECT_EQ(AlertTitles(), QStringList{"Capacity Exceeded"});
    EXPECT_EQ(TrackCount(), 0u);
    // The manager is global, so a new one is made for whatever runs later in this process.
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
}

TEST_F(LiveAudioWindowTest, TheMetersLightFromTheBlocksPeaks) {
    ScriptedDevice loud = Mic("mic", "Microphone");
    // Constant levels give each block the same peaks, so the lit cells do not depend on which
    // block the meters showed last. By the formula below the left channel gives (32767 + 819) /
    // 1638 = 20 cells, the whole meter.
    loud.sample = [](uint64_t, int channel) {
        return static_cast<int16_t>(channel == 0 ? 32767 : -8192);
    };
    InstallSound({loud});
    NewWindow();
    PressRecord();
    auto* left = window->outlet<gui::LevelMeter>(QStringLiteral("m_leftBar"));
    auto* right = window->outlet<gui::LevelMeter>(QStringLiteral("m_rightBar"));
    Until([&] { return left->litCells() == 20; }, "the left meter full");
    // step 1638: (8191 + 819) / 1638 = 5 cells
    EXPECT_EQ(right->litCells(), 5);
    // After the stop no further block arrives to bring the meters down, so stopping has to clear
    // them itself.
    window->LA_doStopRecord(nullptr);
    EXPECT_EQ(left->litCells(), 0);
    EXPECT_EQ(right->litCells(), 0);
}

TEST_F(LiveAudioWindowTest, ClosingTheWindowEndsTheRecordingAsTheButtonWould) {
    InstallSound({Mic("mic", "Microphone")});
    NewWindow();
    PressRecord();
    Until([&] { return window->recorder().recordedFrames() > kSecond; }, "a second");
    // Noted now, because the window is gone by the time the file is examined.
    const QString recording = window->m_curTempFilePath;
    // The close asks to save the now edited project: Don't Save.
    platform::kit::AlertResponder dontSave({platform::kit::kAlertThirdButtonReturn});
    window->window()->close();
    Until([&] { return platform::kit::DocumentController::shared().documents().empty(); },
          "the document closed");
    // The window went with its document, so the pointer is cleared before anything can use it
    // again.
    window = nullptr;
    EXPECT_EQ(sound->streamsRunning(), 0);
    const uint64_t size = std::filesystem::file_size(recording.toStdString());
    EXPECT_GT(size, 54u + 176400u);
    // A frame is four bytes, so the sound must be a multiple of four: an end in mid-stream cuts no
    // frame in two.
    EXPECT_EQ((size - 54) % 4, 0u);
    EXPECT_NE(liveaudiotest::SoxInfo(recording.toStdString()).find("Channels       : 2"),
              std::string::npos);
}

TEST_F(LiveAudioWindowTest, QuittingEndsTheRecordingBeforeTheSaveQuestion) {
    InstallSound({Mic("mic", "Microphone")});
    NewWindow();
    PressRecord();
    Until([&] { return window->recorder().recordedFrames() > kSecond; }, "a second");
    // The running take is not yet a track, so the document still looks unchanged. If quitting went
    // by this flag before ending the take, the recording would be lost without a question.
    EXPECT_FALSE(document->isDocumentEdited());
    // The quit review asks each document first whether it may close.
    EXPECT_TRUE(document->canClose());
    EXPECT_FALSE(window->isRecording());
    EXPECT_EQ(TrackCount(), 1u);
    EXPECT_TRUE(document->isDocumentEdited());  // so the save question covers the take
}

// A song the list converted goes in between the takes: it is no recording, so it stays where
// the user keeps it, and the project names that file.
TEST_F(LiveAudioWindowTest, SavingKeepsTheRecordingsBesideTheProjectAndReopensThem) {
    // The microphone ends after three seconds, which gives the last take an exact file size to
    // check once the project is reopened.
    InstallSound({Mic("mic", "Microphone", 3 * kSecond)});
    gui::LiveAudioWinCtlr& made = NewWindow();
    RecordFrames(kSecond + 100);
    // The two escaped bytes are the UTF-8 form of an accented e, so the path also carries a
    // non-ASCII character through saving and reopening. The second escape ends at the space; a hex
    // digit there would be read as part of it.
    const std::filesystem::path song = dir.Path() / "Caf\xC3\xA9 song.m4a";
    ASSERT_EQ(isotest::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=1.5", "-c:a", "aac", song.string()})
                  .exitCode,
              0);
    gui::AudioLayoutCtlr& list = *made.audioList();
    platform::kit::Pasteboard drag;
    drag.setFilenames({testsupport::Q(song)});
    const std::unique_ptr<QMimeData> dropped = drag.mimeData();
    // Row -1 names no row of the list, and the song ends up behind the first take, at index 1.
    ASSERT_TRUE(list.tableViewAcceptDropRowDropOperation(*list.tableView(),
                                                         platform::kit::DraggingInfo(*dropped), -1,
                                                         platform::kit::DropOperation::Above));
    // Both conditions are awaited, because the path read next has to be that of the finished
    // conversion.
    Until([&] { return TrackCount() == 2 && !list.workers().conversionQueue().isConverting(); },
          "the conversion");
    const QString conversion = TrackPath(1);
    EXPECT_TRUE(gui::tmpFolderMgr->isInsideTempFolder(conversion));
    RecordFrames(3 * kSecond);
    ASSERT_EQ(TrackCount(), 3u);
    const QString project = testsupport::Q(dir.Path() / "Concert.qmlive");
    // Answers the save panel, so it has to be in place before the save starts. The result arrives
    // through the callback, hence the wait on `saved`.
    platform::kit::PanelResponder saveAs({{platform::kit::kOKButton, {project}}});
    bool saved = false;
    document->saveDocumentAs([&](bool ok) { saved = ok; });
    Until([&] { return saved; }, "saved");
    const QString folder = gui::LiveAudioWinCtlr::recordingsFolderFor(project);
    EXPECT_EQ(folder, testsupport::Q(dir.Path() / "Concert Recordings"));
    // Tracks 0 and 2 are the takes. Saving has to move their files and also point their list
    // entries to the new place.
    for (const uint32_t i : {0u, 2u}) {
        EXPECT_TRUE(TrackPath(i).startsWith(folder + "/")) << TrackPath(i).toStdString();
        EXPECT_TRUE(QFileInfo::exists(TrackPath(i)));
        EXPECT_FALSE(gui::tmpFolderMgr->isInsideTempFolder(TrackPath(i)));
    }
    EXPECT_EQ(TrackPath(1), conversion) << "the conversion was moved as a recording";
    EXPECT_FALSE(document->isDocumentEdited());

    // Quit and relaunch: the temporary folders go, the recordings stay with the project.
    platform::kit::DocumentController::shared().closeAllDocuments();
    Until([] { return platform::kit::DocumentController::shared().documents().empty(); }, "closed");
    window = nullptr;
    // Dropping the manager and making another plays the part of a restart. A take still listed
    // under the old temporary folder would not be found when the project opens.
    gui::tmpFolderMgr.reset();
    gui::tmpFolderMgr =
        std::make_unique<TempFolderMgr>(QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
    document = OpenDocument(project);
    ASSERT_NE(document, nullptr);
    window = dynamic_cast<gui::LiveAudioWinCtlr*>(document->projectWindow());
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(TrackCount(), 3u);
    for (const uint32_t i : {0u, 2u}) {
        EXPECT_TRUE(TrackPath(i).startsWith(folder + "/")) << TrackPath(i).toStdString();
        EXPECT_TRUE(QFileInfo::exists(TrackPath(i)));
    }
    // The project stored the dropped song and not its conversion, which lived in the temporary
    // folder. Its 1.5 seconds count as 1.
    EXPECT_EQ(TrackPath(1), testsupport::Q(song));
    EXPECT_EQ(gui::TrackRecord(NodeAtIndex(window->audioList()->listData(), 1))->seconds, 1u);
    EXPECT_EQ(std::filesystem::file_size(TrackPath(2).toStdString()), 54u + 3u * 176400u);
}

}  // namespace
}  // namespace liveaudiowindowtest
