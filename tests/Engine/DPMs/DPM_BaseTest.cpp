/*
 * Checks what a block producer inherits from DPM_Base, through a minimal producer that plans ten
 * blocks and delivers zeros. Planning sets the block size and the total, and delivery then counts
 * up to that total. One test also looks at the base before planning, and another lowers the total
 * between planning and delivery.
 */
#include "Engine/DPMs/DPM_Base.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Base/EngineErrors.h"

namespace {

// Delivers numbered blocks of its own size (512) unless asked for another.
class CountingProducer : public DPM_Base {
  public:
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) override {
        if (*blockSize == 0)
            *blockSize = 512;
        blockSize_ = *blockSize;
        return SetTotalBlocks(10);
    }
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* delivered) override {
        // Takes the least of what was asked for, what fits in the buffer and what is left.
        // PrepareAll must have run, since blockSize_ is the divisor.
        uint32_t n = std::min({blockCount, bufferBytes / blockSize_, TotalBlocks() - next_});
        std::memset(buffer, 0, size_t{n} * blockSize_);
        next_ += n;
        *delivered = n;
        return 0;
    }

  private:
    uint32_t next_ = 0;
};

}  // namespace

TEST(DPM_Base, BaseSenseCodeHasNoSenseAndTouchesNothing) {
    CountingProducer p;
    // The fields start out nonzero, so a call that cleared them would fail the comparison.
    MMC_SenseData sense{0x05, 0x24, 0x01};
    const MMC_SenseData before = sense;
    EXPECT_EQ(p.GetCurrentSenseCode(&sense), engine_error::kNoSenseData);
    EXPECT_EQ(std::memcmp(&sense, &before, sizeof sense), 0);
}

// What the base itself gives every producer: neither size nor blocks before planning, a
// successful Init, and BlockSize and TotalBlocks reporting what planning set.
TEST(DPM_Base, BaseReportsWhatPlanningSetAndNothingBefore) {
    CountingProducer p;
    DPM_Base& base = p;
    EXPECT_EQ(base.BlockSize(), 0u);
    EXPECT_EQ(base.TotalBlocks(), 0u);
    EXPECT_EQ(base.Init(), 0);
    base.Term();
    uint16_t size = 2336;
    ASSERT_EQ(base.PrepareAll(&size, nullptr, nullptr), 10u);
    EXPECT_EQ(base.BlockSize(), 2336u) << "the size in force";
    EXPECT_EQ(base.TotalBlocks(), 10u);
    EXPECT_EQ(base.SetTotalBlocks(0), 0u);
    EXPECT_EQ(base.TotalBlocks(), 0u);
    EXPECT_EQ(base.BlockSize(), 2336u) << "the size outlives the count";
}

TEST(DPM_Base, SetTotalBlocksChangesTheCount) {
    CountingProducer p;
    uint16_t size = 2048;
    p.PrepareAll(&size, nullptr, nullptr);
    EXPECT_EQ(p.BlockSize(), 2048u);
    EXPECT_EQ(p.SetTotalBlocks(4), 4u);
    EXPECT_EQ(p.TotalBlocks(), 4u);

    // Eight blocks are asked for and eight fit (16,384 / 2048), so only the lowered total of 4 can
    // limit the delivery.
    std::vector<uint8_t> buffer(2048 * 8);
    uint32_t delivered = 0;
    EXPECT_EQ(p.NextBlocks(buffer.data(), buffer.size(), 8, &delivered), 0);
    EXPECT_EQ(delivered, 4u);
}
