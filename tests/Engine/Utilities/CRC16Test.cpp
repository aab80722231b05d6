#include "Engine/Utilities/CRC16.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Base/ByteOrder.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace {

const std::string kDigits = "123456789";

// CRC-16/GSM of the bytes as Python's binascii computes it (the XMODEM CRC, inverted).
uint16_t IndependentGsm(const std::vector<uint8_t>& bytes) {
    std::string hex;
    char pair[3];
    for (uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        hex += pair;
    }
    const auto r = isotest::RunTool(
        {"python3", "-c",
         "import binascii,sys; print(binascii.crc_hqx(bytes.fromhex(sys.argv[1]), 0) ^ 0xFFFF)",
         hex});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return static_cast<uint16_t>(std::stoul(r.output));
}

// Bytes 16-17 of a CD-Text pack: the complement of the unswapped CRC, high byte first.
std::vector<uint8_t> StampedPack(std::vector<uint8_t> pack) {
    const uint16_t swapped = ComputeCRC(pack.data(), 16);
    const auto crc = static_cast<uint16_t>((swapped >> 8) | (swapped << 8));
    pack.resize(18);
    byteorder::StoreBE16(pack.data() + 16, static_cast<uint16_t>(~crc));
    return pack;
}

TEST(CRC16, NineDigitsGiveTheSwappedXmodemValue) {
    EXPECT_EQ(InitCRC(), 0);
    EXPECT_EQ(ComputeCRC(kDigits.data(), kDigits.size()), 0xC331);
    EXPECT_EQ(ComputeCRC(kDigits.data(), 0), 0);
    DeinitCRC();
    EXPECT_EQ(ComputeCRC(kDigits.data(), kDigits.size()), 0xC331);  // nothing freed
}

TEST(CRC16, MadeTableStepsLikeTheBuiltInOne) {
    const auto table = MakeCrcTbl(kCrcPolynomial, CrcHware);
    ASSERT_TRUE(table);
    uint16_t accumulator = 0;
    for (char c : kDigits)
        CrcUpdate(static_cast<uint8_t>(c), &accumulator, table.get());
    EXPECT_EQ(accumulator, 0x31C3);
}

TEST(CRC16, PackCrcIsGsmAsAnIndependentCheckComputesIt) {
    std::vector<std::vector<uint8_t>> packs = {
        {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0, 0, 0, 0},
        {0x80, 0x00, 0x00, 0x00, 'Q', 'u', 'i', 'l', 'l', 'm', 'a', 'r', ' ', 'D', 'i', 's'},
        {0x8F, 0x00, 0x2A, 0x00, 0x01, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x00},
        std::vector<uint8_t>(16, 0xFF),
    };
    for (const auto& pack : packs) {
        const auto stamped = StampedPack(pack);
        EXPECT_EQ(byteorder::LoadBE16(stamped.data() + 16), IndependentGsm(pack));
    }
    const std::vector<uint8_t> digits(kDigits.begin(), kDigits.end());
    EXPECT_EQ(IndependentGsm(digits), 0xCE3C);
}

TEST(CRC16, TwoThreadsComputingAtOnceAgree) {
    const std::string other(4096, '\x5C');
    const uint16_t expectedOther = ComputeCRC(other.data(), other.size());
    auto run = [](const std::string& data, uint16_t expected, int* mismatches) {
        for (int i = 0; i < 2000; ++i) {
            InitCRC();
            if (ComputeCRC(data.data(), data.size()) != expected)
                ++*mismatches;
            DeinitCRC();
        }
    };
    int mismatchesA = 0;
    int mismatchesB = 0;
    std::thread a(run, std::cref(kDigits), uint16_t{0xC331}, &mismatchesA);
    std::thread b(run, std::cref(other), expectedOther, &mismatchesB);
    a.join();
    b.join();
    EXPECT_EQ(mismatchesA, 0);
    EXPECT_EQ(mismatchesB, 0);
}

}  // namespace
