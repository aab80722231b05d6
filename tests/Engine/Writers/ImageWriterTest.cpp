#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/DiscImage/CDImageFile.h"
#include "Engine/Writers/CDWriterEx.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<uint8_t> Pattern(size_t bytes, uint8_t seed) {
    std::vector<uint8_t> out(bytes);
    for (size_t i = 0; i < bytes; ++i)
        out[i] = static_cast<uint8_t>(i * 31 + seed);
    return out;
}

class ImageWriterTest : public ::testing::Test {
  protected:
    myBurnEng_Pack* Open(uint16_t kind, bool trackAtOnce = true, bool finalize = true) {
        uint16_t speed = 0;
        myBurnEng_Pack* h =
            CDWriterEx_CreateCD(kImageFileDeviceRef, path.c_str(), kind, 0, 8, trackAtOnce, 6, 0,
                                finalize, 0, nullptr, nullptr, &speed, 0, 0);
        EXPECT_EQ(speed, 8);
        return h;
    }

    testsupport::TempDir dir;
    std::filesystem::path path = dir.Path() / "out.img";
    std::atomic<bool> forceQuit{false};
};

uint16_t BlockSizeOf(uint8_t mode) {
    switch (mode) {
        case 0:
            return 2352;
        case 9:
            return 2336;
        case 12:
        case 13:
            return 2332;
        default:
            return 2048;
    }
}

TEST_F(ImageWriterTest, OwnImageReadsBackWithTheMappedRecords) {
    const struct {
        uint8_t format, mode;
        uint16_t sessionFormat, modeCode;
    } sessions[] = {
        {0x00, 0, 0, 0},  {0x00, 8, 1, 1}, {0x20, 10, 2, 3},
        {0x20, 12, 2, 4}, {0x10, 9, 3, 5}, {0x20, 13, 2, 5},
    };
    const std::string raw = qrztest::RawCDText(4);  // one lead-in block
    const std::vector<uint8_t> cdText(raw.begin(), raw.end());
    myBurnEng_Pack* h = Open(1);
    ASSERT_NE(h, nullptr);
    uint8_t number = 1;
    uint32_t start = 0;
    for (const auto& s : sessions) {
        const bool first = number == 1;
        // The disc's catalogue number comes with the first session; a later one without it
        // leaves it, one of another length is left out.
        const char* mcn = first ? "0123456789012" : number == 2 ? "012345678901" : nullptr;
        ASSERT_EQ(CDWriterEx_CreateSession(h, s.format, s.mode, 0, 1, 0, 0, 0, 0, mcn, nullptr,
                                           nullptr, start, 0, nullptr, 0,
                                           first ? cdText.data() : nullptr, first ? 96u : 0u, 1),
                  0);
        const char isrc[15] = "USQRZ123456789";
        const uint16_t size = BlockSizeOf(s.mode);
        ASSERT_EQ(CDWriterEx_CreateTrack(h, number, s.mode, size, 1, 0, 0, 0, 150, nullptr, isrc,
                                         nullptr, start + 150),
                  0);
        const auto data = Pattern(size_t{3} * size, number);
        ASSERT_EQ(CDWriterEx_WriteCD(h, data.data(), 3, size, &forceQuit), 0);
        EXPECT_EQ(CDWriterEx_CloseTrack(h), 0);
        EXPECT_EQ(CDWriterEx_CloseSession(h), 0);
        ++number;
        start += 1000;
    }
    ASSERT_EQ(CDWriterEx_CloseCD(h, 0), 0);

    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), 0);
    uint16_t sessionCount = 0, trackCount = 0;
    image.CDImageInfo(&sessionCount, &trackCount);
    ASSERT_EQ(sessionCount, 6);
    ASSERT_EQ(trackCount, 6);
    const auto& catalogue = image.QRZHeader()->catalogueNumber;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(catalogue), sizeof catalogue),
              std::string("0123456789012", 14));
    for (uint16_t i = 0; i < 6; ++i) {
        QRZSESSION session;
        ASSERT_EQ(image.GetSessionInfo(i + 1, &session), 0);
        EXPECT_EQ(session.sessionFormat, sessions[i].sessionFormat) << "session " << i + 1;
        EXPECT_EQ(session.reserved8, 1);
        EXPECT_EQ(session.finalize, 1);
        EXPECT_EQ(session.discAtOnce, 0);
        EXPECT_EQ(session.startAddress, i * 1000u);
        QRZTRACK track;
        ASSERT_EQ(image.GetTrackInfo(i + 1, &track), 0);
        EXPECT_EQ(track.modeCode, sessions[i].modeCode) << "track " << i + 1;
        EXPECT_EQ(track.blockSize, BlockSizeOf(sessions[i].mode));
        EXPECT_EQ(track.preGap, 150);
        EXPECT_EQ(track.startAddress, i * 1000u + 150);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(track.textCode), 14), "USQRZ123456789");
        unsigned long blockSize = 0;
        ASSERT_EQ(image.OpenTrack(i + 1, &blockSize), 3u);
        std::vector<uint8_t> back(3 * blockSize);
        ASSERT_EQ(image.ReadData(back.data(), 3), 3u);
        EXPECT_EQ(back, Pattern(back.size(), static_cast<uint8_t>(i + 1)));
    }
    void* text = nullptr;
    unsigned long textSize = 0;
    image.GetCDTextRawData(&text, &textSize);
    ASSERT_EQ(textSize, 96u);
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(text), static_cast<uint8_t*>(text) + 96),
              cdText);
    std::free(text);
}

TEST_F(ImageWriterTest, PlainIsoHoldsOnlyTheTracksData) {
    myBurnEng_Pack* h = Open(2);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(CDWriterEx_CreateSession(h, 0, 8, 0, 1, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0,
                                       nullptr, 0, nullptr, 0, 1),
              0);
    ASSERT_EQ(CDWriterEx_CreateTrack(h, 1, 8, 2048, 1, 0, 0, 0, 0, nullptr, nullptr, nullptr, 0),
              0);
    const auto first = Pattern(20 * 2048, 1), second = Pattern(7 * 2048, 9);
    ASSERT_EQ(CDWriterEx_WriteCD(h, first.data(), 20, 2048, &forceQuit), 0);
    ASSERT_EQ(CDWriterEx_WriteCD(h, second.data(), 7, 2048, &forceQuit), 0);
    EXPECT_EQ(h->nextWriteAddr, 27);
    ASSERT_EQ(CDWriterEx_CloseCD(h, 0), 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
    std::vector<uint8_t> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(file, expected);
}

TEST_F(ImageWriterTest, ImageNeedsAPath) {
    EXPECT_EQ(CDWriterEx_CreateCD(kImageFileDeviceRef, nullptr, 1, 0, 8, 1, 1, 0, 0, 0, nullptr,
                                  nullptr, nullptr, 0, 0),
              nullptr);
    EXPECT_EQ(CDWriterEx_CreateCD(kImageFileDeviceRef, (dir.Path() / "no/such/dir.img").c_str(), 1,
                                  0, 8, 1, 1, 0, 0, 0, nullptr, nullptr, nullptr, 0, 0),
              nullptr);
}

}  // namespace
