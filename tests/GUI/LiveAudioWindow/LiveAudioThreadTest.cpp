// The live-recording window's threads under ThreadSanitizer: the device's I/O thread, the
// file's writer and the main thread's stop, with a window that is never shown.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <filesystem>

#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/GUI/LiveAudioWindow/AiffSamples.h"
#include "tests/GUI/LiveAudioWindow/LiveAudioWindowFixture.h"

namespace liveaudiothreadtest {
namespace {

constexpr uint32_t kSecond = 44100;

class LiveAudioThreadTest : public liveaudiowindowtest::LiveAudioWindowFixture {
  protected:
    // The member owned would be destroyed before the base destructor runs, leaving window dangling
    // there. Clearing both first makes the fixture skip its check for a running recording.
    ~LiveAudioThreadTest() override {
        owned.reset();  // before the fixture looks at its window
        window = nullptr;
    }
    // Opens the window without showing it and lets window point at it, so the fixture's helpers
    // work as they do for a document's window.
    gui::LiveAudioWinCtlr& Unshown() {
        owned = OpenWindow<gui::LiveAudioWinCtlr>(false);
        window = owned.get();
        return *owned;
    }
    // Owns the window that the fixture's window only points to, so the two must be cleared
    // together.
    std::unique_ptr<gui::LiveAudioWinCtlr> owned;
};

TEST_F(LiveAudioThreadTest, RecordingWithMonitoringAndStoppingFinishTheFile) {
    InstallSound({Mic("mic", "Microphone")});
    Unshown();
    // Monitoring is switched on before recording starts, so the take runs with input and speaker
    // output together.
    window->outlet<QCheckBox>(QStringLiteral("m_speaker"))->setChecked(true);
    window->LA_doStartRecord(nullptr);
    ASSERT_TRUE(window->isRecording());
    Until([&] { return window->recorder().recordedFrames() > kSecond; }, "a second");
    Until([&] { return sound->framesRendered("speaker") > 0; }, "the monitor plays");
    window->LA_doStopRecord(nullptr);
    // Checked directly after the stop with no waiting: LA_doStopRecord must have ended the streams
    // by the time it returns.
    EXPECT_EQ(sound->streamsRunning(), 0);
    ASSERT_EQ(TrackCount(), 1u);
    const uint64_t size = std::filesystem::file_size(TrackPath(0).toStdString());
    EXPECT_EQ((size - 54) % 4, 0u);
    // More than 44,100 frames were seen, at four bytes each, so at least 176,400 bytes follow the
    // header.
    EXPECT_GE(size, 54u + 176400u);
}

TEST_F(LiveAudioThreadTest, ClosingTheWindowMidRecordingFinishesTheFile) {
    InstallSound({Mic("mic", "Microphone")});
    Unshown();
    window->LA_doStartRecord(nullptr);
    Until([&] { return window->recorder().recordedFrames() > kSecond / 2; }, "half a second");
    // Copied out first, because the path can't be read from the window once it is gone.
    const QString recording = window->m_curTempFilePath;
    owned.reset();  // the window goes while the device delivers
    window = nullptr;
    EXPECT_EQ(sound->streamsRunning(), 0);
    const uint64_t size = std::filesystem::file_size(recording.toStdString());
    EXPECT_GT(size, 54u);
    EXPECT_EQ((size - 54) % 4, 0u);
    // Sox has to parse the header to report two channels, so this shows the file was left readable
    // and not merely long enough.
    EXPECT_NE(liveaudiotest::SoxInfo(recording.toStdString()).find("Channels       : 2"),
              std::string::npos);
}

TEST_F(LiveAudioThreadTest, UnpluggingWhileTheIOThreadDeliversEndsTheRecording) {
    InstallSound({Mic("mic", "Microphone")});
    Unshown();
    window->LA_doStartRecord(nullptr);
    Until([&] { return window->recorder().recordedFrames() > kSecond; }, "a second");
    sound->unplug("mic");
    // Nothing here calls stop; the window has to notice the missing device itself while Until
    // waits.
    Until([&] { return !window->isRecording(); }, "the stop check ends it");
    EXPECT_EQ(AlertTitles(), QStringList{"Device Disappeared"});
    // What was recorded before the device vanished is kept as a track.
    EXPECT_EQ(TrackCount(), 1u);
}

}  // namespace
}  // namespace liveaudiothreadtest
