// The quick check over streams built byte by byte: refusals, picture fields and clocks.

#include <gtest/gtest.h>

#include "Engine/MPEG/Clocks.h"
#include "Engine/MPEG/StartCodes.h"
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
        // A stream begins with its pack header: whatever comes before it is another file.
        {"FF FB then a program stream", "\xFF\xFB" + ValidStream(), 0},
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

// Four bytes that a container stores as a length, read as a start code.
std::string Length(uint8_t code) {
    return std::string("\0\0\1", 3) + static_cast<char>(code);
}

// An MP4 whose first box, or a length prefix of a picture in its data, reads as a start code,
// with a whole program stream's bytes after it; a Matroska file holding the same.
std::string Mp4(const std::string& ftypSize, const std::string& mdat) {
    std::string ftyp = ftypSize + "ftypisom" + std::string("\0\0\2\0isomiso2avc1mp41", 20);
    if (ftypSize != std::string("\0\0\0\x1C", 4))
        ftyp.resize(static_cast<uint8_t>(ftypSize[3]) + 256, '\xAA');  // 435 to 443 bytes
    const uint32_t boxSize = static_cast<uint32_t>(mdat.size() + 8);
    std::string box = {static_cast<char>(boxSize >> 24), static_cast<char>(boxSize >> 16),
                       static_cast<char>(boxSize >> 8), static_cast<char>(boxSize)};
    return ftyp + box + "mdat" + mdat;
}

std::string Matroska(const std::string& body) {
    return std::string("\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\xF7\x81\x01", 13) +
           std::string("\x42\x82\x88matroska\x18\x53\x80\x67\x01\0\0\0\0\0\x10\0", 24) +
           body;
}

TEST(QuickParse, RefusesFilesWhoseLengthsReadAsStartCodes) {
    const std::string normalFtyp("\0\0\0\x1C", 4);
    const std::string stream = ValidStream();
    // The H.264 pictures' length prefixes of 442, 443 and 435 bytes.
    std::string pictures;
    for (uint8_t code : {mpeg::kPackHeader, mpeg::kSystemHeader, mpeg::kSequenceHeader})
        pictures += Length(code) + std::string(0x100 + code, '\x55');
    const Refusal cases[] = {
        {"MP4, a pack header in the data", Mp4(normalFtyp, stream), 0},
        {"MP4, every start code as a picture length", Mp4(normalFtyp, pictures + stream), 0},
        {"MP4, its first box 442 bytes", Mp4(Length(mpeg::kPackHeader), stream), 0},
        {"MP4, its first box 443 bytes", Mp4(Length(mpeg::kSystemHeader), stream), 0},
        {"MP4, its first box 435 bytes", Mp4(Length(mpeg::kSequenceHeader), stream), 0},
        {"Matroska, a pack header in a block", Matroska(stream), 0},
        {"Matroska, every start code as a length", Matroska(pictures + stream), 0},
        // A stream may be stuffed with zero bytes before its first pack.
        {"zero bytes, then a program stream", std::string(600, '\0') + stream, 1},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mpegtest::OwnedInfo got;
        EXPECT_EQ(mpegtest::QuickParseFile(dir.WriteFile("s.mpg", c.bytes), got), c.expected);
        // A refused file leaves nothing in the record that could pass for a movie.
        if (c.expected == 0)
            EXPECT_EQ(got.info.mpegVersion, 0);
    }
}

TEST(QuickParse, RefusesAPictureOfNoSize) {
    testsupport::TempDir dir;
    for (const auto& [width, height] : {std::pair{0, 1}, std::pair{352, 0}, std::pair{0, 0}}) {
        SCOPED_TRACE(testing::Message() << width << "x" << height);
        StreamBuilder s(1);
        s.OpeningPack(0.5, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
        mpegtest::OwnedInfo got;
        EXPECT_EQ(mpegtest::QuickParseFile(dir.WriteFile("s.mpg", s.Bytes()), got), 0);
        EXPECT_EQ(got.info.mpegVersion, 0);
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
