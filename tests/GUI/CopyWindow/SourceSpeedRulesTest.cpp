// The speed test's figures: how much it reads, how a rate is measured on the tick clock and
// the write speed that rate feeds.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "GUI/CopyWindow/SourceSpeedRules.h"

namespace sourcespeedrulestest {

using namespace gui;

constexpr uint32_t kLargest = std::numeric_limits<uint32_t>::max();

TEST(SourceSpeedRulesTest, TheTestReadsAQuarterHeldToTheLimitOfItsMedium) {
    EXPECT_EQ(speedTestBlockLimit(300000, false), 10000u);
    EXPECT_EQ(speedTestBlockLimit(2000000, true), 80000u);
    EXPECT_EQ(speedTestBlockLimit(20000, false), 5000u);
    EXPECT_EQ(speedTestBlockLimit(3, false), 0u);
}

TEST(SourceSpeedRulesTest, TracksAreCountedUntilTheyHoldTheBlocksToRead) {
    // Three short audio tracks hold less than the quarter: the fourth is read too.
    EXPECT_EQ(tracksToExtract({2000, 2000, 2000, 30000, 30000}, 10000), 4);
    EXPECT_EQ(tracksToExtract({50000}, 10000), 1);
    EXPECT_EQ(tracksToExtract({100, 100}, 10000), 2);
    EXPECT_EQ(tracksToExtract({}, 10000), 0);
}

TEST(SourceSpeedRulesTest, EachReadAsksForWholeBlocksOf256KiB) {
    EXPECT_EQ(speedTestBlocksPerRead(2352), 111u);
    EXPECT_EQ(speedTestBlocksPerRead(2048), 128u);
    EXPECT_EQ(speedTestBlocksPerRead(0), 0u);
}

TEST(SourceSpeedRulesTest, NoElapsedTimeCountsAsTheLargestRate) {
    EXPECT_EQ(measuredBlocksPerSecond(900, 60), 900u);
    EXPECT_EQ(measuredBlocksPerSecond(10000, 0), kLargest);
    EXPECT_EQ(measuredBlocksPerSecond(0, 0), kLargest);
    EXPECT_EQ(measuredBlocksPerSecond(uint64_t{1} << 40, 1), kLargest);
    EXPECT_EQ(measuredBlocksPerSecond(0, 600), 0u);
    EXPECT_DOUBLE_EQ(shownRateInX(7600, 600, false), 10.0);
    EXPECT_DOUBLE_EQ(shownRateInX(7600 * 8, 600, true), 10.0);
    EXPECT_DOUBLE_EQ(shownRateInX(7600, 0, false), 0.0);
}

TEST(SourceSpeedRulesTest, TheEstimateFollowsRateCacheAndLargestUnit) {
    struct Case {
        const char* what;
        SpeedEstimateInput in;
        uint32_t expected;
    };
    const std::vector<int> speeds{8, 12, 16, 24, 32, 52};
    const Case cases[] = {
        // (21,120 + 900 x 287) / (76 x 287) = 12.8
        {"worked case", {900, 2048, 24, 280000, false, speeds}, 12},
        {"below the lowest speed", {100, 2048, 24, 280000, false, speeds}, 8},
        {"a rate of 0 sets no limit", {0, 2048, 24, 280000, false, speeds}, kLargest},
        {"the unit fits the cache", {900, 2048, 24, 21120, false, speeds}, kLargest},
        {"no speeds listed", {100, 2048, 24, 280000, false, {}}, 1},
        {"a DVD counts 602 blocks a x", {6020, 2048, 8, 2000000, true, {2, 4, 8}}, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(estimateWriteSpeed(c.in), c.expected) << c.what;
}

TEST(SourceSpeedRulesTest, TheProposalIsTheHighestSupportedSpeedUnderTheEstimate) {
    const std::vector<int> speeds{8, 12, 16, 24};
    EXPECT_EQ(recommendedSpeed(900, 12, speeds), 12);
    EXPECT_EQ(recommendedSpeed(900, 15, speeds), 12);
    EXPECT_EQ(recommendedSpeed(900, 4, speeds), 8);
    EXPECT_EQ(recommendedSpeed(0, 12, speeds), 8);
    EXPECT_EQ(recommendedSpeed(900, kLargest, speeds), 24);
    EXPECT_EQ(recommendedSpeed(900, 12, {}), 0);
}

}  // namespace sourcespeedrulestest
