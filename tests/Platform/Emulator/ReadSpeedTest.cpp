// A drive's read speed: reads take their time on the engine clock, so a test measures a known
// rate.

#include <gtest/gtest.h>

#include <string>

#include "Base/Clock.h"
#include "EmulatorTestSupport.h"
#include "MediaReadChecks.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

constexpr uint32_t kDiscBlocks = 1200;

class ReadSpeedTest : public ::testing::Test {
  protected:
    ReadSpeedTest() {
        dir.WriteFile("disc.img", std::string(size_t{kDiscBlocks} * 2048, 'r'));
        std::string error;
        drive.Load(MakePressedMedium((dir.Path() / "disc.img").string(), PressedKind::CdRom,
                                     &error));
        EXPECT_TRUE(emulatortest::Send(*drive.channel, {0x00}).Good());
    }

    // Milliseconds of the engine clock that reading `blocks` from block 0 took, `perCommand`
    // blocks a command, through READ(12) or READ CD.
    uint64_t TimeToRead(uint32_t blocks, uint32_t perCommand, bool readCd) {
        const uint64_t start = clock.NowMs();
        for (uint32_t lba = 0; lba < blocks; lba += perCommand) {
            const uint32_t n = std::min(perCommand, blocks - lba);
            const auto answer = readCd ? emulatortest::ReadCd(*drive.channel, 0, lba, n, 0xF8, 2352)
                                       : emulatortest::Read12(*drive.channel, lba, n);
            EXPECT_TRUE(answer.Good());
        }
        return clock.NowMs() - start;
    }

    engine::ManualClock clock;
    engine::ScopedClock scoped{clock};
    testsupport::TempDir dir;
    emulatortest::TestDrive drive{CdRecorderModel()};
};

TEST_F(ReadSpeedTest, ReadsTakeTheirBlocksAtTheDrivesRateWhicheverCommandReads) {
    struct Case {
        uint32_t rate;
        uint32_t blocks;
        uint32_t perCommand;
        bool readCd;
        uint64_t expectedMs;
    };
    const Case cases[] = {
        {900, 900, 32, false, 1000},  // fractions of a millisecond carry over
        {900, 900, 27, true, 1000},   // 2352-byte blocks count alike
        {300, 1200, 7, false, 4000},
        {0, 1200, 32, false, 0},  // no speed set: reads take no time
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        drive.recorder->SetReadSpeed(c.rate);
        const uint64_t ms = TimeToRead(c.blocks, c.perCommand, c.readCd);
        EXPECT_GE(ms + 1, c.expectedMs);
        EXPECT_LE(ms, c.expectedMs);
    }
}

TEST_F(ReadSpeedTest, AReadStoppedByAnUnreadableBlockTakesOnlyTheBlocksItDelivered) {
    drive.recorder->SetReadSpeed(1000);
    drive.recorder->AddUnreadableBlocks(10);
    const uint64_t start = clock.NowMs();
    EXPECT_FALSE(emulatortest::Read12(*drive.channel, 0, 30).Good());
    EXPECT_EQ(clock.NowMs() - start, 10u);
}

}  // namespace
}  // namespace platform::emulator
