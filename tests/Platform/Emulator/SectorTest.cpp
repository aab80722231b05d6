// Whole CD sectors as READ CD returns them, checked with an independent decoder: sync,
// header address, EDC, and zero syndromes of the P and Q parity; the Q sub-channel.

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "EmulatorTestSupport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/CdSector.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using emulatortest::Send;
using emulatortest::SenseOf;

// GF(2^8) with x^8 + x^4 + x^3 + x^2 + 1, by shift and add.
uint8_t GfMul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1D : 0));
        b >>= 1;
    }
    return product;
}

// Syndromes S0 = sum c_k, S1 = sum c_k alpha^(n-1-k) of one codeword.
bool ZeroSyndromes(const std::vector<uint8_t>& word) {
    uint8_t s0 = 0, s1 = 0;
    for (uint8_t c : word) {
        s0 ^= c;
        s1 = static_cast<uint8_t>(GfMul(s1, 2) ^ c);
    }
    return s0 == 0 && s1 == 0;
}

// The P words are the 86 byte columns of the 2064 bytes from the header on plus their two
// parity rows; the Q words are the 52 diagonals of those 2236 bytes plus two parity bytes.
bool ParityHolds(const uint8_t* sector) {
    const uint8_t* area = sector + 12;
    for (size_t column = 0; column < 86; ++column) {
        std::vector<uint8_t> word;
        for (size_t row = 0; row < 26; ++row)
            word.push_back(area[column + 86 * row]);
        if (!ZeroSyndromes(word))
            return false;
    }
    for (size_t diagonal = 0; diagonal < 52; ++diagonal) {
        std::vector<uint8_t> word;
        size_t index = (diagonal / 2) * 86 + diagonal % 2;
        for (size_t k = 0; k < 43; ++k) {
            word.push_back(area[index]);
            index = (index + 88) % 2236;
        }
        word.push_back(area[2236 + diagonal]);
        word.push_back(area[2236 + 52 + diagonal]);
        if (!ZeroSyndromes(word))
            return false;
    }
    return true;
}

uint32_t BitwiseEdc(const uint8_t* data, size_t length) {
    uint32_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xD8018001u : 0);
    }
    return crc;
}

uint8_t Bcd(uint32_t v) {
    return static_cast<uint8_t>((v / 10) << 4 | (v % 10));
}

TEST(CdSectors, Mode1SectorsCarrySyncHeaderEdcAndParity) {
    testsupport::TempDir dir;
    std::string data(2048 * 5, '\0');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 31 + 7);
    const auto image = dir.WriteFile("data.iso", data);
    emulatortest::TestDrive drive;
    std::string error;
    drive.Load(MakePressedMedium(image.string(), PressedKind::CdRom, &error));
    auto& channel = drive.channel;

    auto a = Send(*channel, {0xBE, 0x08, 0, 0, 0, 0, 0, 0, 5, 0xF8, 0, 0}, 5 * 2352);
    ASSERT_TRUE(a.Good());
    ASSERT_EQ(a.data.size(), 5u * 2352);
    const std::array<uint8_t, 12> sync{0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    for (uint32_t lba = 0; lba < 5; ++lba) {
        const uint8_t* s = &a.data[lba * 2352];
        EXPECT_EQ(std::memcmp(s, sync.data(), 12), 0);
        const uint32_t t = lba + 150;
        EXPECT_EQ(s[12], Bcd(t / 4500));
        EXPECT_EQ(s[13], Bcd(t / 75 % 60));
        EXPECT_EQ(s[14], Bcd(t % 75));
        EXPECT_EQ(s[15], 1);
        EXPECT_EQ(std::memcmp(s + 16, data.data() + lba * 2048, 2048), 0);
        const uint32_t edc = s[2064] | s[2065] << 8 | s[2066] << 16 | uint32_t{s[2067]} << 24;
        EXPECT_EQ(edc, BitwiseEdc(s, 2064));
        EXPECT_TRUE(ParityHolds(s)) << lba;
    }
}

TEST(CdSectors, Mode2Form1ParityIgnoresTheHeader) {
    std::array<uint8_t, 2352> s{};
    cd::WriteSyncAndHeader(s.data(), 1234, 2);
    for (size_t i = 24; i < 2072; ++i)
        s[i] = static_cast<uint8_t>(i);
    cd::CompleteMode2Xa(s.data());
    EXPECT_FALSE(cd::IsForm2(s.data()));
    const uint32_t edc = s[2072] | s[2073] << 8 | s[2074] << 16 | uint32_t{s[2075]} << 24;
    EXPECT_EQ(edc, BitwiseEdc(s.data() + 16, 2056));
    std::array<uint8_t, 2352> zeroHeader = s;
    std::memset(zeroHeader.data() + 12, 0, 4);
    EXPECT_TRUE(ParityHolds(zeroHeader.data()));
}

TEST(CdSectors, FieldSelectionsAndSubchannel) {
    testsupport::TempDir dir;
    const auto image = dir.WriteFile("data.iso", std::string(2048 * 3, 'd'));
    emulatortest::TestDrive drive;
    std::string error;
    drive.Load(MakePressedMedium(image.string(), PressedKind::CdRom, &error));
    auto& channel = drive.channel;
    struct Case {
        uint8_t fields;
        uint8_t subchannel;
        size_t bytes;  // per block; 0: refused
    };
    const Case cases[] = {
        {0x10, 0, 2048}, {0x18, 0, 2336}, {0x20, 0, 4},    {0x30, 0, 2052}, {0x38, 0, 2340},
        {0x78, 0, 2340}, {0xA0, 0, 16},   {0xB0, 0, 2064}, {0xF8, 0, 2352}, {0xF8, 2, 2368},
        {0xF8, 1, 2448}, {0xFA, 0, 2646}, {0xFC, 0, 2648}, {0x00, 0, 0},    {0x90, 0, 0},
        {0x28, 0, 0},    {0xC0, 0, 0},    {0xFE, 0, 0},    {0x10, 3, 0},    {0x10, 5, 0},
    };
    for (const auto& c : cases) {
        auto a = Send(*channel, {0xBE, 0, 0, 0, 0, 1, 0, 0, 1, c.fields, c.subchannel, 0}, 4096);
        if (c.bytes == 0 && c.fields != 0) {
            EXPECT_EQ(a.Sense(), SenseOf(5, 0x24, 0)) << int{c.fields} << "/" << int{c.subchannel};
            continue;
        }
        ASSERT_TRUE(a.Good()) << int{c.fields};
        EXPECT_EQ(a.data.size(), c.bytes) << int{c.fields} << "/" << int{c.subchannel};
    }
    // Formatted Q of block 1: track 1, index 1, relative 00:00:01, absolute 00:02:01, CRC.
    auto q = Send(*channel, {0xBE, 0, 0, 0, 0, 1, 0, 0, 1, 0x00, 2, 0}, 16);
    ASSERT_TRUE(q.Good());
    ASSERT_EQ(q.data.size(), 16u);
    EXPECT_EQ(q.data[0], 0x41);
    EXPECT_EQ(q.data[1], 0x01);
    EXPECT_EQ(q.data[2], 0x01);
    EXPECT_EQ(q.data[5], 0x01);
    EXPECT_EQ(q.data[7], 0x00);
    EXPECT_EQ(q.data[8], 0x02);
    EXPECT_EQ(q.data[9], 0x01);
    uint16_t crc = 0;
    for (size_t i = 0; i < 10; ++i) {
        crc ^= static_cast<uint16_t>(q.data[i] << 8);
        for (int k = 0; k < 8; ++k)
            crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    EXPECT_EQ(q.data[10] << 8 | q.data[11], static_cast<uint16_t>(~crc));
}

TEST(CdSectors, UnreadableBlocksFailWithTheirAddress) {
    testsupport::TempDir dir;
    const auto image = dir.WriteFile("data.iso", std::string(2048 * 16, 'u'));
    emulatortest::TestDrive drive;
    std::string error;
    drive.Load(MakePressedMedium(image.string(), PressedKind::CdRom, &error));
    auto& channel = drive.channel;
    drive.recorder->AddUnreadableBlocks(5, 2);

    auto read = Send(*channel, {0x28, 0, 0, 0, 0, 2, 0, 0, 8, 0}, 8 * 2048);
    EXPECT_EQ(read.result.kind, drive::ResultKind::CheckCondition);
    EXPECT_EQ(read.Sense(), SenseOf(3, 0x11, 0));
    EXPECT_EQ(read.result.transferred, 3u * 2048);  // blocks 2 to 4 came before the bad one
    auto sense = Send(*channel, {0x28, 0, 0, 0, 0, 7, 0, 0, 2, 0}, 2 * 2048);
    EXPECT_TRUE(sense.Good());
    auto cd = Send(*channel, {0xBE, 0, 0, 0, 0, 4, 0, 0, 2, 0x10, 0, 0}, 2 * 2048);
    EXPECT_EQ(cd.Sense(), SenseOf(3, 0x11, 0));
    EXPECT_EQ(cd.result.transferred, 2048u);
    // A host buffer smaller than the blocks asked for takes what fits; nothing more is read.
    auto partial = Send(*channel, {0xA8, 0, 0, 0, 0, 8, 0, 0, 0, 8, 0, 0}, 4096);
    EXPECT_TRUE(partial.Good());
    EXPECT_EQ(partial.result.transferred, 4096u);
    // A transfer larger than the drive takes is refused before anything moves.
    auto huge = Send(*channel, {0x28, 0, 0, 0, 0, 0, 0, 0, 16, 0}, 16 * 2048 + 64 * 1024);
    EXPECT_EQ(huge.result.kind, drive::ResultKind::TransportError);
}

}  // namespace
}  // namespace platform::emulator
