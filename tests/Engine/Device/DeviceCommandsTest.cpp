/*
 * Drives the command side of the device layer against two fake drives and checks three things: the
 * code each call returns, what reached the drive, and when the drive is held. Hold results,
 * command answers and mount answers are scripted on the fakes before a call, and their logs are
 * read after it. A command on an unlocked drive takes its own hold and drops it again, while
 * DC_LockDevice keeps one until it is released. Time comes from a manual clock, so the waits
 * between tries of a hold can be counted without being sat through.
 */
#include <gtest/gtest.h>

#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "DeviceLayerFixture.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceQueries.h"

namespace {

using namespace fakes;

class DeviceCommandsTest : public DeviceLayerFixture {
  protected:
    // The drives must be added before the layer starts, so that they are present at init. Their
    // handles can be looked up only afterwards, since RefOf searches the device list by model
    // name.
    void SetUp() override {
        drive = source->Add(Identity("a"));
        scsiDrive = source->Add(Identity("s", "SCSI"));
        StartLayer();
        ref = RefOf("Recorder a");
        scsiRef = RefOf("Recorder s");
    }
    // Sends 12 bytes that are zero but for the opcode, so any other length seen in a drive's log
    // was chosen by the layer.
    int16_t Execute(deviceRef target, uint8_t opcode, uint8_t* buffer, uint32_t count,
                    DC_DataInOut direction, MMC_SenseData* sense = nullptr) {
        uint8_t cdb[12] = {opcode};
        return DC_ExecuteMMCCmd_Sync(target, cdb, sizeof cdb, buffer, count, direction, 0, sense);
    }
    // The subtraction is unsigned: it counts on one startup command being in the log, and an empty
    // log would wrap to a huge number.
    size_t CommandsAfterStart(const FakeDrive& d) { return d.Log().size() - 1; }  // less MODE SENSE

    engine::ManualClock clock;
    // Declared after the clock it refers to, so it is built later and destroyed earlier than that
    // clock.
    engine::ScopedClock useClock{clock};
    std::shared_ptr<FakeDrive> drive, scsiDrive;
    deviceRef ref = 0, scsiRef = 0;
};

// Locks are not counted. The second take answers 0 without reaching the drive, and a single
// release undoes both.
TEST_F(DeviceCommandsTest, SecondTakeAnswersZeroAndOneReleaseFreesTheDrive) {
    EXPECT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(drive->TakeCalls(), 1);
    EXPECT_TRUE(drive->Held());
    EXPECT_EQ(DC_LockDevice(ref, 0), 0);
    EXPECT_FALSE(drive->Held());
    // While this program holds a drive, this query answers kQuerySendItYourself, so a 0 here
    // proves that the release took effect.
    uint8_t toc[4];
    EXPECT_EQ(DC_MacX_ReadTOC(ref, 0, 0, 0, toc, sizeof toc, nullptr), 0);  // no longer held
}

TEST_F(DeviceCommandsTest, ReleasingAnUnlockedDriveAnswersZero) {
    EXPECT_EQ(DC_LockDevice(ref, 0), 0);
}

TEST_F(DeviceCommandsTest, TakingUnmountsTheMediumFirst) {
    ASSERT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(mounts->Calls(), std::vector<std::string>{"unmount /dev/fake-a"});
}

// A hold by another program is not worth waiting for. The code is the same as for a drive that
// stays busy, so only the single take and the absence of sleeps tell the two cases apart.
TEST_F(DeviceCommandsTest, HoldByAnotherProgramFailsAtOnceAndLeavesTheDriveUnlocked) {
    drive->ScriptHolds({platform::drive::HoldResult::HeldByOther});
    EXPECT_EQ(DC_LockDevice(ref, 1), engine_error::kExclusiveUnavailable);
    EXPECT_EQ(drive->TakeCalls(), 1);
    EXPECT_EQ(clock.Sleeps(), 0u);
    uint8_t info[34];
    EXPECT_EQ(DC_MacX_ReadDiscInfo(ref, info, sizeof info, nullptr), 0);  // not -1 for ever
}

// Each busy answer is followed by a one-second wait, the fifteenth included, which is why the
// clock ends at 15,000 ms and not at 14,000.
TEST_F(DeviceCommandsTest, BusyDriveFailsAfterFifteenTriesOneSecondApart) {
    drive->ScriptHolds(
        std::deque<platform::drive::HoldResult>(15, platform::drive::HoldResult::Busy));
    EXPECT_EQ(DC_LockDevice(ref, 1), engine_error::kExclusiveUnavailable);
    EXPECT_EQ(drive->TakeCalls(), 15);
    EXPECT_EQ(clock.NowMs(), 15'000u);
    EXPECT_EQ(DC_MacX_TestUnitReady(ref, nullptr), 0);  // unlocked again
}

// Failed is retried just as Busy is. The script holds two results, so the third take succeeds,
// after two waits of 1,000 ms.
TEST_F(DeviceCommandsTest, BusyDriveThatFreesUpIsTaken) {
    drive->ScriptHolds({platform::drive::HoldResult::Busy, platform::drive::HoldResult::Failed});
    EXPECT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(drive->TakeCalls(), 3);
    EXPECT_EQ(clock.NowMs(), 2'000u);
}

// The pseudo devices have handles but no drive behind them, so they get the same answer as 999,
// which was not handed out.
TEST_F(DeviceCommandsTest, HandlesOfNoDriveAnswerNoSuchDrive) {
    for (deviceRef bad : {kNoDeviceRef, kImageFileDeviceRef, kIsoWriterDeviceRef, 999u}) {
        EXPECT_EQ(DC_LockDevice(bad, 1), engine_error::kNoSuchDrive) << bad;
        EXPECT_EQ(Execute(bad, 0x00, nullptr, 0, DC_NoData), engine_error::kNoSuchDrive) << bad;
    }
}

// A check condition and any other bad status share one code, but only the first brings sense
// bytes. Transport errors, timeouts and refused permission share another code and leave the sense
// record zeroed.
TEST_F(DeviceCommandsTest, ResultsBecomeEngineCodes) {
    using platform::drive::ResultKind;
    struct Case {
        platform::drive::CommandResult result;
        int16_t code;
        MMC_SenseData sense;
    } cases[] = {
        {Good(), 0, {}},
        {Check(0x05, 0x24, 0x00), engine_error::kCommandFailedWithSense, {0x05, 0x24, 0x00}},
        {Failed(ResultKind::OtherStatus), engine_error::kCommandFailedWithSense, {}},
        {Failed(ResultKind::TransportError), engine_error::kPlatformCommandFailed, {}},
        {Failed(ResultKind::Timeout), engine_error::kPlatformCommandFailed, {}},
        {Failed(ResultKind::NotPermitted), engine_error::kPlatformCommandFailed, {}},
    };
    for (const Case& c : cases) {
        // The answer stays in force until it is replaced, so it serves both calls of this turn.
        drive->SetAnswer([&](const auto&) { return c.result; });
        MMC_SenseData sense{9, 9, 9};  // cleared first
        EXPECT_EQ(Execute(ref, 0x00, nullptr, 0, DC_NoData, &sense), c.code);
        EXPECT_EQ(sense, c.sense);
        EXPECT_EQ(Execute(ref, 0x00, nullptr, 0, DC_NoData, nullptr), c.code);  // null sense
    }
}

// The hold lasts for one command: the log shows it went out exclusively, yet the drive is free
// afterwards. One recorded mount request leaves room for the unmount alone, so nothing mounts the
// medium again.
TEST_F(DeviceCommandsTest, UnlockedCommandHoldsTheDriveOnlyForItself) {
    uint8_t buffer[8];
    EXPECT_EQ(Execute(ref, 0x25, buffer, sizeof buffer, DC_DataFromDrive), 0);
    EXPECT_TRUE(drive->Log().back().exclusive);
    EXPECT_FALSE(drive->Held());
    EXPECT_EQ(mounts->Calls().size(), 1u);
}

// The single take and the single mount request both come from DC_LockDevice; the two commands add
// neither.
TEST_F(DeviceCommandsTest, LockedDriveCommandsNeedNoNewHold) {
    ASSERT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(Execute(ref, 0x00, nullptr, 0, DC_NoData), 0);
    EXPECT_EQ(Execute(ref, 0x00, nullptr, 0, DC_NoData), 0);
    EXPECT_EQ(drive->TakeCalls(), 1);
    EXPECT_EQ(mounts->Calls().size(), 1u);
    EXPECT_TRUE(drive->Held());
}

// The hold comes before the command, so when it is refused the drive's log does not grow.
TEST_F(DeviceCommandsTest, UnlockedCommandOnAHeldDriveIsNotSent) {
    drive->ScriptHolds({platform::drive::HoldResult::HeldByOther});
    EXPECT_EQ(Execute(ref, 0x00, nullptr, 0, DC_NoData), engine_error::kExclusiveUnavailable);
    EXPECT_EQ(CommandsAfterStart(*drive), 0u);
}

// With the buffer, the count or the direction missing, the command is still sent and succeeds, but
// as one without data. The drive must then see no buffer and a count of 0, even where the caller
// passed 16.
TEST_F(DeviceCommandsTest, DataMovesOnlyWithABufferACountAndADirection) {
    using platform::drive::Direction;
    uint8_t buffer[4];
    struct Case {
        uint8_t* buffer;
        uint32_t count;
        DC_DataInOut direction;
        Direction sent;
    } cases[] = {
        {buffer, 0, DC_DataFromDrive, Direction::None},
        {buffer, 0, DC_DataToDrive, Direction::None},
        {buffer, 0, DC_NoData, Direction::None},
        {nullptr, 16, DC_DataFromDrive, Direction::None},
        {nullptr, 16, DC_DataToDrive, Direction::None},
        {nullptr, 16, DC_NoData, Direction::None},
        {buffer, 4, DC_NoData, Direction::None},
        {buffer, 4, DC_DataToDrive, Direction::ToDevice},
        {buffer, 4, DC_DataFromDrive, Direction::FromDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bytes, direction " << c.direction);
        EXPECT_EQ(Execute(ref, 0x28, c.buffer, c.count, c.direction), 0);
        const auto sent = drive->Log().back();
        const bool moves = c.sent != Direction::None;
        EXPECT_EQ(sent.direction, c.sent);
        EXPECT_EQ(sent.hadBuffer, moves);
        EXPECT_EQ(sent.byteCount, moves ? c.count : 0u);
    }
}

// The length follows the opcode's top three bits: 0x12 is in group 0 and gets 6 bytes, 0x28 in
// group 1 gets 10, 0xA1 in group 5 gets 12. The exception is 0x46, which keeps 12 although 0x43
// and 0x5A of the same group get 10.
TEST_F(DeviceCommandsTest, ScsiAttachedDriveGetsShortenedBlocks) {
    struct Case {
        uint8_t opcode;
        uint8_t length;
    } cases[] = {{0x43, 10}, {0x12, 6},  {0x46, 12}, {0x00, 6},  {0x1B, 6},  {0x28, 10},
                 {0x5A, 10}, {0xA1, 12}, {0xAC, 12}, {0xBE, 12}, {0xE1, 12}, {0x5D, 10}};
    for (const Case& c : cases) {
        EXPECT_EQ(Execute(scsiRef, c.opcode, nullptr, 0, DC_NoData), 0);
        auto sent = scsiDrive->Log().back();
        EXPECT_EQ(sent.cdb.size(), c.length) << std::hex << int{c.opcode};
        EXPECT_EQ(sent.cdb[0], c.opcode);
        EXPECT_EQ(Execute(ref, c.opcode, nullptr, 0, DC_NoData), 0);
        EXPECT_EQ(drive->Log().back().cdb.size(), 12u);  // an ATAPI drive keeps 12
    }
}

TEST_F(DeviceCommandsTest, MalformedCommandBlockIsRefused) {
    // The array really has 20 bytes, so the last call is refused for its length alone.
    uint8_t cdb[20] = {};
    EXPECT_EQ(DC_ExecuteMMCCmd_Sync(ref, nullptr, 12, nullptr, 0, DC_NoData, 0, nullptr),
              engine_error::kBadArgument);
    EXPECT_EQ(DC_ExecuteMMCCmd_Sync(ref, cdb, 0, nullptr, 0, DC_NoData, 0, nullptr),
              engine_error::kBadArgument);
    EXPECT_EQ(DC_ExecuteMMCCmd_Sync(ref, cdb, 20, nullptr, 0, DC_NoData, 0, nullptr),
              engine_error::kBadArgument);
}

// These calls answer 1 for success and 0 for failure, the reverse of the engine codes, where 0 is
// success. A handle without a drive gives 0 and leaves no request behind, so just the first two
// calls are recorded.
TEST_F(DeviceCommandsTest, MountRequestsNameTheDrivesNode) {
    EXPECT_EQ(DC_MacX_UnmountMedia(ref), 1);
    EXPECT_EQ(DC_MacX_MountMedia(ref), 1);
    EXPECT_EQ(DC_MacX_UnmountMedia(999), 0);
    EXPECT_EQ(DC_MacX_MountMedia(kNoDeviceRef), 0);
    EXPECT_EQ(mounts->Calls(),
              (std::vector<std::string>{"unmount /dev/fake-a", "mount /dev/fake-a"}));
}

// The system's answer reaches the caller; a tool that never answered has a code of its own.
TEST_F(DeviceCommandsTest, MountRequestsTellARefusalFromNoAnswer) {
    using platform::drive::MountAnswer;
    struct Case {
        MountAnswer answer;
        int result;
    };
    const Case cases[] = {{MountAnswer::Done, 1},
                          {MountAnswer::Failed, 0},
                          {MountAnswer::NoAnswer, engine_error::kPlatformCommandFailed}};
    for (const Case& c : cases) {
        mounts->SetAnswer(c.answer);
        EXPECT_EQ(DC_MacX_UnmountMedia(ref), c.result);
        EXPECT_EQ(DC_MacX_MountMedia(ref), c.result);
    }
}

TEST_F(DeviceCommandsTest, WhetherADiscIsMountedIsAskedWithoutARequest) {
    EXPECT_EQ(DC_MacX_IsMediaMounted(ref), 0);
    mounts->SetMounted(true);
    EXPECT_EQ(DC_MacX_IsMediaMounted(ref), 1);
    // The fake still reports a mounted disc here, so this 0 comes from the unknown handle and not
    // from the mount state.
    EXPECT_EQ(DC_MacX_IsMediaMounted(999), 0);
    EXPECT_TRUE(mounts->Calls().empty());
}

}  // namespace
