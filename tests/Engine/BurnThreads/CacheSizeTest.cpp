// The cache a started burn gets: small jobs a cache of their size, image files the smallest,
// recorders a bounded one unless they copy from a drive.

#include <gtest/gtest.h>

#include "Engine/BurnThreads/CacheSize.h"

namespace {

TEST(BurnCacheSizeTest, FollowsJobAndDestination) {
    const struct {
        uint32_t wishKB, deviceBlocks;
        bool toImage, copyFromDrive;
        uint32_t kb;
    } cases[] = {
        {20000, 3000, false, false, 8192},     // 6 MB job raised to the smallest cache
        {20000, 9000, false, false, 18432},    // 18 MB job below half the wish
        {20000, 20000, false, false, 20000},   // large job keeps the wish
        {60000, 500000, false, false, 36864},  // recorders at most 36 MB
        {60000, 500000, false, true, 60000},   // a copy from a drive keeps its wish
        {90000, 500000, false, true, 81920},
        {60000, 0, true, false, 8192},  // any image file
        {60000, 500000, true, true, 8192},
        {1024, 0, false, false, 8192},  // quick erase wish raised
    };
    for (const auto& c : cases)
        EXPECT_EQ(burnCacheSizeKB(c.wishKB, c.deviceBlocks, c.toImage, c.copyFromDrive), c.kb)
            << c.wishKB << " " << c.deviceBlocks;
}

}  // namespace
