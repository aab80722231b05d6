#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "Engine/Device/DeviceList.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Emulator/Registry/MediaPolling.h"
#include "tests/GUI/DriveList/DriveListFixture.h"
#include "tests/support/HangingTool.h"

namespace gui {
namespace {

using namespace platform::emulator;
using drivelisttest::DriveListFixture;

// Time that stands while the gate is shut: a sleeper waits there, so a worker stays in its
// wait for as long as the test needs. Once open, a sleep moves the time by its length and
// passes a hundredth of it in real time, as the fixture's scaled clock does.
class GatedClock final : public engine::Clock {
  public:
    ~GatedClock() override {
        std::unique_lock lock(mutex_);
        open_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return inside_ == 0; });
    }
    uint64_t NowMs() override {
        std::lock_guard lock(mutex_);
        return nowMs_;
    }
    void SleepMs(uint32_t ms) override {
        std::unique_lock lock(mutex_);
        ++inside_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{ms} * 10));
        lock.lock();
        nowMs_ += ms;
        --inside_;
        changed_.notify_all();
    }
    bool HoldsASleeper() {
        std::lock_guard lock(mutex_);
        return inside_ > 0;
    }
    void Open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t nowMs_ = 0;
    int inside_ = 0;
    bool open_ = false;
};

class DeviceListManagerTest : public DriveListFixture {
  protected:
    // The model as launch makes it: built, then every disc read.
    std::unique_ptr<DeviceListManager> Launched() {
        StartLayer();
        auto model = std::make_unique<DeviceListManager>();
        model->checkDiskStatusProgressRefresh(0, true);
        EXPECT_TRUE(Idle(*model));
        return model;
    }
    static bool Idle(const DeviceListManager& model) {
        return testsupport::pumpUntil([&] { return model.pendingRefreshes() == 0; });
    }
    testsupport::NotificationRecorder posts{{PYQ_DeviceListUpdated, PYQ_DriveInfoUpdated}};
};

TEST_F(DeviceListManagerTest, TwoDrivesThenTheThreeImageEntries) {
    const uint32_t dvd = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw));
    const uint32_t cd = Plug(CdRecorderModel(), AudioCd(2));
    auto model = Launched();
    ASSERT_EQ(model->numberOfAllDrives(), 5);
    EXPECT_EQ(model->numberOfSupportedDrives(), 4);
    const uint32_t refs[] = {dvd, cd, kImageFileDeviceRef, kImageFileDeviceRef,
                             kIsoWriterDeviceRef};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(model->getDeviceRefByIndex(i), refs[i]) << i;
    EXPECT_TRUE(model->isCDImageReader(2));
    EXPECT_TRUE(model->isCDImageWriter(3));
    EXPECT_TRUE(model->isISOImageWriter(4));
    EXPECT_EQ(model->getWriterRefByIndex(2), kImageFileDeviceRef);
    EXPECT_EQ(model->getIndexOfWriterByRef(kIsoWriterDeviceRef), 3);
    EXPECT_EQ(model->DDI_getDiscTypeEnum(cd), uint32_t{kAudioCD});
    EXPECT_TRUE(model->DDI_getHasAudioTracks(cd));
    EXPECT_EQ(model->DDI_getTracks(cd), 2u);
    EXPECT_EQ(model->titleOfDriveInterface(cd, false), QStringLiteral("2. ") +
                                                           model->vendorOfDriveByIndex(1) + u' ' +
                                                           model->modelOfDriveByIndex(1));
    // The shipped database lists no drive: the recorder tells its own CD speeds.
    EXPECT_EQ(model->driveCDRSpeedString(0), QStringLiteral("8, 12, 16, 20, 24, 32"));
}

TEST_F(DeviceListManagerTest, NoDriveLeavesTheImageEntries) {
    auto model = Launched();
    EXPECT_EQ(model->numberOfAllDrives(), 3);
    EXPECT_EQ(model->numberOfSupportedDrives(), 2);
    EXPECT_EQ(model->getWriterRefByIndex(-1), kImageFileDeviceRef);
    EXPECT_EQ(model->indexOfCDImageReader(), 0);
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), 0);
}

TEST_F(DeviceListManagerTest, DiscsAreClassifiedAsTheDrivesReadThem) {
    const uint32_t blankCd = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t audio = Plug(CdRecorderModel(), AudioCd(1));
    const uint32_t dvdRom = Plug(DvdRecorderModel(), PressedDvd());
    const uint32_t open = Plug(DvdRecorderModel(), nullptr);
    registry->Recorder(IdOf(open))->OpenTray();
    auto model = Launched();
    EXPECT_EQ(model->DDI_getDiscTypeEnum(blankCd), uint32_t{kBlankCD});
    EXPECT_EQ(model->DDI_getDiscTypeEnum(audio), uint32_t{kAudioCD});
    EXPECT_EQ(model->DDI_getDiscTypeEnum(dvdRom), uint32_t{kDVDROM});
    EXPECT_EQ(model->DDI_getDiscTypeEnum(open), uint32_t{kNoDisc});
    EXPECT_EQ(model->DDI_getTrayStatus(open), 1);
    EXPECT_EQ(model->DDI_getDiscInfo(open), nullptr);
    EXPECT_EQ(model->DDI_getReadiness(open), DiscReadiness::TrayOpen);
    EXPECT_EQ(model->DDI_getReadiness(blankCd), DiscReadiness::Read);
    // Closed over no disc, the drive is read again as empty.
    registry->Recorder(IdOf(open))->CloseTray();
    model->checkDiskStatusProgressRefresh(open, true);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(model->DDI_getReadiness(open), DiscReadiness::Read);
    EXPECT_EQ(model->DDI_getDiscInfo(open), nullptr);
}

TEST_F(DeviceListManagerTest, ARebuildKeepsDrivesThatStayAndReadsTheNewOne) {
    const uint32_t kept = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t gone1 = Plug(CdRecorderModel(), nullptr);
    const uint32_t gone2 = Plug(DvdRecorderModel(), nullptr);
    auto model = Launched();
    model->updateStatusStatus(kept, kDriveBusy);
    const SharedDiscInfo keptRecord = model->DDI_getDiscInfo(kept);
    ASSERT_NE(keptRecord, nullptr);

    Unplug(gone1);
    Unplug(gone2);
    const uint32_t added = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw));
    const int before = posts.count(PYQ_DeviceListUpdated);
    ASSERT_TRUE(model->updateDeviceList());
    EXPECT_EQ(posts.count(PYQ_DeviceListUpdated), before + 1);
    EXPECT_EQ(model->numberOfAllDrives(), 5);
    EXPECT_EQ(model->statusOfDevice(kept), kDriveBusy);
    EXPECT_EQ(model->DDI_getDiscInfo(kept), keptRecord);
    EXPECT_EQ(model->statusOfDevice(added), kDriveReady);
    EXPECT_TRUE(model->getCopyToHDFlag(added));
    ASSERT_TRUE(Idle(*model));
    EXPECT_NE(model->DDI_getDiscInfo(added), nullptr);
    EXPECT_EQ(model->DDI_getDiscTypeEnum(added), uint32_t{kBlankDVD});
}

TEST_F(DeviceListManagerTest, AnEjectOnAWorkerIsRefreshedOnTheMainThreadOnce) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(1));
    StartLayer();
    installDeviceCallbacks();
    DeviceListManager* model = updatedDeviceList();
    ASSERT_NE(model, nullptr);
    ASSERT_TRUE(Idle(*model));
    const SharedDiscInfo held = model->DDI_getDiscInfo(ref);
    ASSERT_NE(held, nullptr);
    const int before = posts.count(PYQ_DriveInfoUpdated);

    std::thread ejector([ref] { GDT_Eject(ref, nullptr, true); });
    ejector.join();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return posts.count(PYQ_DriveInfoUpdated) > before; }));
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), before + 1);
    EXPECT_EQ(model->DDI_getDiscInfo(ref), nullptr);
    EXPECT_EQ(model->DDI_getTrayStatus(ref), 1);
    // The record a window kept outlives the refresh that replaced it.
    EXPECT_EQ(held->trackCount, 1);
    releaseUpdatedDeviceList();
    resetDeviceCallbacksForTesting();
}

TEST_F(DeviceListManagerTest, ABusyDriveKeepsItsDiscState) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(1));
    auto model = Launched();
    model->updateStatusStatus(ref, kDriveBurning);
    registry->Recorder(IdOf(ref))->OpenTray();
    const int before = posts.count(PYQ_DriveInfoUpdated);

    model->checkDiskStatusProgressRefresh(0, true);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), before);

    model->checkDiskStatusProgressRefresh(ref, true);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), before + 1);
    EXPECT_EQ(model->DDI_getDiscTypeEnum(ref), uint32_t{kAudioCD});
    EXPECT_NE(model->DDI_getDiscInfo(ref), nullptr);
}

TEST_F(DeviceListManagerTest, AnUnchangedDiscPostsNothing) {
    const uint32_t ref = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw));
    auto model = Launched();
    const int before = posts.count(PYQ_DriveInfoUpdated);
    model->checkDiskStatusProgressRefresh(ref, true);
    model->checkDiskStatusProgressRefresh(0, true);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), before);
}

// A drive spinning up answers NOT READY for 20 seconds; the window keeps serving events.
TEST_F(DeviceListManagerTest, TheMainThreadServesEventsWhileADriveSpinsUp) {
    const uint32_t ref = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw));
    StartLayer();
    DeviceListManager model;
    GatedClock gate;
    engine::ScopedClock useGate(gate);
    registry->Recorder(IdOf(ref))->StartLongOperation(LongOperation::Format, 20000);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    model.checkDiskStatusProgressRefresh(0, true);
    EXPECT_EQ(model.DDI_getDiscInfo(ref), nullptr);  // the entry keeps its state meanwhile
    // The refresh waits for the drive at the gate; the window's timer runs on.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return gate.HoldsASleeper() && ticks > 20; }));
    EXPECT_GT(model.pendingRefreshes(), 0);
    gate.Open();
    ASSERT_TRUE(Idle(model));
    EXPECT_NE(model.DDI_getDiscInfo(ref), nullptr);
}

// A drive still reading its disc (held until a file exists) is told as such at once and read
// again and again on drive time, which stands here: its disc is found once it is ready, with
// no eject; or, once the drive's half minute has passed, the drive list gives up and says so.
class BecomingReadyTest : public DeviceListManagerTest {
  protected:
    void SetUp() override {
        ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        StartLayer();
        registry->Recorder(IdOf(ref))->InjectNotReadyUntil((dir.Path() / "spun-up").string());
        model = std::make_unique<DeviceListManager>();
        EXPECT_EQ(model->DDI_getReadiness(ref), DiscReadiness::Unread);
        model->checkDiskStatusProgressRefresh(0, true);
        ASSERT_TRUE(testsupport::pumpUntil(
            [&] { return model->DDI_getReadiness(ref) == DiscReadiness::BecomingReady; }));
        EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), 1);
        EXPECT_EQ(model->DDI_getDiscInfo(ref), nullptr);
        // Listed while not ready, it told no capabilities yet.
        EXPECT_TRUE(model->capabilitiesAwaited(ref));
        EXPECT_EQ(model->driveCDRSpeed(0), 0u);
        model->whenDiscRead(ref, [this] { ++waitersRun; });
        // Read again, not waited for in one long read: the drive gets one short command a
        // round and no READ DISC INFORMATION while it is not ready.
        const int discInfoReads = Commands(0x51);
        const int tests = Commands(0x00);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return Commands(0x00) >= tests + 3; }));
        EXPECT_EQ(Commands(0x51), discInfoReads);
        EXPECT_TRUE(model->isReadingDisc(ref));
        EXPECT_EQ(waitersRun, 0);
    }
    int Commands(uint8_t opcode) const {
        int count = 0;
        for (const LoggedCommand& command : registry->Recorder(IdOf(ref))->CommandLog())
            count += !command.cdb.empty() && command.cdb[0] == opcode ? 1 : 0;
        return count;
    }
    // What a CD recorder of this model ready at once tells (a 52x drive).
    void ExpectItsCapabilities() const {
        EXPECT_FALSE(model->capabilitiesAwaited(ref));
        EXPECT_EQ(model->driveCDRSpeedString(0),
                  QStringLiteral("4, 8, 12, 16, 24, 32, 40, 48, 52"));
        EXPECT_TRUE(model->driveSupportBurnProof(0));
        EXPECT_EQ(model->driveDVDRSpeed(0), 0u);
    }

    testsupport::HeldClock held;
    engine::ScopedClock useHeld{held};
    uint32_t ref = 0;
    std::unique_ptr<DeviceListManager> model;
    int waitersRun = 0;
};

TEST_F(BecomingReadyTest, ItsDiscIsFoundOnceReady) {
    dir.WriteFile("spun-up", "");
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(waitersRun, 1);
    EXPECT_FALSE(model->isReadingDisc(ref));
    EXPECT_EQ(model->DDI_getReadiness(ref), DiscReadiness::Read);
    EXPECT_EQ(model->DDI_getDiscTypeEnum(ref), uint32_t{kBlankCD});
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), 2);
    ExpectItsCapabilities();
}

TEST_F(BecomingReadyTest, TheDriveListGivesUpAfterItsHalfMinuteThenAsksAgainOnARefresh) {
    held.Advance(DeviceListManager::kBecomingReadySeconds * 1000 - 1);
    const int tests = Commands(0x00);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return Commands(0x00) >= tests + 3; }));
    EXPECT_EQ(model->DDI_getReadiness(ref), DiscReadiness::BecomingReady);
    held.Advance(1);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(waitersRun, 1);
    EXPECT_EQ(model->DDI_getReadiness(ref), DiscReadiness::NotReady);
    EXPECT_STREQ(discReadinessKey(DiscReadiness::NotReady), "Disc Not Ready");
    EXPECT_EQ(model->DDI_getDiscInfo(ref), nullptr);
    EXPECT_EQ(model->DDI_getDiscTypeEnum(ref), uint32_t{kNoDisc});
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), 2);
    EXPECT_TRUE(model->capabilitiesAwaited(ref));

    dir.WriteFile("spun-up", "");
    model->checkDiskStatusProgressRefresh(ref, true);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(model->DDI_getReadiness(ref), DiscReadiness::Read);
    EXPECT_EQ(model->DDI_getDiscTypeEnum(ref), uint32_t{kBlankCD});
    ExpectItsCapabilities();
}

// Given up on, the drive is not forgotten: it is asked again a slow step of drive time apart
// (both times settings, shortened here), still told as not ready while it answers BECOMING
// READY, and its disc is shown once ready, with no eject and no refresh.
TEST_F(BecomingReadyTest, OnceGivenUpItIsAskedAgainAtTheSlowerPaceUntilItsDiscIsReady) {
    model->setReadinessPace({3, 7});
    held.Advance(3000);
    ASSERT_TRUE(Idle(*model));
    ASSERT_EQ(model->DDI_getReadiness(ref), DiscReadiness::NotReady);
    EXPECT_EQ(waitersRun, 1);
    const uint64_t givenUpAt = held.NowMs();
    const int posted = posts.count(PYQ_DriveInfoUpdated);
    // Drive time moves a second at each turn of the loop; the next question waits for its step.
    auto askedAgain = [&](int after) {
        return testsupport::pumpUntil([&] {
            held.Advance(1000);
            return Commands(0x00) > after;
        });
    };
    int tests = Commands(0x00);
    ASSERT_TRUE(askedAgain(tests));
    EXPECT_GE(held.NowMs() - givenUpAt, 7000u);
    Settle();
    EXPECT_EQ(model->DDI_getReadiness(ref), DiscReadiness::NotReady);
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), posted);
    EXPECT_EQ(model->pendingRefreshes(), 0);
    EXPECT_FALSE(model->isReadingDisc(ref));

    dir.WriteFile("spun-up", "");
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        held.Advance(1000);
        return model->DDI_getReadiness(ref) == DiscReadiness::Read;
    }));
    EXPECT_EQ(model->DDI_getDiscTypeEnum(ref), uint32_t{kBlankCD});
    EXPECT_EQ(posts.count(PYQ_DriveInfoUpdated), posted + 1);
    EXPECT_EQ(Commands(0x1B), 0);
    ExpectItsCapabilities();
    // Ready, it is asked no more.
    tests = Commands(0x00);
    for (int i = 0; i < 20; ++i) {
        held.Advance(1000);
        Settle(5);
    }
    EXPECT_EQ(Commands(0x00), tests);
}

// A drive given up on that answers anything else since (here its tray opened) leaves the
// slow questions; becoming ready again later is a new wait, told as such.
TEST_F(BecomingReadyTest, AfterTheGiveUpATrayOpenedAndClosedIsReadAsANewDisc) {
    model->setReadinessPace({3, 7});
    held.Advance(3000);
    ASSERT_TRUE(Idle(*model));
    ASSERT_EQ(model->DDI_getReadiness(ref), DiscReadiness::NotReady);
    registry->Recorder(IdOf(ref))->OpenTray();
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        held.Advance(1000);
        return model->DDI_getReadiness(ref) == DiscReadiness::TrayOpen;
    }));
    registry->Recorder(IdOf(ref))->CloseTray();
    model->checkDiskStatusProgressRefresh(ref, true);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return model->DDI_getReadiness(ref) == DiscReadiness::BecomingReady; }));
}

// The whole program's drive workers at once, as a run over emulated drives has them: the
// system's media-event questions on their own thread, the drive list's refreshes, its reads
// again while a disc becomes ready and its slow questions once it gave up, and the main
// thread applying what each found. One recorder is slow to read its disc, the other empty
// until a disc is put in; both files come while everything runs. (Also under ThreadSanitizer.)
TEST_F(DeviceListManagerTest, ThePollerAndTheSlowQuestionsRunBesideTheRefreshes) {
    const auto slowFile = dir.Path() / "slow-ready";
    const auto emptyFile = dir.Path() / "disc-put-in";
    const auto drives = dir.WriteFile(
        "drives.txt", "drive cd-recorder\nproduct EMU SLOW\nmedium blank cd-rw\nnot-ready-until " +
                          slowFile.string() + "\ndrive cd-recorder\nproduct EMU EMPTY\n"
                          "medium blank cd-rw\nmedium-held-until " + emptyFile.string() + "\n");
    std::string error;
    ASSERT_TRUE(registry->Load(drives.string(), &error)) << error;
    StartLayer();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return ConnectedCount() == 2; }));
    const auto refOf = [](const char* product) {
        DC_Device* list = nullptr;
        const int count = DC_GetConnectedDeviceList(&list);
        uint32_t ref = 0;
        for (int i = 0; i < count; ++i)
            ref = std::strncmp(list[i].model, product, std::strlen(product)) == 0 ? list[i].ref
                                                                                    : ref;
        std::free(list);
        return ref;
    };
    const uint32_t slow = refOf("EMU SLOW");
    const uint32_t empty = refOf("EMU EMPTY");
    ASSERT_NE(slow, 0u);
    ASSERT_NE(empty, 0u);
    std::shared_ptr<EmulatedRecorder> slowRecorder;
    for (const auto& identity : registry->Enumerate())
        slowRecorder = identity.model == "EMU SLOW" ? registry->Recorder(identity.id) : slowRecorder;
    ASSERT_NE(slowRecorder, nullptr);
    const auto testUnitReadies = [&] {
        int count = 0;
        for (const LoggedCommand& command : slowRecorder->CommandLog())
            count += !command.cdb.empty() && command.cdb[0] == 0x00 ? 1 : 0;
        return count;
    };

    installDeviceCallbacks();
    DeviceListManager* model = updatedDeviceList();
    ASSERT_NE(model, nullptr);
    model->setReadinessPace({3, 7});
    MediaPolling polling(registry, 2000);
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return model->DDI_getReadiness(slow) == DiscReadiness::NotReady &&
               model->DDI_getReadiness(empty) == DiscReadiness::Read;
    }));
    EXPECT_EQ(model->DDI_getDiscTypeEnum(empty), uint32_t{kNoDisc});
    // Given up on, the slow one is still asked while the poller asks both.
    const int asked = testUnitReadies();
    ASSERT_TRUE(testsupport::pumpUntil([&] { return testUnitReadies() >= asked + 2; }));
    EXPECT_EQ(model->DDI_getReadiness(slow), DiscReadiness::NotReady);

    dir.WriteFile("disc-put-in", "");
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return model->DDI_getDiscTypeEnum(empty) == uint32_t{kBlankCD}; }));
    dir.WriteFile("slow-ready", "");
    ASSERT_TRUE(testsupport::pumpUntil([&] {
        return model->DDI_getReadiness(slow) == DiscReadiness::Read &&
               model->DDI_getDiscTypeEnum(slow) == uint32_t{kBlankCD};
    }));
    EXPECT_EQ(model->DDI_getReadiness(empty), DiscReadiness::Read);
    releaseUpdatedDeviceList();
    resetDeviceCallbacksForTesting();
}

// A multiple copy's recorders hold a DVD when any of them does, wherever it stands among the
// ticked ones (the first one's medium being a CD's): its writer needs a DVD's cache.
TEST_F(DeviceListManagerTest, TheTickedRecordersHoldADvdWhenAnyOfThemDoes) {
    const uint32_t cd = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t dvd = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    auto model = Launched();
    EXPECT_FALSE(model->multipleDevicesHoldDvd()) << "none ticked";
    model->updateSelectedDriveSelect(cd, true);
    EXPECT_FALSE(model->multipleDevicesHoldDvd());
    model->updateSelectedDriveSelect(dvd, true);
    EXPECT_EQ(model->multipleDevicesMediatype(), kGdtMediaCd);
    EXPECT_TRUE(model->multipleDevicesHoldDvd());
    model->updateSelectedDriveSelect(cd, false);
    EXPECT_TRUE(model->multipleDevicesHoldDvd());
}

// A multiple copy settles its speed from the speeds each disc told when the drive list read
// it: a disc put in later is read with its speeds, and a drive whose disc told none yet
// lowers no other one.
TEST_F(DeviceListManagerTest, TheCommonSpeedComesFromTheSpeedsReadWithEachDisc) {
    const uint32_t blank = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t later = Plug(CdRecorderModel(), nullptr);
    auto model = Launched();
    const MediaWriteSpeeds told = model->getDiscInfo(blank).writeSpeeds;
    ASSERT_GT(told.highest, 1);
    EXPECT_EQ(model->getDiscInfo(later).writeSpeeds.highest, 0);
    model->updateSelectedDriveSelect(blank, true);
    model->updateSelectedDriveSelect(later, true);
    model->multipleDeviceSetupMaxWriteSpeed();
    EXPECT_EQ(model->getMaxSpeedOfDevice(blank), told.highest);
    EXPECT_EQ(model->getMaxSpeedOfDevice(later), told.highest);

    registry->Insert(IdOf(later), MakeBlankMedium(BlankKind::CdR));
    model->checkDiskStatusProgressRefresh(later, false);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(model->getDiscInfo(later).writeSpeeds.highest, told.highest);
    registry->Recorder(IdOf(later))->OpenTray();
    model->checkDiskStatusProgressRefresh(later, false);
    ASSERT_TRUE(Idle(*model));
    EXPECT_EQ(model->getDiscInfo(later).writeSpeeds.highest, 0) << "gone with its disc";
}

TEST_F(DeviceListManagerTest, UnknownDrivesAndIndexesAnswerNothing) {
    Plug(CdRecorderModel(), nullptr);
    auto model = Launched();
    constexpr uint32_t kUnknown = 0x7777;
    EXPECT_EQ(model->getIndexOfDeviceByRef(kUnknown), 0);
    EXPECT_TRUE(model->titleOfDriveInterface(kUnknown, true).isEmpty());
    EXPECT_FALSE(model->isSONYWriteContinueDrive(kUnknown));
    EXPECT_EQ(model->statusOfDevice(kUnknown), 0);
    EXPECT_EQ(model->DDI_getDiscInfo(kUnknown), nullptr);
    for (int index : {-5, -1, 4, 1000}) {
        EXPECT_EQ(model->getDeviceRefByIndex(index), 0u) << index;
        EXPECT_FALSE(model->isSupportedDrive(index));
        EXPECT_FALSE(model->driveSupportSAO(index));
        EXPECT_EQ(model->driveCDRSpeed(index), 0u);
        EXPECT_TRUE(model->titleOfDriveByIndexInterface(index, true).isEmpty());
        EXPECT_TRUE(model->driveCacheSize(index).isEmpty());
        EXPECT_TRUE(model->driveCDRSpeedString(index).isEmpty());
    }
}

TEST_F(DeviceListManagerTest, CacheSizesInMegabytesOrNotAvailable) {
    RecorderModel none = CdRecorderModel();
    none.bufferSizeKB = 0;
    RecorderModel some = DvdRecorderModel();
    some.bufferSizeKB = 2048;
    Plug(none, nullptr);
    Plug(some, nullptr);
    auto model = Launched();
    EXPECT_EQ(model->driveCacheSize(0), GuiString(GuiKey("Not Available")));
    EXPECT_EQ(model->driveCacheSize(1), QStringLiteral("2 MB"));
    EXPECT_EQ(model->driveDDSSupportString(0), GuiString(GuiKey("On String")));
}

// Records compared field by field; a change in any one field (or listed track) differs.
TEST(SameDiscInfo, EveryFieldAndListedTrackCounts) {
    constexpr size_t kBytes = sizeof(GDT_DiscInfo) + 3 * sizeof(GDT_OneTrack);
    using Record = std::unique_ptr<GDT_DiscInfo, decltype(&std::free)>;
    const auto make = [&](const GDT_DiscInfo* from) {
        Record r(static_cast<GDT_DiscInfo*>(std::calloc(1, kBytes)), &std::free);
        if (from != nullptr)
            std::memcpy(static_cast<void*>(r.get()), from, kBytes);
        return r;
    };
    const Record base = make(nullptr);
    base->trackCount = 2;
    base->tracks[0].length = 100;
    const std::function<void(GDT_DiscInfo&)> changes[] = {
        [](GDT_DiscInfo& r) { r.freeBlocks = 1; },
        [](GDT_DiscInfo& r) { r.usedBlocks = 1; },
        [](GDT_DiscInfo& r) { r.discType = 0x20; },
        [](GDT_DiscInfo& r) { r.discStatus = 2; },
        [](GDT_DiscInfo& r) { r.bRewritable = 1; },
        [](GDT_DiscInfo& r) { r.bOverwritable = 1; },
        [](GDT_DiscInfo& r) { r.mediaType = 1; },
        [](GDT_DiscInfo& r) { r.dvdSpec = 5; },
        [](GDT_DiscInfo& r) { r.dvdUsedSpaceFlags = 16; },
        [](GDT_DiscInfo& r) { r.audioTrackCount = 1; },
        [](GDT_DiscInfo& r) { r.sessionCount = 2; },
        [](GDT_DiscInfo& r) { r.tracks[1].startLBA = 9; },
        [](GDT_DiscInfo& r) { r.tracks[0].mode = 8; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        const Record other = make(base.get());
        changes[i](*other);
        EXPECT_FALSE(sameDiscInfo(*base, *other)) << i;
    }
    const Record same = make(base.get());
    same->tracks[2].length = 7;  // past trackCount: not part of the record
    EXPECT_TRUE(sameDiscInfo(*base, *same));
}

}  // namespace
}  // namespace gui
