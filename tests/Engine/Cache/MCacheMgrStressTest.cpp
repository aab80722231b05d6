// One producer and three destinations at random speeds through a tiny cache: every destination
// must see exactly the producer's stream, although blocks are poisoned as soon as they are
// reused and some are handed back unfilled.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <thread>

#include "Base/EngineErrors.h"
#include "Engine/Cache/MCacheMgr.h"
#include "tests/support/StreamHash.h"

namespace {

constexpr uint32_t kBlockBytes = 64;
constexpr std::array<deviceRef, 3> kDestinations = {3, 4, 5};

uint32_t BlocksToMove() {
    const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
    return 1500 * std::min(cores, 8u);
}

// Now and then a short pause, so the threads overtake one another.
void Dawdle(std::mt19937& random) {
    const uint32_t roll = random() % 64;
    if (roll == 0)
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 200));
    else if (roll < 8)
        std::this_thread::yield();
}

uint64_t Produce(MCacheMgr& cache, uint32_t blocks) {
    std::mt19937 random(1);
    testsupport::StreamHash hash;
    for (uint32_t filled = 0; filled < blocks;) {
        CacheBlock block;
        if (cache.Popup_Empty(&block) != 0) {
            std::this_thread::yield();
            continue;
        }
        std::memset(block.buffer, 0xDB,
                    block.capacity);  // poison: a reader still here would see it
        if (random() % 8 == 0) {
            EXPECT_EQ(cache.Push_Data(&block), 0);  // handed back unfilled
            continue;
        }
        block.dataBytes = 1 + random() % block.capacity;
        block.sectorSize = 1;
        for (uint32_t i = 0; i < block.dataBytes; ++i)
            block.buffer[i] = static_cast<uint8_t>(random());
        hash.Add(block.buffer, block.dataBytes);
        EXPECT_EQ(cache.Push_Data(&block), 0);
        ++filled;
        Dawdle(random);
    }
    cache.Read_Done();
    return hash.Value();
}

uint64_t Consume(MCacheMgr& cache, deviceRef destination, uint32_t blocks) {
    std::mt19937 random(destination);
    testsupport::StreamHash hash;
    for (uint32_t taken = 0; taken < blocks;) {
        CacheBlock block;
        if (cache.Popup_Data(destination, &block) != 0) {
            std::this_thread::yield();
            continue;
        }
        Dawdle(random);  // reading slowly widens the window for a reused block
        hash.Add(block.buffer, block.dataBytes);
        EXPECT_EQ(cache.Push_Empty(destination, &block), 0);
        ++taken;
    }
    cache.DeleteDrive(destination);
    return hash.Value();
}

TEST(CacheStressTest, EveryDestinationSeesTheProducersStream) {
    MCacheMgr cache(4 * kBlockBytes, kBlockBytes, kDestinations.data(), kDestinations.size());
    ASSERT_EQ(cache.Initialize(), 0);
    const uint32_t blocks = BlocksToMove();

    std::array<uint64_t, kDestinations.size()> seen{};
    uint64_t produced = 0;
    {
        std::vector<std::jthread> threads;
        threads.emplace_back([&] { produced = Produce(cache, blocks); });
        for (size_t i = 0; i < kDestinations.size(); ++i)
            threads.emplace_back([&, i] { seen[i] = Consume(cache, kDestinations[i], blocks); });
    }
    for (uint64_t value : seen)
        EXPECT_EQ(value, produced);
}

}  // namespace
