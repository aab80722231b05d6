#include <gtest/gtest.h>

#include "Platform/Drive/MaxTransfer.h"
#include "Platform/Drive/TransferSplit.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::drive;

TEST(TransferSplitTest, RangesNeverExceedTheMaximum) {
    struct Case {
        uint32_t first, count, blockBytes, max;
        std::vector<std::pair<uint32_t, uint32_t>> chunks;
    } cases[] = {
        {0, 100, 2048, 65536, {{0, 32}, {32, 32}, {64, 32}, {96, 4}}},
        {10, 32, 2048, 65536, {{10, 32}}},
        {0, 3, 2352, 4096, {{0, 1}, {1, 1}, {2, 1}}},
        {0, 2, 2048, 1000, {{0, 1}, {1, 1}}},  // one block above the maximum still moves
        {5, 0, 2048, 65536, {}},
        {0, 4, 0, 65536, {}},
        {0xFFFFFFF0u, 16, 2048, 16384, {{0xFFFFFFF0u, 8}, {0xFFFFFFF8u, 8}}},
    };
    for (const auto& c : cases) {
        auto chunks = SplitTransfer(c.first, c.count, c.blockBytes, c.max);
        std::vector<std::pair<uint32_t, uint32_t>> got;
        for (const auto& chunk : chunks)
            got.emplace_back(chunk.firstBlock, chunk.blockCount);
        EXPECT_EQ(got, c.chunks) << c.first << "+" << c.count;
    }
}

TEST(MaxTransferTest, ParsesTheKernelsKibCount) {
    EXPECT_EQ(ParseMaxHwSectorsKb("512\n"), 512u * 1024);
    EXPECT_EQ(ParseMaxHwSectorsKb("120"), 120u * 1024);
    EXPECT_EQ(ParseMaxHwSectorsKb(""), 0u);
    EXPECT_EQ(ParseMaxHwSectorsKb("0\n"), 0u);
    EXPECT_EQ(ParseMaxHwSectorsKb("12x\n"), 0u);
    EXPECT_EQ(ParseMaxHwSectorsKb("-4\n"), 0u);
    EXPECT_EQ(ParseMaxHwSectorsKb("99999999999\n"), 0u);
}

TEST(MaxTransferTest, ReadsSysfsOrFallsBack) {
    testsupport::TempDir sys;
    sys.WriteFile("block/sr3/queue/max_hw_sectors_kb", "256\n");
    sys.WriteFile("block/sr4/queue/max_hw_sectors_kb", "garbage\n");
    EXPECT_EQ(ReadMaxTransferBytes(sys.Path(), "/dev/sr3"), 256u * 1024);
    EXPECT_EQ(ReadMaxTransferBytes(sys.Path(), "/dev/sr4"), kFallbackMaxTransferBytes);
    EXPECT_EQ(ReadMaxTransferBytes(sys.Path(), "/dev/sr5"), kFallbackMaxTransferBytes);
}

}  // namespace
