// The speed test's reads on their own thread over an emulated drive, without windows (also
// under ThreadSanitizer): a whole measurement and one cancelled from another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "GUI/CopyWindow/SourceSpeedMeasure.h"
#include "GUI/CopyWindow/SourceSpeedRules.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/GUI/CopyWindow/ThreadTimeClock.h"
#include "tests/GUI/DriveList/DriveListFixture.h"

namespace sourcespeedthreadtest {

using namespace platform::emulator;

class SourceSpeedThreadTest : public drivelisttest::DriveListFixture {
  protected:
    deviceRef PlugSource(uint32_t blocks, uint32_t rate) {
        const auto image = dir.Path() / "source.img";
        dir.WriteFile("source.img", "");
        std::filesystem::resize_file(image, uint64_t{blocks} * 2048);
        std::string error;
        const deviceRef ref =
            Plug(CdRecorderModel(), MakePressedMedium(image.string(), PressedKind::CdRom, &error));
        registry->Recorder(IdOf(ref))->SetReadSpeed(rate);
        return ref;
    }
};

TEST_F(SourceSpeedThreadTest, AWholeMeasurementReadsPastItsLimitAndGivesTheDriveBack) {
    const deviceRef source = PlugSource(8000, 20000);
    std::atomic<bool> cancel{false};
    std::atomic<int> reads{0};
    gui::SourceSpeedReading reading;
    std::thread worker([&] {
        reading = gui::measureSourceSpeed({source, 1, 2000, false}, cancel,
                                          [&](double, double) { ++reads; });
    });
    worker.join();
    EXPECT_FALSE(reading.cancelled);
    EXPECT_GT(reading.blocks, 2000u);
    EXPECT_LE(reading.blocks, 2000u + 128u);
    EXPECT_EQ(reads.load(), static_cast<int>((reading.blocks + 127) / 128));
    EXPECT_GT(reading.ticks, 0u);
}

TEST_F(SourceSpeedThreadTest, TheRateIsTheDrivesOwnWithinOnePercent) {
    // The first read also spins the disc up and reads its blocks twice: it stays out of
    // both the time and the blocks timed.
    const deviceRef source = PlugSource(8000, 900);
    speedtesttest::ThreadTimeClock threadTime;
    const engine::ScopedClock exactTime(threadTime);
    std::atomic<bool> cancel{false};
    gui::SourceSpeedReading reading;
    std::thread worker(
        [&] { reading = gui::measureSourceSpeed({source, 1, 2000, false}, cancel, {}); });
    worker.join();
    EXPECT_EQ(reading.timedBlocks, reading.blocks - 128u);
    EXPECT_NEAR(gui::measuredBlocksPerSecond(reading.timedBlocks, reading.ticks), 900, 9);
}

TEST_F(SourceSpeedThreadTest, ThroughThreeAudioTracksTheRateIsTheDrivesOwnWithinOnePercent) {
    // Three tracks of 3,000 blocks (40 seconds each); every track spins the disc up again.
    const auto bin = dir.Path() / "audio.bin";
    dir.WriteFile("audio.bin", "");
    std::filesystem::resize_file(bin, uint64_t{9000} * 2352);
    const auto cue = dir.WriteFile("audio.cue",
                                   "FILE \"audio.bin\" BINARY\n"
                                   "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                   "  TRACK 02 AUDIO\n    INDEX 01 00:40:00\n"
                                   "  TRACK 03 AUDIO\n    INDEX 01 01:20:00\n");
    std::string error;
    auto medium = MakeCueSheetMedium(cue.string(), &error);
    ASSERT_TRUE(medium) << error;
    const deviceRef source = Plug(CdRecorderModel(), medium);
    registry->Recorder(IdOf(source))->SetReadSpeed(900);
    speedtesttest::ThreadTimeClock threadTime;
    const engine::ScopedClock exactTime(threadTime);
    std::atomic<bool> cancel{false};
    gui::SourceSpeedReading reading;
    std::thread worker(
        [&] { reading = gui::measureSourceSpeed({source, 3, 8000, false}, cancel, {}); });
    worker.join();
    EXPECT_GT(reading.blocks, 6000u);
    EXPECT_EQ(reading.timedBlocks, reading.blocks - 3 * 111u);
    EXPECT_NEAR(gui::measuredBlocksPerSecond(reading.timedBlocks, reading.ticks), 900, 9);
}

TEST_F(SourceSpeedThreadTest, ACancelFromAnotherThreadStopsAfterTheCurrentRead) {
    const deviceRef source = PlugSource(40000, 500);
    std::atomic<bool> cancel{false};
    std::atomic<int> reads{0};
    gui::SourceSpeedReading reading;
    std::thread worker([&] {
        reading = gui::measureSourceSpeed({source, 1, 10000, false}, cancel,
                                          [&](double, double) { ++reads; });
    });
    while (reads.load() == 0)
        std::this_thread::yield();
    cancel = true;
    worker.join();
    EXPECT_TRUE(reading.cancelled);
    EXPECT_LT(reading.blocks, 10000u);
}

}  // namespace sourcespeedthreadtest
