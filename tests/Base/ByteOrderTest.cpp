/*
 * Checks fixed-width stores and loads against exact bytes, and reads some values back in the
 * opposite order.
 */
#include "Base/ByteOrder.h"

#include <gtest/gtest.h>

#include <array>

using namespace byteorder;

TEST(ByteOrder, StoresAndLoadsEachOrder) {
    std::array<uint8_t, 8> b{};
    StoreBE32(b.data(), 0x11223344);
    EXPECT_EQ(b[0], 0x11);
    EXPECT_EQ(b[3], 0x44);
    EXPECT_EQ(LoadBE32(b.data()), 0x11223344u);
    // The buffer holds 11 22 33 44, so taking the first byte as the lowest gives 0x44332211.
    EXPECT_EQ(LoadLE32(b.data()), 0x44332211u);

    StoreLE64(b.data(), 0x0102030405060708ull);
    EXPECT_EQ(b[0], 0x08);
    EXPECT_EQ(LoadLE64(b.data()), 0x0102030405060708ull);
    EXPECT_EQ(LoadBE64(b.data()), 0x0807060504030201ull);

    StoreBE24(b.data(), 0xABCDEF);
    EXPECT_EQ(LoadBE24(b.data()), 0xABCDEFu);
}

TEST(ByteOrder, BothByteOrderFieldPutsLittleEndianFirst) {
    std::array<uint8_t, 8> b{};
    StoreBoth32(b.data(), 0x00000800);
    // 0x800 is stored twice: 00 08 00 00, then 00 00 08 00 with the high byte first.
    EXPECT_EQ(b, (std::array<uint8_t, 8>{0x00, 0x08, 0, 0, 0, 0, 0x08, 0x00}));
    std::array<uint8_t, 4> h{};
    StoreBoth16(h.data(), 1);
    EXPECT_EQ(h, (std::array<uint8_t, 4>{1, 0, 0, 1}));
}
