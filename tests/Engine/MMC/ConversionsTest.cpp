#include <gtest/gtest.h>

#include "Engine/MMC/MMCUtilities.h"

namespace {

TEST(MSF2LBA, CountsBlocksWithoutTheLeadInOffset) {
    EXPECT_EQ(MSF2LBA(0, 2, 0), 150);
    EXPECT_EQ(MSF2LBA(79, 59, 74), 79 * 4500 + 59 * 75 + 74);
    EXPECT_EQ(MSF2LBA(0, 0, -1), -1);  // signed bytes: a frame before the start
}

TEST(SpeedBit, SpeedSetsBitHalfItsValue) {
    const struct {
        uint8_t speed;
        uint32_t bit;
    } cases[] = {{1, 1u << 0},   {2, 1u << 1},   {4, 1u << 2},   {8, 1u << 4}, {24, 1u << 12},
                 {54, 1u << 27}, {62, 1u << 31}, {63, 1u << 31}, {64, 0},      {128, 0},
                 {130, 0},       {200, 0},       {0, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(speedBit(c.speed), c.bit) << int{c.speed};
}

}  // namespace
