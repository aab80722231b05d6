// The copy of CD tracks to disk: one worker per drive over an emulated audio CD, the titles a
// track shows on the way, the drive's status, the end of the copy, a closing window and a
// track that cannot be read.

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <mutex>

#include "GUI/AudioWorkers/CDTrackCopyWorkers.h"
#include "GUI/AudioWorkers/CDTrackFiles.h"
#include "GUI/AudioWorkers/CddbTitleUpdate.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/GUI/AudioWorkers/AudioWorkersFixture.h"

namespace cdtrackcopytest {

using audioworkerstest::AudioWorkersFixture;
using audioworkerstest::ReadFile;
using gui::CDTrackCopyWorkers;

// A copy that waits for the test before it runs, and records what the list showed.
class HeldCopy {
  public:
    explicit HeldCopy(audioworkerstest::FakeTrackList& list) : list_(list) {}
    // The function keeps a pointer to this object, which must therefore outlive any worker that
    // may still call it.
    CDTrackCopyWorkers::CopyFunction Function() {
        return [this](const std::string& source, const std::string& destination) {
            std::vector<std::string> titles;
            // The list belongs to the main thread, so the worker reads it there and waits for the
            // answer. The test must keep the main thread's events running meanwhile, as Until
            // does.
            platform::kit::performOnMainThread([&] { titles = list_.Titles(); }, true);
            {
                const std::lock_guard lock(mutex_);
                shown_.push_back(titles);
            }
            // Counted after the titles are stored, so a test that sees Started() == 1 can rely on
            // the first entry of Shown().
            started_.fetch_add(1);
            // Waits only if Hold() was called. Release() is never taken back, so one call lets the
            // held copy and those after it through.
            while (held_.load() && !released_.load())
                std::this_thread::yield();
            return gui::CopyCDTrackToFile(source, destination);
        };
    }
    // Call before the copy is started, or the first track may run through before the test can act.
    void Hold() { held_.store(true); }
    void Release() { released_.store(true); }
    int Started() const { return started_.load(); }
    std::vector<std::vector<std::string>> Shown() const {
        const std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    audioworkerstest::FakeTrackList& list_;
    // Guards shown_, which workers append to while the test may read it; the counters and flags
    // are atomic and need no lock.
    mutable std::mutex mutex_;
    std::vector<std::vector<std::string>> shown_;
    std::atomic<int> started_{0};
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
};

// Notes who asked for a lookup and for which table, and has no titles to give, so the track names
// stay as the copy left them.
class FakeCddb final : public gui::CddbClient {
  public:
    void getCDDBInfoView(deviceRef drive, const void* table) override {
        asked.push_back(drive);
        askedTable = table;
    }
    QVariantMap getCDDBDiscDict() override { return {}; }
    void clearCDDBDictAndArray() override {}
    std::vector<deviceRef> asked;
    const void* askedTable = nullptr;
};

class CDTrackCopyTest : public AudioWorkersFixture {
  protected:
    uint16_t Status(deviceRef drive) { return gui::updatedDeviceList()->statusOfDevice(drive); }
    // Gives a braced list its type, and its parentheses keep the commas from splitting the
    // arguments of EXPECT_EQ.
    std::vector<std::vector<std::string>> Titles(
        std::initializer_list<std::vector<std::string>> t) {
        return t;
    }
    testsupport::NotificationRecorder posts{
        {gui::PYQ_AudioSwappingStartingNotification, gui::PYQ_AudioSwappingFinishedNotification,
         gui::PYQ_TracksAddedNotification, gui::PYQ_InvalidAudioFileDroppedNotification,
         gui::PYQ_DeviceStatusChangedNotification, gui::PYQ_FinishedDraggingCDDBNotification}};
    // Takes the base class's list, which is built before this member and destroyed after it.
    HeldCopy copy{list};
};

TEST_F(CDTrackCopyTest, TracksShowWaitingThenCopyingThenTheirNamesAndTheLookupFollows) {
    const deviceRef drive = PlugAudioCd(3);
    FakeCddb cddb;
    // The client is global while cddb is a local, so it is taken out again before the test ends.
    gui::setCddbClient(&cddb);
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQUseCDDBKey);
    gui::CddbTitleUpdate titles(list);
    titles.observeTable();
    CDTrackCopyWorkers workers(list, copy.Function());
    std::vector<gui::CDTrackCopyJob> jobs{PendingTrack(drive, 1), PendingTrack(drive, 2),
                                          PendingTrack(drive, 3)};
    // The tracks are put on the waiting list by hand, since PendingTrack does not do it; without
    // them the end of the copy would have nothing to look up.
    for (uint32_t i = 0; i < list.Count(); ++i)
        list.waiting.push_back(list.At(i));
    list.drive = drive;
    // Each copy is measured by its worker, and the record rebuilt takes that measure.
    std::atomic<int> measuredOnMain{0};
    std::atomic<int> measuredOnWorker{0};
    // The watch refers to the two local counters, so it is removed once the copy has ended. It
    // runs on whichever thread measures, hence the atomics.
    gui::setAudioMeasureWatch([&](const QString&) {
        (platform::kit::isMainThread() ? measuredOnMain : measuredOnWorker).fetch_add(1);
    });

    workers.startSwapCDTrackToHDThreadFromDriveRef(jobs, drive);
    // The status is 2 while the drive is being copied from and 0 once it is free again.
    EXPECT_EQ(Status(drive), 2);
    EXPECT_EQ(workers.cdRomRef(), drive);
    EXPECT_EQ(posts.count(gui::PYQ_AudioSwappingStartingNotification), 1);
    Until([&] { return !workers.isSwapping(drive); }, "copy ended");
    // The lookup follows the end of the copy and may come a little later, so it has a wait of its
    // own.
    Until([&] { return !cddb.asked.empty(); }, "lookup asked");
    gui::setCddbClient(nullptr);
    gui::setAudioMeasureWatch({});
    EXPECT_EQ(measuredOnMain.load(), 0);
    EXPECT_EQ(measuredOnWorker.load(), 3);
    EXPECT_EQ(list.measuresOffered.size(), 3u);

    // One row for each copy, taken as it starts. In the second row track 1 already has its plain
    // name back, track 2 is copying and track 3 still waits.
    const std::string w = "(Waiting)/ Track ", c = "(Copying)/ Track ";
    EXPECT_EQ(copy.Shown(), Titles({{c + "1.wav", w + "2.wav", w + "3.wav"},
                                    {"Track 1.wav", c + "2.wav", w + "3.wav"},
                                    {"Track 1.wav", "Track 2.wav", c + "3.wav"}}));
    EXPECT_EQ(list.Titles(),
              (std::vector<std::string>{"Track 1.wav", "Track 2.wav", "Track 3.wav"}));
    for (int n = 1; n <= 3; ++n) {
        FS_Node* node = list.At(static_cast<uint32_t>(n - 1));
        const AudioTrackInfo* info = gui::TrackRecord(node);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->bCopyPending, 0u);
        // 529200 bytes at 176400 a second give 3.
        EXPECT_EQ(info->seconds, 3u);
        // The record keeps the path on the CD after the file has moved to disk; the title lookup
        // takes the track's number from it.
        EXPECT_EQ(gui::CDSourcePath(info).toStdString(), CddaPath(drive, n));
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of half a
        // megabyte.
        EXPECT_TRUE(ReadFile(GetFullPathNameNode(node)) == ExpectedAiff(n)) << "track " << n;
    }
    EXPECT_EQ(Status(drive), 0);
    EXPECT_EQ(posts.count(gui::PYQ_TracksAddedNotification), 3);
    EXPECT_EQ(posts.count(gui::PYQ_AudioSwappingFinishedNotification), 1);
    // At least one change to busy and one back to ready; further posts are allowed.
    EXPECT_GE(posts.count(gui::PYQ_DeviceStatusChangedNotification), 2);
    EXPECT_EQ(posts.count(gui::PYQ_FinishedDraggingCDDBNotification), 1);
    EXPECT_EQ(cddb.asked, std::vector<deviceRef>{drive});
    EXPECT_EQ(cddb.askedTable, static_cast<const void*>(&list));
    EXPECT_EQ(workers.workersStarted(), 1);
}

TEST_F(CDTrackCopyTest, TracksHandedOverWhileTheDrivesWorkerRunsJoinIt) {
    const deviceRef drive = PlugAudioCd(4);
    CDTrackCopyWorkers workers(list, copy.Function());
    copy.Hold();
    // Elements of a braced list are evaluated left to right, so the tracks enter the list in the
    // order written.
    workers.startSwapCDTrackToHDThreadFromDriveRef({PendingTrack(drive, 1), PendingTrack(drive, 2)},
                                                   drive);
    // The first copy is now held, so the worker is certain to be alive when the second pair
    // arrives.
    Until([&] { return copy.Started() == 1; }, "first copy running");
    workers.startSwapCDTrackToHDThreadFromDriveRef({PendingTrack(drive, 3), PendingTrack(drive, 4)},
                                                   drive);
    // The late tracks are marked as waiting at once, before the worker gets to them.
    EXPECT_EQ(list.Titles()[3], "(Waiting)/ Track 4.wav");
    EXPECT_EQ(workers.workersStarted(), 1);
    copy.Release();
    Until([&] { return !workers.isSwapping(drive); }, "copy ended");
    EXPECT_EQ(workers.workersStarted(), 1);
    EXPECT_EQ(copy.Started(), 4);
    EXPECT_EQ(list.Titles(), (std::vector<std::string>{"Track 1.wav", "Track 2.wav", "Track 3.wav",
                                                       "Track 4.wav"}));
    EXPECT_EQ(Status(drive), 0);
    // One end for the four tracks, not one for each of the two calls.
    EXPECT_EQ(posts.count(gui::PYQ_AudioSwappingFinishedNotification), 1);
}

TEST_F(CDTrackCopyTest, AClosingWindowLetsTheRunningCopyEndAndStartsNoOther) {
    const deviceRef drive = PlugAudioCd(3);
    CDTrackCopyWorkers workers(list, copy.Function());
    copy.Hold();
    workers.startSwapCDTrackToHDThreadFromDriveRef(
        {PendingTrack(drive, 1), PendingTrack(drive, 2), PendingTrack(drive, 3)}, drive);
    Until([&] { return copy.Started() == 1; }, "first copy running");
    // Set while the first copy is held. After Release() the worker could already have begun the
    // second track.
    workers.setWindowIsClosing(true);
    copy.Release();
    Until([&] { return !workers.isSwapping(drive); }, "worker ended");
    // The drive may be given back after isSwapping turns false, so the status is waited for rather
    // than read once.
    Until([&] { return Status(drive) == 0; }, "drive ready");
    EXPECT_EQ(copy.Started(), 1);
    // The copy that was running is let finish, yet neither its track nor the end of the copy is
    // announced.
    EXPECT_EQ(posts.count(gui::PYQ_AudioSwappingFinishedNotification), 0);
    EXPECT_EQ(posts.count(gui::PYQ_TracksAddedNotification), 0);
}

// The list goes while its worker copies: what the worker hands back is dropped, and the drive
// is still given back.
TEST_F(CDTrackCopyTest, AListThatGoesDuringACopyGetsNothingBackAndTheDriveIsReady) {
    const deviceRef drive = PlugAudioCd(2);
    auto workers = std::make_unique<CDTrackCopyWorkers>(list, copy.Function());
    copy.Hold();
    workers->startSwapCDTrackToHDThreadFromDriveRef(
        {PendingTrack(drive, 1), PendingTrack(drive, 2)}, drive);
    Until([&] { return copy.Started() == 1; }, "first copy running");
    // Destroys the workers object in the middle of a copy. The worker goes on with the copy
    // function, whose HeldCopy belongs to the fixture and is still there.
    workers.reset();
    // Read after the reset, so that any later reload must come from the worker.
    const int reloads = list.reloads;
    copy.Release();
    // There is no object left to ask isSwapping, so the count of live workers tells when the
    // thread has ended.
    Until([] { return platform::kit::liveWorkers() == 0; }, "worker ended");
    Until([&] { return Status(drive) == 0; }, "drive ready");
    EXPECT_EQ(copy.Started(), 1);
    EXPECT_EQ(list.reloads, reloads);
    EXPECT_EQ(posts.count(gui::PYQ_AudioSwappingFinishedNotification), 0);
}

TEST_F(CDTrackCopyTest, ATrackThatCannotBeReadLeavesTheListAndNoFile) {
    const deviceRef drive = PlugAudioCd(3);
    // tracks counts from 0, so this is track 2. The bad block is the eleventh of its 225 (529200 /
    // 2352), far from the track's end, where a failed read might pass.
    registry->Recorder(IdOf(drive))->AddUnreadableBlocks(medium->tracks[1].start + 10);
    // No copy function is given, so the workers use their own.
    CDTrackCopyWorkers workers(list);
    std::vector<gui::CDTrackCopyJob> jobs{PendingTrack(drive, 1), PendingTrack(drive, 2),
                                          PendingTrack(drive, 3)};
    const std::string second =
        QFile::encodeName(jobs[1].value(QStringLiteral("DestinationTrackPath")).toString())
            .toStdString();
    // Only the track that will fail waits for a title, which shows that a failed track is taken
    // off the waiting list too.
    list.waiting.push_back(list.At(1));
    workers.startSwapCDTrackToHDThreadFromDriveRef(jobs, drive);
    Until([&] { return !workers.isSwapping(drive); }, "copy ended");
    EXPECT_EQ(list.Titles(), (std::vector<std::string>{"Track 1.wav", "Track 3.wav"}));
    EXPECT_TRUE(list.waiting.empty());
    EXPECT_EQ(posts.count(gui::PYQ_InvalidAudioFileDroppedNotification), 1);
    // The failed track is counted as well: three posts for two tracks that remain.
    EXPECT_EQ(posts.count(gui::PYQ_TracksAddedNotification), 3);
    // Nothing is left in the folder reserved for track 2, neither the empty file nor a partial
    // copy. front() is evaluated only when the check fails, so never on an empty vector.
    EXPECT_TRUE(FilesBeside(second).empty()) << FilesBeside(second).front();
    // With track 2 gone, index 1 is track 3.
    EXPECT_TRUE(ReadFile(GetFullPathNameNode(list.At(1))) == ExpectedAiff(3));
    EXPECT_EQ(Status(drive), 0);
}

// Audio files on a mounted data CD are plain files: copied as they are, the result checked.
TEST_F(CDTrackCopyTest, AFileOffADataCdIsCopiedAsItIs) {
    // The bytes are not valid audio despite the name, so a copy that converted them or looked for
    // a header would not give them back.
    const auto source = dir.WriteFile("song.aiff", std::string(70000, 'q'));
    const auto destination = dir.WriteFile("reserved.aiff", "");
    EXPECT_TRUE(gui::CopyCDTrackToFile(source.string(), destination.string()));
    EXPECT_EQ(ReadFile(destination.string()), std::string(70000, 'q'));
    // A failed copy must leave the earlier contents of the destination alone.
    EXPECT_FALSE(gui::CopyCDTrackToFile((dir.Path() / "missing").string(), destination.string()));
    EXPECT_EQ(ReadFile(destination.string()), std::string(70000, 'q'));
    // rfind with position 0 tests for a prefix: a leftover would begin with ".reserved".
    for (const std::string& name : FilesBeside(destination.string()))
        EXPECT_NE(name.rfind(".reserved", 0), 0u) << "a temporary file is left: " << name;
}

TEST_F(CDTrackCopyTest, ADataTrackOrAMissingTrackGivesNoAiff) {
    const deviceRef drive = PlugAudioCd(1);
    const auto destination = dir.WriteFile("reserved.aif", "");
    // The disc has a single track, so both 2, asked for by number, and 5, asked for by path, lie
    // beyond its end.
    EXPECT_FALSE(gui::ExtractCDTrackToAiff(drive, 2, destination.string()));
    EXPECT_FALSE(gui::CopyCDTrackToFile(CddaPath(drive, 5), destination.string()));
    EXPECT_EQ(ReadFile(destination.string()), "");
}

}  // namespace cdtrackcopytest
