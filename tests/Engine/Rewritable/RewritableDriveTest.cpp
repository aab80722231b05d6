// The drive side of rewritable DVD handling on the emulated recorder: the quick format's
// capacity check and parameter list, and the reads of the disc start with their retries and
// the speed they leave behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Rewritable/DVDRewritable.h"
#include "Engine/Rewritable/DiscStart.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/Engine/DriveDigests/RecordedMedia.h"

namespace {

using namespace platform::emulator;
using engine_error::kCommandFailedWithSense;
using engine_error::kNone;

// Operation codes by which the tests find their commands in the recorder's log.
constexpr uint8_t kFormatUnit = 0x04;
constexpr uint8_t kRead12 = 0xA8;
constexpr uint8_t kSetStreaming = 0xB6;

// Adds to the recorder fixture a drive with a chosen format capacity and two searches of its
// command log. The tests judge the engine by the commands that reached the drive as well as by its
// return values.
class RewritableDriveTest : public testsupport::RecorderFixture {
  protected:
    // A restricted-overwrite DVD-RW whose drive offers `quickGrowBlocks` for quick grow.
    deviceRef RestrictedOverwrite(uint32_t quickGrowBlocks) {
        auto m = MakeBlankMedium(BlankKind::DvdMinusRw, true);
        for (FormatDescriptor& f : m->formats) {
            // Both types get the same capacity, so the sequential and the non-sequential request
            // are tested against the same offer.
            if (f.type == 0x13 || f.type == 0x15)
                f.blocks = quickGrowBlocks;
        }
        return DvdDrive(m);
    }
    // Counts over the whole log. The tests expect exact numbers per case while looping over cases,
    // so they depend on the log starting afresh with each drive made.
    size_t Count(uint8_t opcode) const {
        const auto log = Log();
        return std::count_if(log.begin(), log.end(),
                             [&](const LoggedCommand& c) { return c.Opcode() == opcode; });
    }
    // Searches backwards, so the newest matching command wins. An empty result means either no
    // such command or one without parameters.
    std::vector<uint8_t> LastParameters(uint8_t opcode) const {
        const auto log = Log();
        for (auto c = log.rbegin(); c != log.rend(); ++c) {
            if (c->Opcode() == opcode)
                return c->parameters;
        }
        return {};
    }
};

// The track length is rounded up to a multiple of 16 blocks before it is compared with the offer:
// 1000 becomes 1008, so an offer of 1007 fails and 1008 is enough. 1008 stays as it is, while 1009
// becomes 1024 and no longer fits.
TEST_F(RewritableDriveTest, QuickFormatAsksForTheTrackInWholePackets) {
    const struct {
        bool sequential;
        uint32_t offered, track;
        int16_t result;
        uint8_t typeByte;  // 0: no FORMAT UNIT
    } cases[] = {
        {false, 1000, 1000, kFormatCapacityTooSmall, 0},
        {false, 1007, 1000, kFormatCapacityTooSmall, 0},
        {false, 1008, 1000, kNone, 0x4C},
        {true, 1008, 1000, kNone, 0x54},
        {false, 1008, 1008, kNone, 0x4C},
        {false, 1008, 1009, kFormatCapacityTooSmall, 0},
    };
    for (const auto& c : cases) {
        const deviceRef ref = RestrictedOverwrite(c.offered);
        EXPECT_EQ(quickFormatDVDMinusRW(ref, c.sequential, c.track), c.result)
            << c.offered << " for " << c.track;
        // A refusal has to come before the command: the drive must not have seen a FORMAT UNIT at
        // all.
        if (c.typeByte == 0) {
            EXPECT_EQ(Count(kFormatUnit), 0u) << c.offered << " for " << c.track;
            continue;
        }
        // A four-byte header, whose last byte gives the descriptor length 8, then one format
        // descriptor. The format type sits in the upper six bits of its byte: 0x13 << 2 = 0x4C and
        // 0x15 << 2 = 0x54. The final 0x10 is the packet size of 16 blocks.
        const std::vector<uint8_t> list = {0x00, 0x80, 0x00,       0x08, 0x00, 0x00,
                                           0x00, 0x00, c.typeByte, 0x00, 0x00, 0x10};
        EXPECT_EQ(LastParameters(kFormatUnit), list) << c.offered << " for " << c.track;
    }
}

TEST_F(RewritableDriveTest, TooSmallACapacityIsLogged) {
    std::FILE* sink = std::tmpfile();
    {
        // The inner scope ends the capture before the file is read and closed, so later
        // diagnostics no longer go to this sink.
        engine::ScopedDiagSink capture(sink);
        EXPECT_EQ(quickFormatDVDMinusRW(RestrictedOverwrite(1000), false, 1000),
                  kFormatCapacityTooSmall);
    }
    // Besides going back to the start, this is the positioning call the C library requires between
    // writing a stream and reading it.
    std::rewind(sink);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, sink), nullptr);
    std::fclose(sink);
    EXPECT_NE(std::string(line).find("offers 1000 blocks, the track needs 1008"), std::string::npos)
        << line;
}

// One call makes up to 50 attempts. 49 failures still end in success on the last attempt, whereas
// 50 use them all up and the drive's error comes back.
TEST_F(RewritableDriveTest, DiscStartReadIsRetriedWithPauses) {
    const struct {
        uint32_t failures;
        int16_t result;
        size_t reads;
    } cases[] = {{0, kNone, 1}, {3, kNone, 4}, {49, kNone, 50}, {50, kCommandFailedWithSense, 50}};
    for (const auto& c : cases) {
        const deviceRef ref = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true));
        if (c.failures > 0)
            Recorder()->InjectCheckCondition(sense::kUnrecoveredReadError, c.failures, kRead12);
        // The blank medium reads as zeros, so a fill of 0xEE proves that the data really arrived
        // in the buffer.
        std::vector<uint8_t> start(engine::rewritable::kDiscStartBytes, 0xEE);
        const uint64_t before = clock.NowMs();
        EXPECT_EQ(readDVDData(ref, 0, start.data(), 32), c.result) << c.failures;
        EXPECT_EQ(Count(kRead12), c.reads) << c.failures;
        // The pauses of at least 100 ms lie between attempts, one fewer than there are reads: 4
        // reads take 300 ms or more, 50 reads 4900 ms.
        EXPECT_GE(clock.NowMs() - before, (c.reads - 1) * 100) << c.failures;
        if (c.result == kNone) {
            EXPECT_EQ(start, std::vector<uint8_t>(start.size(), 0)) << c.failures;
        }
    }
}

TEST_F(RewritableDriveTest, ReadingGivesTheWriteSpeedBack) {
    const deviceRef ref = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true));
    // The two direct calls record what SET STREAMING carries for 4x and for the highest speed.
    // They must differ, or the comparisons after the reads would prove nothing.
    MMC_Util_SetReadWriteSpeed(ref, kHighestSpeed, 4, nullptr);
    const std::vector<uint8_t> fourX = LastParameters(kSetStreaming);
    MMC_Util_SetReadWriteSpeed(ref, kHighestSpeed, kHighestSpeed, nullptr);
    const std::vector<uint8_t> highest = LastParameters(kSetStreaming);
    ASSERT_FALSE(fourX.empty());
    ASSERT_NE(fourX, highest);
    std::vector<uint8_t> sector(2048);
    // The highest speed was set last, so finding the 4x parameters in the log afterwards shows
    // that this read sent them, as its last argument asks.
    ASSERT_EQ(readDVDData(ref, 0, sector.data(), 1, 4), kNone);
    EXPECT_EQ(LastParameters(kSetStreaming), fourX);
    // The read before left 4x behind. Without a speed argument the last setting has to be the
    // highest again, so this read must have set it itself.
    ASSERT_EQ(readDVDData(ref, 0, sector.data(), 1), kNone);
    EXPECT_EQ(LastParameters(kSetStreaming), highest) << "no speed to give back";
}

TEST_F(RewritableDriveTest, ProbeAnswersNothingWithoutADiscStart) {
    EXPECT_EQ(getDVDFirstSessionFileFormats(kImageFileDeviceRef), 0u);
    const deviceRef ref = DvdDrive(MakeBlankMedium(BlankKind::DvdPlusRw, true));
    std::vector<uint8_t> start;
    // The start is handed out even though no kind was found, so an empty answer does not mean an
    // empty buffer.
    EXPECT_EQ(getDVDFirstSessionFileFormats(ref, &start), 0u) << "zeros hold no file system";
    EXPECT_EQ(start.size(), engine::rewritable::kDiscStartBytes);
    // 50 failures use up all attempts of the read. The probe reports that as "no kinds" and not as
    // an error, so its callers can't tell an unreadable disc from a blank one. The output vector
    // may be left out.
    Recorder()->InjectCheckCondition(sense::kUnrecoveredReadError, 50, kRead12);
    EXPECT_EQ(getDVDFirstSessionFileFormats(ref), 0u);
}

}  // namespace
