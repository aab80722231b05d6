// The block cache's protocol between one producer and its destinations.

#include <gtest/gtest.h>

#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Base/EventCount.h"
#include "Engine/Cache/MCacheMgr.h"
#include "tests/support/AllocationFailure.h"

namespace {

using engine_error::kBadArgument;
using engine_error::kCacheEmpty;

constexpr deviceRef kFirst = 7;
constexpr deviceRef kSecond = 9;
constexpr uint32_t kBlockBytes = 16;

// A cache of 16 blocks' worth of bytes, so 17 blocks.
class CacheTest : public ::testing::Test {
  protected:
    void Make(std::vector<deviceRef> destinations) {
        cache = std::make_unique<MCacheMgr>(16 * kBlockBytes, kBlockBytes, destinations.data(),
                                            static_cast<uint16_t>(destinations.size()));
        ASSERT_EQ(cache->Initialize(), 0);
    }
    // Index of the block handed to the producer; -1 when none.
    int TakeEmpty() {
        CacheBlock block;
        return cache->Popup_Empty(&block) == 0 ? static_cast<int>(block.index) : -1;
    }
    void PushFilled(int index, uint32_t bytes = kBlockBytes) {
        CacheBlock block{bytes, 2, nullptr, kBlockBytes, static_cast<uint32_t>(index)};
        ASSERT_EQ(cache->Push_Data(&block), 0);
    }
    void Fill(int count) {
        for (int i = 0; i < count; ++i) {
            const int index = TakeEmpty();
            ASSERT_GE(index, 0);
            PushFilled(index);
        }
    }
    int Pop(deviceRef destination) {
        CacheBlock block;
        if (cache->Popup_Data(destination, &block) != 0)
            return -1;
        EXPECT_EQ(cache->Push_Empty(destination, &block), 0);
        return static_cast<int>(block.index);
    }

    std::unique_ptr<MCacheMgr> cache;
};

TEST(CacheSizeTest, BlocksAreTheCacheInBlocksPlusOne) {
    const struct {
        uint32_t cacheKB;
        uint32_t blocks;
    } cases[] = {{8192, 17}, {81920, 161}, {8192 + 1, 18}};
    for (const auto& c : cases) {
        MCacheMgr cache(c.cacheKB * 1024, 0x80000, nullptr, 0);
        ASSERT_EQ(cache.Initialize(), 0);
        EXPECT_EQ(cache.TotalBlocks(), c.blocks) << c.cacheKB;
        EXPECT_EQ(cache.FreeBlocks(), c.blocks) << c.cacheKB;
    }
}

TEST(CacheSizeTest, ZeroSizesAndMissingDescriptorsAreRefused) {
    EXPECT_EQ(MCacheMgr(0, 512, nullptr, 0).Initialize(), kBadArgument);
    EXPECT_EQ(MCacheMgr(512, 0, nullptr, 0).Initialize(), kBadArgument);
    MCacheMgr cache(64, 16, &kFirst, 1);
    ASSERT_EQ(cache.Initialize(), 0);
    EXPECT_EQ(cache.Popup_Empty(nullptr), kBadArgument);
    EXPECT_EQ(cache.Push_Data(nullptr), kBadArgument);
    EXPECT_EQ(cache.Popup_Data(kFirst, nullptr), kBadArgument);
    EXPECT_EQ(cache.Push_Empty(kFirst, nullptr), kBadArgument);
    CacheBlock foreign{16, 2, nullptr, 16, 99};
    EXPECT_EQ(cache.Push_Data(&foreign), kBadArgument);
}

TEST(CacheSizeTest, ShortOfMemoryKeepsTheBlocksMade) {
    engine::ScopedDiagSink quiet(nullptr);
    constexpr uint32_t kBig = 1 << 20;
    MCacheMgr cache(8 * kBig, kBig, &kFirst, 1);
    {
        testsupport::ScopedAllocationFailure failure(kBig, 3);
        ASSERT_EQ(cache.Initialize(), 0);
    }
    EXPECT_EQ(cache.TotalBlocks(), 3u);
    CacheBlock block;
    ASSERT_EQ(cache.Popup_Empty(&block), 0);
    EXPECT_EQ(block.capacity, kBig);
    block.buffer[kBig - 1] = 1;  // the whole buffer is there
    EXPECT_EQ(cache.Popup_Empty(&block), 0);
    EXPECT_EQ(cache.Popup_Empty(&block), kCacheEmpty);
}

TEST_F(CacheTest, RecyclingFollowsTheDestinationAndKeepsItsLastBlockBack) {
    Make({kFirst});
    Fill(16);
    EXPECT_EQ(TakeEmpty(), -1);  // one free block left: the reserve
    EXPECT_EQ(Pop(kFirst), 0);
    EXPECT_EQ(Pop(kFirst), 1);
    EXPECT_EQ(TakeEmpty(), 16);  // both recycled behind the old reserve
    EXPECT_EQ(TakeEmpty(), 0);
    EXPECT_EQ(TakeEmpty(), -1);  // block 1 may still be being written
    EXPECT_EQ(Pop(kFirst), 2);
    EXPECT_EQ(TakeEmpty(), 1);
}

TEST_F(CacheTest, UnfilledBlockHandedBackNeverBreaksTheReserve) {
    Make({kFirst});
    Fill(16);
    Pop(kFirst);
    Pop(kFirst);  // the destination reads block 1 now
    const int unfilled = TakeEmpty();
    PushFilled(unfilled, 0);
    std::vector<int> handedOut;
    for (int index; (index = TakeEmpty()) >= 0;)
        handedOut.push_back(index);
    EXPECT_EQ(handedOut, (std::vector<int>{16, 0}));
}

TEST_F(CacheTest, DestinationThatReadEverythingWaitsForTheNextPush) {
    Make({kFirst});
    CacheBlock block;
    EXPECT_EQ(cache->Popup_Data(kFirst, &block), kCacheEmpty);
    Fill(2);
    ASSERT_EQ(cache->Popup_Data(kFirst, &block), 0);
    EXPECT_EQ(block.dataBytes, kBlockBytes);
    EXPECT_EQ(block.sectorSize, 2u);
    EXPECT_NE(block.buffer, nullptr);
    Pop(kFirst);
    EXPECT_EQ(Pop(kFirst), -1);
    Fill(1);
    EXPECT_EQ(Pop(kFirst), 2);
}

TEST_F(CacheTest, StoppedDestinationNoLongerHoldsBlocksBack) {
    Make({kFirst, kSecond});
    Fill(16);
    for (int i = 0; i < 3; ++i)
        Pop(kFirst);
    Pop(kSecond);
    EXPECT_EQ(TakeEmpty(), 16);  // only block 0 is behind both
    EXPECT_EQ(TakeEmpty(), -1);
    EXPECT_EQ(cache->DeleteDrive(kSecond), 1);
    EXPECT_EQ(cache->DeleteDrive(1234), 0);
    EXPECT_EQ(TakeEmpty(), 0);  // now the first destination alone counts
    EXPECT_EQ(TakeEmpty(), 1);
    EXPECT_EQ(TakeEmpty(), -1);
    EXPECT_EQ(Pop(kSecond), -1);  // a stopped destination gets nothing more
}

// What a waiting producer or destination looks for: every fill, take, stop and the end of
// reading moves the count; a take that finds nothing does not.
TEST_F(CacheTest, ChangesCountWhatAWaitingSideLooksFor) {
    Make({kFirst, kSecond});
    uint64_t seen = cache->Changes();
    const auto moved = [&] {
        const bool changed = cache->Changes() != seen;
        seen = cache->Changes();
        return changed;
    };
    CacheBlock block;
    EXPECT_EQ(cache->Popup_Data(kFirst, &block), kCacheEmpty);
    EXPECT_FALSE(moved());
    const int index = TakeEmpty();
    EXPECT_FALSE(moved()) << "taking an empty block frees nothing";
    PushFilled(index);
    EXPECT_TRUE(moved());
    ASSERT_EQ(cache->Popup_Data(kFirst, &block), 0);
    EXPECT_TRUE(moved());
    EXPECT_EQ(cache->Popup_Data(kFirst, &block), kCacheEmpty);
    EXPECT_FALSE(moved());
    cache->DeleteDrive(kSecond);
    EXPECT_TRUE(moved());
    cache->Read_Done();
    EXPECT_TRUE(moved());
}

// Waiting destinations hear of filled blocks a few at a time, and of every one still unheard of
// once the producer finds the cache full and waits itself; a stop or the end of reading wakes
// them at once.
TEST_F(CacheTest, FilledBlocksAreAnnouncedInBatchesAndWhenTheProducerWaits) {
    Make({kFirst, kSecond});
    engine::EventCount& filled = engine::BlocksFilled();
    uint64_t seen = filled.Epoch();
    const auto announced = [&] {
        const bool changed = filled.Epoch() != seen;
        seen = filled.Epoch();
        return changed;
    };
    ASSERT_EQ(cache->FillBatch(), MCacheMgr::kFillBatch);
    for (uint32_t i = 1; i < cache->FillBatch(); ++i) {
        Fill(1);
        EXPECT_FALSE(announced()) << "block " << i;
    }
    Fill(1);
    EXPECT_TRUE(announced());
    Fill(16 - static_cast<int>(cache->FillBatch()));  // full
    Pop(kFirst);
    Pop(kSecond);  // the first block is free again
    announced();
    Fill(1);
    EXPECT_FALSE(announced());
    EXPECT_EQ(TakeEmpty(), -1);
    EXPECT_TRUE(announced()) << "the producer waits: the last blocks must be heard of";
    EXPECT_EQ(TakeEmpty(), -1);
    EXPECT_FALSE(announced()) << "nothing new to announce";
    cache->DeleteDrive(kSecond);
    EXPECT_TRUE(announced());
    cache->Read_Done();
    EXPECT_TRUE(announced());
}

// Every destination woken costs the producer a wake-up: with more destinations filled blocks
// are announced more at a time, never more than a quarter of the cache.
TEST(CacheFillBatch, GrowsWithTheDestinationsUpToAQuarterOfTheCache) {
    const struct {
        uint16_t destinations;
        uint32_t cacheBlocks;  // bytes' worth; the cache makes one more
        uint32_t batch;
    } cases[] = {{1, 16, 4}, {1, 72, 4},  {2, 16, 4},  {2, 72, 8},
                 {3, 16, 4}, {3, 40, 10}, {3, 72, 12}, {3, 160, 12}};
    const deviceRef destinations[] = {kFirst, kSecond, 11};
    for (const auto& c : cases) {
        MCacheMgr cache(c.cacheBlocks * kBlockBytes, kBlockBytes, destinations, c.destinations);
        ASSERT_EQ(cache.Initialize(), 0);
        EXPECT_EQ(cache.FillBatch(), c.batch)
            << c.destinations << " destinations, " << c.cacheBlocks << " blocks";
    }
}

// A producer waiting for room hears of a take only when it can free a block: when the slowest
// destination (or one of those tied slowest) moves on. A destination ahead of the others
// wakes nobody, whatever it takes; every take still counts as a change.
TEST_F(CacheTest, TakesAreAnnouncedOnlyWhenTheyCanFreeABlock) {
    Make({kFirst, kSecond});
    engine::EventCount& taken = engine::BlocksTaken();
    uint64_t seen = taken.Epoch();
    const auto announced = [&] {
        const bool changed = taken.Epoch() != seen;
        seen = taken.Epoch();
        return changed;
    };
    Fill(4);
    announced();
    const struct {
        deviceRef destination;
        bool heard;
        const char* why;
    } takes[] = {
        {kFirst, true, "tied slowest at block 0"},
        {kFirst, false, "ahead of the second"},
        {kFirst, false, "further ahead"},
        {kSecond, true, "the slowest frees block 0"},
        {kSecond, true, "the slowest frees block 1"},
        {kSecond, true, "the slowest frees block 2"},
        {kFirst, true, "tied slowest at block 3"},
    };
    for (const auto& t : takes) {
        const uint64_t changes = cache->Changes();
        ASSERT_GE(Pop(t.destination), 0) << t.why;
        EXPECT_EQ(announced(), t.heard) << t.why;
        EXPECT_NE(cache->Changes(), changes) << t.why;
    }
    cache->DeleteDrive(kSecond);
    EXPECT_TRUE(announced()) << "a stopped destination may free every block it held";
}

TEST_F(CacheTest, WrittenBlocksCountsWhatTheSlowestStillHasToRead) {
    Make({kFirst, kSecond});
    Fill(5);
    Pop(kFirst);
    Pop(kFirst);
    for (int i = 0; i < 4; ++i)
        Pop(kSecond);
    EXPECT_EQ(cache->WrittenBlocks(), 5u);  // before the end: blocks not free
    cache->Read_Done();
    EXPECT_EQ(cache->WrittenBlocks(), 3u);
    cache->DeleteDrive(kFirst);
    EXPECT_EQ(cache->WrittenBlocks(), 1u);
    cache->DeleteDrive(kSecond);
    EXPECT_EQ(cache->WrittenBlocks(), 0u);
}

TEST_F(CacheTest, UsagePercentRoundsUpAndStopsAtAHundred) {
    Make({kFirst});
    EXPECT_EQ(CacheUsagePercent(*cache, 200), 0);
    Fill(5);
    EXPECT_EQ(CacheUsagePercent(*cache, 200), (5 * 100 + 200) / 17);
    EXPECT_EQ(CacheUsagePercent(*cache, 100), (5 * 100 + 100) / 17);
    Fill(11);
    EXPECT_EQ(CacheUsagePercent(*cache, 200), 100);
}

}  // namespace
