// Disc, track and buffer digests asked of emulated recorders.

#include <gtest/gtest.h>

#include <string>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/MMC/MMCCommands.h"
#include "Platform/Emulator/Sense.h"
#include "RecordedMedia.h"
#include "tests/Engine/MMC/EmulatedMmcFixture.h"

namespace {

using namespace platform::emulator;
using testsupport::RecordedCd;

// Adds nothing to RecorderFixture except a suite name of its own and a base for FillingBufferTest,
// so CdDrive and DvdDrive come from the fixture. The clock the tests read starts at zero and moves
// with the sleeps of the code under test, so waits of minutes can be counted exactly.
class DriveDigestsTest : public testsupport::RecorderFixture {};

TEST_F(DriveDigestsTest, DiscStatusGivesSessionsAndTracks) {
    const struct {
        const char* name;
        std::shared_ptr<Medium> medium;
        uint8_t status;
        uint16_t sessions, tracks;
        bool blank;
    } cases[] = {
        // empty: 0 / 0
        {"blank", MakeBlankMedium(BlankKind::CdR), 0, 0, 0, true},
        // appendable: byte 4 - 1 (the open session counts) / byte 6 - byte 3
        {"appendable", RecordedCd(3, 1000), 1, 1, 3, false},
        // complete: byte 4 / byte 6 - byte 3 + 1
        {"complete", RecordedCd(3, 1000, true), 2, 1, 3, false},
    };
    for (const auto& c : cases) {
        const deviceRef ref = CdDrive(c.medium);
        uint8_t first = 0, type = 0;
        uint16_t sessions = 99, tracks = 99;
        // Each output starts at a value the query must replace: 99 for the counts and the opposite
        // of the expected answer for blank. An output that is never written therefore fails the
        // case.
        bool blank = !c.blank;
        uint8_t raw[80];
        // The buffer is larger than the 64 bytes the query may copy. The 0xEE fill shows where
        // copying ended, because raw[64] must still hold it although a size of 80 is passed.
        std::memset(raw, 0xEE, sizeof raw);
        ASSERT_EQ(getSimpleDiscInfo(ref, &first, &sessions, &tracks, &type, &blank, raw, 80), 0)
            << c.name;
        EXPECT_EQ(first, 1) << c.name;
        EXPECT_EQ(sessions, c.sessions) << c.name;
        EXPECT_EQ(tracks, c.tracks) << c.name;
        EXPECT_EQ(blank, c.blank) << c.name;
        EXPECT_EQ(type, 0x00) << c.name;
        // The low two bits of byte 2 hold the disc status: 0 for empty, 1 for appendable and 2 for
        // complete.
        EXPECT_EQ(raw[2] & 0x03, c.status) << c.name;
        EXPECT_EQ(raw[64], 0xEE) << "at most 64 bytes are copied";
    }
}

TEST_F(DriveDigestsTest, FailedDiscQueryLeavesOutputsAlone) {
    const deviceRef ref = CdDrive(nullptr);  // no disc: the drive answers NOT READY
    uint8_t first = 7;
    uint16_t sessions = 7, tracks = 7;
    bool blank = true;
    EXPECT_EQ(getSimpleDiscInfo(ref, &first, &sessions, &tracks, nullptr, &blank, nullptr, 0), -1);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(sessions, 7);
    EXPECT_EQ(tracks, 7);
    EXPECT_TRUE(blank);
    // The image file reference stands for no drive. With every output null as well, the query must
    // still answer -1 without writing through a pointer.
    EXPECT_EQ(getSimpleDiscInfo(kImageFileDeviceRef, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr, 0),
              -1);
}

TEST_F(DriveDigestsTest, TrackInformationOfAnyLongEnoughAnswerCounts) {
    // The length goes into the emulated recorder's model and decides how long its track
    // information answer is. The same values must be read from the short and the long forms.
    for (uint8_t length : {34, 38, 46}) {
        const deviceRef ref = CdDrive(RecordedCd(3, 1000), length);
        uint32_t start = 0, size = 0;
        uint8_t mode = 0, dataMode = 0;
        ASSERT_EQ(getSimpleTrackInfo(ref, 2, &start, nullptr, &size, &mode, &dataMode), 0)
            << int(length);
        // RecordedCd starts each track 150 blocks after the end of the one before, so track 2
        // starts at 1 * (1000 + 150) = 1150.
        EXPECT_EQ(start, 1150u);
        EXPECT_EQ(size, 1000u);
        EXPECT_EQ(mode, 4);
        EXPECT_EQ(dataMode, 1);
    }
}

TEST_F(DriveDigestsTest, NextWritableAddressOfACd) {
    // In the appendable case the third track starts at 2 * 1150 = 2300 and ends at 3300. The gap
    // adds 6750 + 4500 + 150 = 11400 blocks, so writing goes on at block 14700.
    const struct {
        const char* name;
        std::shared_ptr<Medium> medium;
        uint32_t address;
    } cases[] = {
        {"blank", MakeBlankMedium(BlankKind::CdR), 0},
        // After the session's lead-out, lead-in and pre-gap.
        {"appendable", RecordedCd(3, 1000), 3300 + testsupport::kCdSessionGap},
    };
    for (const auto& c : cases) {
        for (uint8_t length : {34, 46}) {
            const deviceRef ref = CdDrive(c.medium, length);
            // Starts at 1 because the blank disc's right answer is 0, which an untouched zero
            // would pass for.
            uint32_t address = 1;
            ASSERT_EQ(getNWA(ref, &address, nullptr, 180, 0x09), 0) << c.name;
            EXPECT_EQ(address, c.address) << c.name;
            EXPECT_EQ(clock.Sleeps(), 0u) << "the first answer counts";
        }
    }
}

TEST_F(DriveDigestsTest, NextWritableAddressOfDvds) {
    // DVD-R: the track after the recorded ones; DVD+RW: track 1.
    const deviceRef minusR = DvdDrive(MakeBlankMedium(BlankKind::DvdMinusR));
    // A blank disc answers address 0, so a start value of 1 shows that the call wrote it. The last
    // argument goes with the medium: 0x11 for this DVD-R, 0x1A for the DVD+RW below and 0x09 for
    // the CDs of the other tests.
    uint32_t address = 1, size = 0;
    ASSERT_EQ(getNWA(minusR, &address, &size, 10, 0x11), 0);
    EXPECT_EQ(address, 0u);
    EXPECT_GT(size, 0u);
    const deviceRef plusRw = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true));
    ASSERT_EQ(getNWA(plusRw, &address, &size, 10, 0x1A), 0);
    EXPECT_EQ(address, 0u);
}

TEST_F(DriveDigestsTest, NextWritableAddressGivesUpAfterItsSeconds) {
    const deviceRef ref = CdDrive(RecordedCd(3, 1000, true));  // closed: no incomplete track
    uint32_t address = 77;
    EXPECT_EQ(getNWA(ref, &address, nullptr, 180, 0x09), -1);
    EXPECT_EQ(address, 77u);
    // 180 sleeps that take 180,000 ms together mean one second between tries. The fourth argument
    // of getNWA is thus the number of seconds to keep asking, and after a failure the caller's
    // address is unchanged.
    EXPECT_EQ(clock.Sleeps(), 180u);
    EXPECT_EQ(clock.NowMs(), 180000u);
}

TEST_F(DriveDigestsTest, IdleBufferIsEmpty) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    EXPECT_EQ(getDriveCacheUsage(ref), 0);
    // A reference that is no drive counts as an empty buffer, not as an error.
    EXPECT_EQ(getDriveCacheUsage(kImageFileDeviceRef), 0);
}

TEST_F(DriveDigestsTest, IdleDriveDrainsInOneRound) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    EXPECT_EQ(waitDriveCacheDrain(ref, nullptr), 0);
    // A round costs one sleep even if the buffer was empty from the start.
    EXPECT_EQ(clock.Sleeps(), 1u);
}

// A formatted DVD+RW in a recorder writing at `factor` of its speed, whose buffer holds the
// 64 KB just written and whose cache flush fails, so that only the write speed empties it.
class FillingBufferTest : public DriveDigestsTest {
  protected:
    // The order matters. The speed fault must be set before the write, or the data would leave the
    // buffer at full speed. One injected failure of command 0x35 is enough, since the drain
    // flushes once. The log is cleared last, so that Count sees only what the test itself sends.
    deviceRef Filled(double factor) {
        const deviceRef ref = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true));
        Recorder()->SetWriteSpeedFault(factor);
        std::vector<uint8_t> blocks(32 * 2048, 0x5A);
        EXPECT_EQ(MMC_WriteSectors(ref, 0, blocks.data(), 2048, 32, nullptr), 0);
        Recorder()->InjectCheckCondition(sense::kInvalidFieldInCdb, 1, 0x35);
        Recorder()->ClearCommandLog();
        return ref;
    }
    size_t Count(uint8_t opcode) {
        const auto ops = Opcodes();
        return static_cast<size_t>(std::count(ops.begin(), ops.end(), opcode));
    }
};

TEST_F(FillingBufferTest, DrainWaitsAtMost45Rounds) {
    constexpr double kFactor = 0.00001;
    const deviceRef ref = Filled(kFactor);
    // The percentage of the buffer held, as READ BUFFER CAPACITY's free bytes give it.
    const double buffer = Recorder()->Model().bufferSizeKB * 1024.0;
    // Truncating the free share rounds the held share up. 65,536 of 2,097,152 bytes leave 96.875
    // percent free, which is cut to 96 and gives 4, where truncating the held share itself would
    // give 3.
    const auto usage = [buffer](double held) {
        return static_cast<uint16_t>(100 - static_cast<uint64_t>((buffer - held) * 100 / buffer));
    };
    EXPECT_EQ(getDriveCacheUsage(ref), usage(32 * 2048));  // 4: 64 KiB of 2 MiB
    // The usage query just made sent a READ BUFFER CAPACITY too, which would otherwise make the
    // count below 46.
    Recorder()->ClearCommandLog();
    // The result is 0 at the limit of rounds, just as after an empty buffer, so it does not tell
    // the caller whether the buffer was drained.
    EXPECT_EQ(waitDriveCacheDrain(ref, nullptr), 0);
    EXPECT_EQ(clock.Sleeps(), 45u);
    EXPECT_EQ(Count(0x35), 1u) << "one flush first";
    EXPECT_EQ(Count(0x5C), 45u);
    // 45 s at 8x (the fastest a DVD+RW takes) slowed by the fault: about 5 KB written.
    const double drained = 45000 * 8 * 1385 * kFactor;
    // 45,000 ms * 8 * 1385 bytes * 0.00001 is 4,986 bytes, which leaves 60,550 in the buffer. 97.1
    // percent is then free, so the usage has fallen from 4 to 3.
    EXPECT_EQ(getDriveCacheUsage(ref), usage(32 * 2048 - drained)) << "still writing";
    EXPECT_GT(getDriveCacheUsage(ref), 0);
}

TEST_F(FillingBufferTest, DrainEndsOnceTheBufferIsEmpty) {
    // At this factor about 11 bytes leave each millisecond, so 64 KB take around six seconds: more
    // than one round and far fewer than 45.
    const deviceRef ref = Filled(0.001);
    EXPECT_EQ(waitDriveCacheDrain(ref, nullptr), 0);
    EXPECT_GT(clock.Sleeps(), 1u);
    EXPECT_LT(clock.Sleeps(), 45u);
    EXPECT_EQ(getDriveCacheUsage(ref), 0);
}

TEST_F(FillingBufferTest, AbortEndsTheDrain) {
    const deviceRef ref = Filled(0.00001);
    // The flag is set before the call, so the drain must look at it before its first sleep. Ending
    // this way is no error either.
    std::atomic<bool> abort{true};
    EXPECT_EQ(waitDriveCacheDrain(ref, &abort), 0);
    EXPECT_EQ(clock.Sleeps(), 0u);
}

TEST_F(DriveDigestsTest, DrainEndsWhenTheDriveStopsReportingItsBuffer) {
    const deviceRef ref = CdDrive(MakeBlankMedium(BlankKind::CdR));
    // 100 failures outlast the 45 rounds a drain can take and the query after it. An unanswered
    // query counts as a usage of 0, which is why the drain ends after its first round.
    Recorder()->InjectCheckCondition(sense::kInvalidFieldInCdb, 100, 0x5C);
    EXPECT_EQ(waitDriveCacheDrain(ref, nullptr), 0);
    EXPECT_EQ(clock.Sleeps(), 1u);
    EXPECT_EQ(getDriveCacheUsage(ref), 0);
}

TEST_F(DriveDigestsTest, WriteContinueRecordersInADestinationList) {
    RecorderModel writeContinue = CdRecorderModel();
    writeContinue.vendor = "SONY";
    writeContinue.product = "CD-RW  CRX140E";
    // AddDrive is called directly because CdDrive and ModelDrive replace the product name with
    // "RECORDER" and a number, and here the name decides the answer.
    const deviceRef plain = AddDrive(CdRecorderModel());
    const deviceRef special = AddDrive(writeContinue);
    // The matching recorder stands last, so the search has to go on past the image file and the
    // plain recorder to find it.
    const deviceRef withSpecial[] = {kImageFileDeviceRef, plain, special};
    const deviceRef withoutSpecial[] = {kNoDeviceRef, kImageFileDeviceRef, plain};
    EXPECT_TRUE(hasSONYWriteContinueDrives(withSpecial, 3));
    EXPECT_FALSE(hasSONYWriteContinueDrives(withoutSpecial, 3));
    // The count bounds the search: with 0 the matching entry is not looked at. A null list gives
    // false whatever count comes with it.
    EXPECT_FALSE(hasSONYWriteContinueDrives(withSpecial, 0));
    EXPECT_FALSE(hasSONYWriteContinueDrives(nullptr, 3));
}

}  // namespace
