// The still encoder: what ffprobe reads from its streams, the size limit, and refusals.

#include "Platform/Media/Encoding/StillEncoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::media;

constexpr int kWidth = 704;
constexpr int kHeight = 576;
constexpr size_t kItemLimit = 150 * kStillPackBytes;

struct Picture {
    std::vector<uint8_t> bgra;
    StillPicture View() const { return {bgra.data(), kWidth, kHeight, kWidth * 4}; }
};

Picture Gradient() {
    Picture p{std::vector<uint8_t>(size_t{kWidth} * kHeight * 4)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* px = &p.bgra[(static_cast<size_t>(y) * kWidth + x) * 4];
            px[0] = static_cast<uint8_t>(y * 255 / kHeight);
            px[1] = static_cast<uint8_t>(x * 255 / kWidth);
            px[2] = static_cast<uint8_t>((x + y) & 0xFF);
            px[3] = 0xFF;
        }
    return p;
}

// Every pixel random: the hardest picture to hold to a size.
Picture Noise() {
    Picture p{std::vector<uint8_t>(size_t{kWidth} * kHeight * 4)};
    std::mt19937 random(7);
    for (uint8_t& b : p.bgra)
        b = static_cast<uint8_t>(random());
    return p;
}

std::string Probe(const std::filesystem::path& file) {
    const auto probed = isotest::RunTool(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", file.string()});
    EXPECT_EQ(probed.exitCode, 0) << probed.errors;
    return probed.output;
}

struct Case {
    StillStandard standard;
    const char* probed;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.probed;
}

class StillEncoding : public testing::TestWithParam<Case> {};

TEST_P(StillEncoding, MakesAOneSecondStreamOfWholePacks) {
    const Case c = GetParam();
    const EncodedStill still = EncodeStill(Gradient().View(), c.standard, 25, kItemLimit);
    ASSERT_EQ(still.status, StillStatus::kOk);
    EXPECT_EQ(still.stream.size() % kStillPackBytes, 0u);
    EXPECT_LE(still.stream.size(), kItemLimit);
    EXPECT_EQ(still.stream[3], 0xBA);  // a pack header first
    testsupport::TempDir dir;
    const auto file =
        dir.WriteFile("still.mpg", std::string(still.stream.begin(), still.stream.end()));
    // MPEG-2 adds a line of side data after the stream's fields.
    const std::string probed = Probe(file);
    EXPECT_EQ(probed.substr(0, std::strlen(c.probed)), c.probed);
    EXPECT_TRUE(probed[std::strlen(c.probed)] == ',' || probed[std::strlen(c.probed)] == '\n');
}

// Left half yellow, right half red: the colours survive encoding in the right byte order.
TEST_P(StillEncoding, ColoursComeBackFromADecoder) {
    Picture p{std::vector<uint8_t>(size_t{kWidth} * kHeight * 4)};
    for (size_t i = 0; i < size_t{kWidth} * kHeight; ++i) {
        const bool left = i % kWidth < kWidth / 2;
        p.bgra[i * 4 + 0] = 0;                // blue
        p.bgra[i * 4 + 1] = left ? 0xFF : 0;  // green
        p.bgra[i * 4 + 2] = 0xFF;             // red
        p.bgra[i * 4 + 3] = 0xFF;
    }
    const EncodedStill still = EncodeStill(p.View(), GetParam().standard, 25, kItemLimit);
    ASSERT_EQ(still.status, StillStatus::kOk);
    testsupport::TempDir dir;
    const auto file =
        dir.WriteFile("still.mpg", std::string(still.stream.begin(), still.stream.end()));
    const auto raw = dir.Path() / "frame.rgb";
    const auto decoded =
        isotest::RunTool({"ffmpeg", "-v", "error", "-i", file.string(), "-frames:v", "1", "-f",
                          "rawvideo", "-pix_fmt", "rgb24", raw.string()});
    ASSERT_EQ(decoded.exitCode, 0) << decoded.errors;
    const std::string rgb = testsupport::ReadFile(raw);
    ASSERT_EQ(rgb.size(), size_t{kWidth} * kHeight * 3);
    auto at = [&](int x, int y, int c) {
        return static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * kWidth + x) * 3 + c]);
    };
    for (int y : {10, 288, 560}) {
        EXPECT_GT(at(100, y, 0), 230);  // yellow
        EXPECT_GT(at(100, y, 1), 230);
        EXPECT_LT(at(100, y, 2), 40);
        EXPECT_GT(at(600, y, 0), 230);  // red
        EXPECT_LT(at(600, y, 1), 40);
        EXPECT_LT(at(600, y, 2), 40);
    }
}

TEST_P(StillEncoding, SamePictureGivesTheSameBytes) {
    const Case c = GetParam();
    const Picture picture = Gradient();
    EXPECT_EQ(EncodeStill(picture.View(), c.standard, 25, kItemLimit).stream,
              EncodeStill(picture.View(), c.standard, 25, kItemLimit).stream);
}

TEST_P(StillEncoding, IsHeldToTheSizeLimitOrRefused) {
    const Case c = GetParam();
    const Picture noise = Noise();
    const size_t limit = 40 * kStillPackBytes;
    const EncodedStill held = EncodeStill(noise.View(), c.standard, 25, limit);
    ASSERT_EQ(held.status, StillStatus::kOk);
    EXPECT_LE(held.stream.size(), limit);
    const EncodedStill refused = EncodeStill(noise.View(), c.standard, 25, kStillPackBytes);
    EXPECT_EQ(refused.status, StillStatus::kTooLarge);
    EXPECT_TRUE(refused.stream.empty());
}

INSTANTIATE_TEST_SUITE_P(Standards, StillEncoding,
                         testing::Values(Case{StillStandard::kVideoCD, "mpeg1video,704,576,25"},
                                         Case{StillStandard::kSuperVideoCD,
                                              "mpeg2video,704,576,25"}),
                         [](const auto& info) {
                             return info.param.standard == StillStandard::kVideoCD ? "VideoCD"
                                                                                   : "SuperVideoCD";
                         });

TEST(StillEncoding, RefusesMissingOrMalformedPictures) {
    const Picture p = Gradient();
    const StillPicture cases[] = {{nullptr, kWidth, kHeight, kWidth * 4},
                                  {p.bgra.data(), 0, kHeight, kWidth * 4},
                                  {p.bgra.data(), kWidth, -1, kWidth * 4},
                                  {p.bgra.data(), kWidth, kHeight, kWidth}};
    for (const StillPicture& picture : cases)
        EXPECT_EQ(EncodeStill(picture, StillStandard::kVideoCD, 25, kItemLimit).status,
                  StillStatus::kFailed);
    EXPECT_EQ(EncodeStill(p.View(), StillStandard::kVideoCD, 0, kItemLimit).status,
              StillStatus::kFailed);
}

}  // namespace
