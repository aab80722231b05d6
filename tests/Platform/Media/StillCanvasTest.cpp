// The still canvas: background pictures (good, corrupt, missing), and text placed by its
// baseline from the bottom edge at an absolute pixel size.

#include "Platform/Media/Drawing/StillCanvas.h"

#include <gtest/gtest.h>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

using platform::media::Colour;
using platform::media::StillCanvas;
using platform::media::Typeface;

// Checks the still canvas by reading its pixels back. Backgrounds are small JPEGs made by ffmpeg
// and compared by colour at a few points, while text is drawn in yellow and found by scanning for
// yellow rows. Pixels are 32-bit values with alpha in the top byte, then red, green and blue. Each
// canvas starts black, so whatever was drawn stands out.
constexpr Colour kYellow{1, 1, 0};

uint32_t Red(uint32_t p) {
    return (p >> 16) & 0xFF;
}
uint32_t Green(uint32_t p) {
    return (p >> 8) & 0xFF;
}
uint32_t Blue(uint32_t p) {
    return p & 0xFF;
}

// Pure yellow is FF FF 00. The limits let nearly solid pixels through but reject half-covered
// glyph edges on black, which come out near 128.
bool IsYellow(uint32_t p) {
    return Red(p) > 200 && Green(p) > 200 && Blue(p) < 60;
}

// Rows (cairo's, from the top) that hold a yellow pixel, as [first, last]; {-1, -1} when none.
std::pair<int, int> YellowRows(StillCanvas& canvas) {
    std::pair<int, int> rows{-1, -1};
    for (int y = 0; y < StillCanvas::kHeight; ++y)
        for (int x = 0; x < StillCanvas::kWidth; ++x)
            if (IsYellow(canvas.PixelAt(x, y))) {
                // Rows are scanned from the top, so the first hit fixes the start, and each later
                // row with a hit moves the end down.
                if (rows.first < 0)
                    rows.first = y;
                rows.second = y;
                break;
            }
    return rows;
}

std::filesystem::path MakeJpeg(const testsupport::TempDir& dir, const char* colour) {
    const auto path = dir.Path() / "background.jpg";
    // The file name is fixed and -y overwrites it, so one directory holds one background at a
    // time.
    const auto made = isotest::RunTool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                        std::string("color=c=") + colour + ":s=64x48", "-frames:v",
                                        "1", path.string()});
    EXPECT_EQ(made.exitCode, 0) << made.errors;
    return path;
}

TEST(StillCanvas, StartsOpaqueBlack) {
    auto canvas = StillCanvas::Create();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->Stride(), 704 * 4);
    EXPECT_EQ(canvas->PixelAt(0, 0), 0xFF000000u);
    EXPECT_EQ(canvas->PixelAt(703, 575), 0xFF000000u);
}

TEST(StillCanvas, BackgroundIsScaledOverTheWholePicture) {
    testsupport::TempDir dir;
    auto canvas = StillCanvas::Create();
    ASSERT_TRUE(canvas->DrawBackground(MakeJpeg(dir, "0x3366CC").string()));
    // The source is only 64x48, so both far corners and the centre match only if it was stretched
    // over all 704x576 pixels. The tolerance of 6 allows for JPEG colour loss.
    for (auto [x, y] : {std::pair{0, 0}, {352, 288}, {703, 575}}) {
        const uint32_t p = canvas->PixelAt(x, y);
        EXPECT_NEAR(Red(p), 0x33, 6) << x << "," << y;
        EXPECT_NEAR(Green(p), 0x66, 6);
        EXPECT_NEAR(Blue(p), 0xCC, 6);
    }
}

TEST(StillCanvas, UnreadableBackgroundsLeaveThePictureBlack) {
    testsupport::TempDir dir;
    const std::string good = testsupport::ReadFile(MakeJpeg(dir, "white"));
    // An empty file, plain text, a JPEG cut to a third, and a JPEG start marker followed by
    // filler. The cut picture is white, so a partial drawing that reached the centre would show
    // against the black.
    const std::string cases[] = {"", "not a picture at all", good.substr(0, good.size() / 3),
                                 "\xFF\xD8\xFF\xE0" + std::string(400, '\xFF')};
    for (const std::string& bytes : cases) {
        auto canvas = StillCanvas::Create();
        EXPECT_FALSE(canvas->DrawBackground(dir.WriteFile("bad.jpg", bytes).string()));
        EXPECT_EQ(canvas->PixelAt(352, 288), 0xFF000000u);
    }
    auto canvas = StillCanvas::Create();
    EXPECT_FALSE(canvas->DrawBackground((dir.Path() / "missing.jpg").string()));
}

TEST(StillCanvas, TextSitsOnItsBaselineCountedFromTheBottom) {
    auto canvas = StillCanvas::Create();
    // Baseline 100 pixels above the bottom edge: cairo row 476. "H" has no descender.
    canvas->DrawText({"H", 50, 100, Typeface::kSerifBold, 50, kYellow});
    const auto [top, bottom] = YellowRows(*canvas);
    // The baseline is at 576 - 100 = 476, and the range leaves two rows for antialiasing.
    EXPECT_GE(bottom, 474);
    EXPECT_LE(bottom, 476);
    // An absolute 50-pixel size gives a cap height near 0.66 em; 96-dpi scaling would add 4/3.
    EXPECT_GE(bottom - top + 1, 30);
    EXPECT_LE(bottom - top + 1, 38);
}

TEST(StillCanvas, InvalidUtf8AndMissingGlyphsStillDraw) {
    // In the first text, C3 opens a two-byte sequence that 28 cannot complete. The second is valid
    // UTF-8 in scripts the typeface may lack.
    const char* texts[] = {"\xC3\x28 broken", "\xE6\x97\xA5\xE6\x9C\xAC \xD0\x96", ""};
    for (const char* text : texts) {
        auto canvas = StillCanvas::Create();
        canvas->DrawText({text, 60, 300, Typeface::kSansBold, 40, kYellow});
        // The empty string leaves no pixels to look for; drawing it only has to return.
        if (*text) {
            EXPECT_NE(YellowRows(*canvas).first, -1) << text;
        }
    }
}

}  // namespace
