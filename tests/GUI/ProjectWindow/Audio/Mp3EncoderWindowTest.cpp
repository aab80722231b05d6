// The MP3 encoder window of a project window: its two runs, the progress sheet, Cancel, the
// failures that reach the finishing notification, and two windows encoding at once.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/AudioWindowTesting.h"
#include "tests/Platform/Media/Mp3Checks.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace mp3encoderwindowtest {

namespace fs = std::filesystem;
using gui::Mp3EncoderWindowController;
using gui::PYQ_Mp3FinishedEncodingForAudioConversionNotification;
using gui::PYQ_Mp3FinishedEncodingNotification;
using platform::kit::Notification;
using platform::kit::NotificationCenter;

// Starts the MP3 encoder of project windows and judges a run by the notification it finishes with.
// The fixture observes both finishing notifications, and Record files what arrives under the
// window that sent it, together with the state of the progress sheet at that moment. A start call
// returns while the encoding still goes on, so the tests wait for the notification before they
// read counts, files or sheets. Keeping results by window lets two runs go on side by side without
// mixing.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// What the finishing notification carried, and what the window showed when it came.
struct Finished {
    // A second notification for the same run would raise this to 2, which a plain flag would hide.
    int count = 0;
    bool onMainThread = false;
    // The sheet counts as up and the bars as -1 until Record has looked, so a look that did not
    // take place cannot pass for a closed sheet or full bars.
    bool sheetUp = true;
    int currentBar = -1, overallBar = -1;
    Notification notification;
};

class Mp3EncoderWindowTest : public ProjectWindowFixture {
  protected:
    // A null sender means notifications from any window are heard, and Record sorts them by
    // sender. One run posts one of the two names, depending on how it was started.
    Mp3EncoderWindowTest() {
        for (const QString& name : {PYQ_Mp3FinishedEncodingForAudioConversionNotification,
                                    PYQ_Mp3FinishedEncodingNotification})
            NotificationCenter::defaultCenter().addObserver(
                this, name, nullptr, [this](const Notification& n) { Record(n); });
    }
    // The observer goes first because its callback holds a pointer to this fixture. The workers
    // are waited for while the windows and the folder still exist.
    ~Mp3EncoderWindowTest() override {
        NotificationCenter::defaultCenter().removeObserver(this);
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    }

    // The sheet and the bars must be read here, inside the notification. After a conversion the
    // result sheet is attached to the same window, and a later look would find that one instead.
    void Record(const Notification& n) {
        Finished& f = finished[n.object];
        ++f.count;
        f.onMainThread = platform::kit::isMainThread();
        f.notification = n;
        // A window that was not opened through Window() is not in this list. Its entry then keeps
        // the starting values for the sheet and the bars, while count, thread and notification are
        // still filled in.
        for (auto& [window, w] : windows)
            if (window == n.object) {
                f.sheetUp = window->attachedSheet() != nullptr;
                QDialog* sheet = w->mp3EncoderCtrl->encoderProgressWindow();
                f.currentBar = sheet->findChild<QProgressBar*>("currentProgBar")->value();
                f.overallBar = sheet->findChild<QProgressBar*>("overallProgBar")->value();
            }
    }

    // The fixture takes ownership and the caller gets a reference. It stays good when the vector
    // grows, since only the pointers move and not the window controllers.
    ReferenceAudioWinCtlr& Window() {
        auto w = OpenWindow<ReferenceAudioWinCtlr>();
        ReferenceAudioWinCtlr& ref = *w;
        // std::move is just a cast, so w->window() in the same call still finds the controller,
        // whichever argument is evaluated first.
        windows.emplace_back(w->window(), std::move(w));
        return ref;
    }
    Mp3EncoderWindowController& Encoder(ReferenceAudioWinCtlr& w) { return *w.mp3EncoderCtrl; }
    // The lookup in the condition creates an entry with count 0 if there is none yet. The returned
    // reference survives later entries, because a std::map does not move its elements.
    const Finished& WaitFor(ReferenceAudioWinCtlr& w) {
        Until([&] { return finished[w.window()].count > 0; }, "the finishing notification");
        return finished[w.window()];
    }
    // Booleans come out as 0 or 1. A key that is not in the notification also reads as 0.
    static int Key(const Finished& f, const char* key) {
        return f.notification.userInfo.value(QString::fromLatin1(key)).toInt();
    }
    fs::path Tone(const char* name, double seconds = 0.3) {
        return SoxSine(dir.Path() / "in" / name, seconds, 0.5);
    }

    testsupport::TempDir dir;
    std::vector<std::pair<platform::kit::Window*, std::unique_ptr<ReferenceAudioWinCtlr>>> windows;
    // The key is the address of the window, the same pointer the notification carries as its
    // object.
    std::map<const void*, Finished> finished;
};

// The values the preferences store (users' files hold them) give the settings they name.
TEST(Mp3EncoderSettings, StoredValuesGiveTheSettingsTheyName) {
    struct Case {
        qlonglong quality, bitRate, channelTag;
        int wantQuality, wantBitRate, wantChannels;
        Mp3EncStereo wantStereo;
    } const cases[] = {
        {0, 128, gui::kMp3ChannelMono, 0, 128, 1, Mp3EncStereo::kSeparate},
        {1, 192, gui::kMp3ChannelJointStereo, 1, 192, 2, Mp3EncStereo::kJoint},
        {2, 320, gui::kMp3ChannelStereo, 2, 320, 2, Mp3EncStereo::kSeparate},
        // Unknown values: quality "good", the rate held to range, stereo as by default.
        {7, 5000, 9, 0, 1000, 2, Mp3EncStereo::kSeparate},
        {-1, -64, -1, 0, 0, 2, Mp3EncStereo::kSeparate},
    };
    // The limits show in the last two rows: a rate of 5000 comes back as 1000 and -64 as 0, while
    // quality 7 and -1 both become 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channelTag);
        const Mp3EncoderSettings s = gui::mp3EncoderSettingsOf(c.quality, c.bitRate, c.channelTag);
        EXPECT_EQ(s.quality, c.wantQuality);
        EXPECT_EQ(s.bitRate, c.wantBitRate);
        EXPECT_EQ(s.channels, c.wantChannels);
        // With one channel the stereo mode is not compared, so the value in the mono row has no
        // effect.
        if (c.wantChannels == 2)
            EXPECT_EQ(s.stereo, c.wantStereo);
    }
}

TEST_F(Mp3EncoderWindowTest, AConversionEndsOnTheMainThreadAfterTheSheetClosed) {
    ReferenceAudioWinCtlr& w = Window();
    // The encoder does not make a missing target folder: such a run fails, as a later test shows.
    fs::create_directories(dir.Path() / "out");
    const std::map<QString, QString> files{{Q(Tone("a.wav")), Q(dir.Path() / "out" / "a.mp3")},
                                           {Q(Tone("b.wav")), Q(dir.Path() / "out" / "b.mp3")}};
    Encoder(w).startEncodingFileForAudioConversionWindow(files, w.window());
    // These three hold as soon as the start call returns, before any event is pumped, so the
    // window is already closed to other work.
    EXPECT_TRUE(Encoder(w).isEncoding());
    EXPECT_TRUE(w.isBusy());
    EXPECT_EQ(w.window()->attachedSheet(), Encoder(w).encoderProgressWindow());
    const Finished& f = WaitFor(w);
    EXPECT_EQ(f.count, 1);
    EXPECT_TRUE(f.onMainThread);
    EXPECT_FALSE(f.sheetUp);
    EXPECT_EQ(f.currentBar, gui::mp3EncoderBarSteps());
    EXPECT_EQ(f.overallBar, gui::mp3EncoderBarSteps());
    EXPECT_EQ(Key(f, "NumEncodedKey"), 2);
    EXPECT_EQ(Key(f, "CancelKey"), 0);
    EXPECT_EQ(Key(f, "EncodeFailKey"), 0);
    EXPECT_FALSE(Encoder(w).isEncoding());
    for (const char* name : {"a.mp3", "b.mp3"})
        EXPECT_EQ(audiotest::Probe(dir.Path() / "out" / name).codec, "mp3") << name;
    // The conversion's result sheet follows.
    EXPECT_TRUE(platform::kit::Sheet::isAttached(w.outlet<QDialog>("alertSheet")));
}

// An MP3 source is taken over byte for byte. The content is a repeated letter and no real MP3, so
// an attempt to decode it would fail. The letters differ, "o" and "t", so swapped outputs would
// fail the comparison.
TEST_F(Mp3EncoderWindowTest, Mp3SourcesAreCopiedAndNotCounted) {
    ReferenceAudioWinCtlr& w = Window();
    fs::create_directories(dir.Path() / "in");
    fs::create_directories(dir.Path() / "out");
    std::map<QString, QString> files;
    for (const char* name : {"one.mp3", "two.mp3"}) {
        std::ofstream(dir.Path() / "in" / name, std::ios::binary) << std::string(7000, name[0]);
        files[Q(dir.Path() / "in" / name)] = Q(dir.Path() / "out" / name);
    }
    Encoder(w).startEncodingFileForAudioConversionWindow(files, w.window());
    const Finished& f = WaitFor(w);
    EXPECT_EQ(Key(f, "NumEncodedKey"), 0);
    EXPECT_EQ(Key(f, "EncodeFailKey"), 0);
    // The overall bar has to reach its end even when nothing was encoded.
    EXPECT_EQ(f.overallBar, gui::mp3EncoderBarSteps());
    for (const char* name : {"one.mp3", "two.mp3"})
        EXPECT_EQ(isotest::RunTool({"cmp", (dir.Path() / "in" / name).string(),
                                    (dir.Path() / "out" / name).string()})
                      .exitCode,
                  0);
    // Only copied: no success sheet.
    EXPECT_FALSE(platform::kit::Sheet::isAttached(w.outlet<QDialog>("alertSheet")));
}

TEST_F(Mp3EncoderWindowTest, CancelDuringTheSecondOfThreeFiles) {
    ReferenceAudioWinCtlr& w = Window();
    fs::create_directories(dir.Path() / "out");
    // The map sorts by path, so the files run in the order 1, 2, 3. The 90 seconds of the second
    // leave time for the click.
    const std::map<QString, QString> files{{Q(Tone("1.wav")), Q(dir.Path() / "out" / "1.mp3")},
                                           {Q(Tone("2.wav", 90)), Q(dir.Path() / "out" / "2.mp3")},
                                           {Q(Tone("3.wav")), Q(dir.Path() / "out" / "3.mp3")}};
    Encoder(w).startEncodingFileForAudioConversionWindow(files, w.window());
    QDialog* sheet = Encoder(w).encoderProgressWindow();
    auto* name = sheet->findChild<QLabel*>("currentFileTextField");
    // The label shows the name of the output, not of the source.
    Until([&] { return name->text() == "2.mp3"; }, "the second file shows");
    sheet->findChild<QPushButton*>("cancelEncodeButton")->click();
    const Finished& f = WaitFor(w);
    // The count is 2 although just 1.mp3 remains: the file cut short by Cancel is counted as well,
    // so this is not the number of finished files.
    EXPECT_EQ(Key(f, "NumEncodedKey"), 2);
    EXPECT_EQ(Key(f, "CancelKey"), 1);
    EXPECT_EQ(Key(f, "EncodeFailKey"), 0);
    EXPECT_TRUE(fs::exists(dir.Path() / "out" / "1.mp3"));
    EXPECT_FALSE(fs::exists(dir.Path() / "out" / "2.mp3"));
    EXPECT_FALSE(fs::exists(dir.Path() / "out" / "3.mp3"));
    EXPECT_EQ(w.window()->attachedSheet(), nullptr);
    EXPECT_TRUE(alerts.shown().empty());
}

// a.wav comes first in the map and its target folder does not exist. That failure ends the run, so
// b.mp3 is not written although its own folder is there.
TEST_F(Mp3EncoderWindowTest, AMissingFolderFailsTheRunAndIsReported) {
    ReferenceAudioWinCtlr& w = Window();
    const std::map<QString, QString> files{{Q(Tone("a.wav")), Q(dir.Path() / "gone" / "a.mp3")},
                                           {Q(Tone("b.wav")), Q(dir.Path() / "b.mp3")}};
    Encoder(w).startEncodingFileForAudioConversionWindow(files, w.window());
    const Finished& f = WaitFor(w);
    EXPECT_EQ(Key(f, "EncodeFailKey"), 1);
    EXPECT_EQ(Key(f, "NumEncodedKey"), 0);
    EXPECT_FALSE(fs::exists(dir.Path() / "b.mp3"));
    // The alert can follow the notification, so it is waited for separately.
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, "MP3 Encoding Failed");
    EXPECT_EQ(alerts.shown().back().message, "Failed MP3 Encoding");
}

// Takes the place of the encode call: it reports no input as consumed and returns a negative
// result, which the run must treat as an error.
int FailingEncode(Mp3Encoder*, const void*, uint32_t, uint32_t* consumed, uint8_t*, uint32_t,
                  const uint8_t*, uint32_t*) {
    *consumed = 0;
    return -1;
}

TEST_F(Mp3EncoderWindowTest, AnEncoderErrorReachesTheNotification) {
    ReferenceAudioWinCtlr& w = Window();
    // Just one entry of the default table is replaced, so the other calls work as usual and the
    // run gets as far as encoding. The table must be set before the start.
    Mp3EncoderCalls calls = DefaultMp3EncoderCalls();
    calls.encode = FailingEncode;
    Encoder(w).setEncoderCalls(calls);
    const std::map<QString, QString> files{{Q(Tone("a.wav")), Q(dir.Path() / "a.mp3")},
                                           {Q(Tone("b.wav")), Q(dir.Path() / "b.mp3")}};
    Encoder(w).startEncodingFileForAudioConversionWindow(files, w.window());
    const Finished& f = WaitFor(w);
    EXPECT_EQ(Key(f, "EncodeFailKey"), 1);
    EXPECT_FALSE(fs::exists(dir.Path() / "a.mp3"));
}

// The MP3 CD entry: node -> source, each output at its node's path, shown by its title.
TEST_F(Mp3EncoderWindowTest, AnMp3CdQueueIsEncodedToItsNodesPaths) {
    // This window is of another type than Window() opens, so it is held here and the wait is
    // written out below.
    auto owned = OpenWindow<ReferenceMp3WinCtlr>();
    ReferenceMp3WinCtlr& w = *owned;
    fs::create_directories(dir.Path() / "tmp");
    FS_Node* root = initNode(dir.Path().c_str(), "MP3 CD", nullptr, false);
    std::map<FS_Node*, QString> encode;
    std::vector<FS_Node*> queue;
    for (const char* name : {"x", "y"}) {
        const fs::path source = Tone((std::string(name) + ".aif").c_str());
        FS_Node* node = initNode(source.c_str(), (std::string(name) + ".mp3").c_str(), root, false);
        // The node was made with the source's path and now gets the path of its output. The source
        // lives on in the encode map alone.
        SetFullPathNameNode(node, (dir.Path() / "tmp" / (std::string(name) + ".mp3")).c_str());
        encode[node] = Q(source);
        // The queue fixes the order. The map is sorted by node address, which says nothing about
        // the order wanted.
        queue.push_back(node);
    }
    w.mp3Tree()->setTreeData(initTree(root));
    w.mp3EncoderCtrl->startEncodingFileArrayWindow(encode, queue, w.window());
    Until([&] { return finished[w.window()].count > 0; }, "the finishing notification");
    const Finished& f = finished[w.window()];
    EXPECT_EQ(f.notification.name, PYQ_Mp3FinishedEncodingNotification);
    EXPECT_TRUE(f.onMainThread);
    EXPECT_EQ(Key(f, "NumEncodedKey"), 2);
    for (const char* name : {"x.mp3", "y.mp3"})
        EXPECT_EQ(audiotest::Probe(dir.Path() / "tmp" / name).codec, "mp3") << name;
    EXPECT_EQ(w.mp3EncoderCtrl->encoderProgressWindow()
                  ->findChild<QLabel*>("currentFileTextField")
                  ->text()
                  .isEmpty(),
              false);
}

// Both runs are started before either is waited for, and the one-second tones give them time to
// overlap.
TEST_F(Mp3EncoderWindowTest, TwoWindowsEncodeAtOnce) {
    ReferenceAudioWinCtlr& first = Window();
    ReferenceAudioWinCtlr& second = Window();
    fs::create_directories(dir.Path() / "out");
    Encoder(first).startEncodingFileForAudioConversionWindow(
        {{Q(Tone("a.wav", 1)), Q(dir.Path() / "out" / "a.mp3")}}, first.window());
    Encoder(second).startEncodingFileForAudioConversionWindow(
        {{Q(Tone("b.wav", 1)), Q(dir.Path() / "out" / "b.mp3")}}, second.window());
    EXPECT_EQ(Key(WaitFor(first), "NumEncodedKey"), 1);
    EXPECT_EQ(Key(WaitFor(second), "NumEncodedKey"), 1);
    // Two entries mean that the notifications named two different windows as senders.
    EXPECT_EQ(finished.size(), 2u);
    for (const char* name : {"a.mp3", "b.mp3"})
        EXPECT_EQ(audiotest::Probe(dir.Path() / "out" / name).channels, 2) << name;
}

}  // namespace mp3encoderwindowtest
}  // namespace projectwindowtest
