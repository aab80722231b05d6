#include <gtest/gtest.h>

#include "Engine/Utilities/GeneralUtilities.h"

TEST(GeneralUtilitiesCalc, CacheBlocks) {
    struct Case {
        uint32_t cache, buffer, block, expected;
    };
    const Case cases[] = {
        {83886080, 131072, 2352, 35200},
        {0, 131072, 2352, 0},
        {83886080, 0, 2352, 0},
        {83886080, 131072, 0, 0},
        {131072 + 5000, 131072, 2352, 55 + 2},  // the remainder holds whole blocks too
    };
    for (const auto& c : cases)
        EXPECT_EQ(GU_CalculateTotalCacheMgrBlocks(c.cache, c.buffer, c.block), c.expected);
}

TEST(GeneralUtilitiesCalc, MaxWriteSpeeds) {
    constexpr uint32_t kNoLimit = 0xFFFFFFFFu;
    struct Case {
        uint32_t rate, cache, source, cd, dvd;
    };
    const Case cases[] = {
        {1000, 1000, 21000, 13, 1},              // (1000 + 1000*20) / (76*20) = 13.8
        {100, 5000, 4000, kNoLimit, kNoLimit},   // source fits the cache
        {1000, 1000, 1500, kNoLimit, kNoLimit},  // n = 0: infinite quotient
        {0, 1000, 21000, kNoLimit, kNoLimit},    // no read rate: no division by zero
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GU_CalculateMaxWriteCDSpeed(c.rate, c.cache, c.source), c.cd);
        EXPECT_EQ(GU_CalculateMaxWriteDVDSpeed(c.rate, c.cache, c.source), c.dvd);
    }
}
