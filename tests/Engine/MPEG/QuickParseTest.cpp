// The quick check over streams built byte by byte: refusals, picture fields and clocks.

#include <gtest/gtest.h>

#include "Engine/MPEG/Clocks.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/Engine/MPEG/SyntheticStream.h"
#include "tests/support/TempDir.h"

using mpegtest::StreamBuilder;

namespace {

std::string ValidStream() {
    StreamBuilder s;
    s.OpeningPack(0.5).VideoPack(1.0).AudioPack(1.5);
    return s.Bytes();
}

struct Refusal {
    const char* name;
    std::string bytes;
    int expected;
};

TEST(QuickParse, RefusesWhatIsNoUsableProgramStream) {
    StreamBuilder noSystemHeader;
    noSystemHeader.Pack(0.5).Video(100, 0.5, mpegtest::SequenceHeader(352, 288, 8, 3));
    noSystemHeader.FillPackTo(mpegtest::kSectorPack).AudioPack(1.0);
    StreamBuilder noSequenceHeader;
    noSequenceHeader.Pack(0.5).SystemHeader().FillPackTo(mpegtest::kSectorPack).AudioPack(1.0);
    const Refusal cases[] = {
        // An MPEG audio frame is refused by its first two bytes, whatever follows.
        {"FF F0 then a program stream", "\xFF\xF0" + ValidStream(), 0},
        {"FF E0 then a program stream", "\xFF\xE0" + ValidStream(), 0},
        // A Layer III frame passes the first test and then finds no pack header.
        {"FF FB audio frame", "\xFF\xFB\x90\x64" + std::string(4000, '\x55'), 0},
        {"FF FB then a program stream", "\xFF\xFB" + ValidStream(), 1},
        {"15 bytes", ValidStream().substr(0, 15), 0},
        {"no system header", noSystemHeader.Bytes(), 0},
        {"no sequence header", noSequenceHeader.Bytes(), 0},
        {"sequence header cut by the file's end",
         noSequenceHeader.Bytes() + mpegtest::SequenceHeader(352, 288, 8, 3).substr(0, 6), 0},
        {"usable", ValidStream(), 1},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mpegtest::OwnedInfo got;
        EXPECT_EQ(mpegtest::QuickParseFile(dir.WriteFile("s.mpg", c.bytes), got), c.expected);
        EXPECT_EQ(got.info.magic, c.expected ? kMU_Magic : 0u);
    }
}

TEST(QuickParse, FilesOfFifteenBytesCannotBeOpened) {
    testsupport::TempDir dir;
    EXPECT_EQ(MU_Init(dir.WriteFile("short", ValidStream().substr(0, 15)).c_str()), nullptr);
    EXPECT_EQ(MU_Init((dir.Path() / "missing").c_str()), nullptr);
    EXPECT_EQ(MU_QuickParse(nullptr, nullptr), 0);
    MU_Term(nullptr);
}

TEST(QuickParse, RefusesFilesOfFourGibibytesOrMore) {
    testsupport::TempDir dir;
    const auto path = dir.WriteFile("big.mpg", ValidStream());
    std::filesystem::resize_file(path, uint64_t{1} << 32);  // sparse: nothing is written
    auto scanner = mpegtest::OpenScanner(path);
    ASSERT_NE(scanner, nullptr);
    MU_MPEG_Info info{};
    EXPECT_EQ(MU_QuickParse(scanner.get(), &info), 0);
    uint8_t buffer[kMU_MaxPackBytes];
    uint32_t length = sizeof buffer;
    int audio = 0;
    EXPECT_EQ(MU_GetNextPack(scanner.get(), 0, buffer, &length, &audio), -1);
}

TEST(QuickParse, ReadsPictureFieldsAndVersion) {
    struct Case {
        int version;
        uint16_t width, height;
        uint8_t aspect, rateCode;
        double rate;
    };
    const Case cases[] = {
        {1, 352, 288, 8, 3, 25.0},    {1, 352, 240, 12, 4, 29.97}, {2, 480, 576, 2, 3, 25.0},
        {2, 720, 480, 3, 1, 23.976},  {2, 480, 480, 2, 8, 60.0},   {2, 704, 576, 2, 9, 0.0},
        {2, 4095, 4095, 15, 15, 0.0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " code " << +c.rateCode);
        StreamBuilder s(c.version);
        s.OpeningPack(0.5, c.width, c.height, c.aspect, c.rateCode).AudioPack(1.0);
        mpegtest::OwnedInfo got;
        ASSERT_EQ(mpegtest::QuickParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 1);
        EXPECT_EQ(got.info.mpegVersion, c.version);
        EXPECT_EQ(got.info.width, c.width);
        EXPECT_EQ(got.info.height, c.height);
        EXPECT_EQ(got.info.aspectRatio, c.aspect);
        EXPECT_DOUBLE_EQ(got.info.frameRate, c.rate);
        EXPECT_EQ(got.info.fileSize, s.Bytes().size());
    }
}

TEST(QuickParse, DurationIsTheLastPackClockTruncated) {
    struct Case {
        int version;
        double lastClock;
        std::string tail;  // bytes after the last whole pack
        double duration;
    };
    StreamBuilder cut;
    cut.Pack(7200.0);  // a header whose clock the file's end cuts off
    const Case cases[] = {
        {1, 3600.9, "", 3600},
        {2, 3600.9, "", 3600},
        {2, 95443.7, "", 95443},  // the largest 33-bit clock
        {2, 10.99, cut.Bytes().substr(0, 8), 10},
        {2, 0.2, "", 0},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "MPEG-" << c.version << " " << c.lastClock);
        StreamBuilder s(c.version);
        s.OpeningPack(0.1).VideoPack(c.lastClock).Raw(c.tail);
        mpegtest::OwnedInfo got;
        ASSERT_EQ(mpegtest::QuickParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 1);
        EXPECT_EQ(got.info.duration, c.duration);
    }
}

TEST(Clocks, DecodeThePtsAndBothPackClockLayouts) {
    const std::string pts = mpegtest::PtsBytes(3600.9);
    EXPECT_DOUBLE_EQ(mpeg::PtsSeconds(reinterpret_cast<const uint8_t*>(pts.data())), 3600.9);
    // MPEG-1 pack clocks share the PTS layout; MPEG-2 ones start with 01; others mean 0.
    const uint8_t mpeg1[5] = {0x21, 0x00, 0x01, 0x00, 0x03};  // 1 tick
    const uint8_t mpeg2[6] = {0x44, 0x00, 0x04, 0x00, 0x0C, 0x01};
    const uint8_t other[5] = {0x81, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_DOUBLE_EQ(mpeg::PackClockSeconds(mpeg1), 1.0 / 90000);
    EXPECT_DOUBLE_EQ(mpeg::PackClockSeconds(mpeg2), 1.0 / 90000);
    EXPECT_EQ(mpeg::PackClockSeconds(other), 0.0);
}

}  // namespace
