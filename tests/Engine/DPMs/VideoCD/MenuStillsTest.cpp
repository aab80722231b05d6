// The menu pages: which entries, marks and colours each still shows, the time line, and a
// picture of one still written for a person to look at.

#include "Engine/DPMs/VideoCD/MenuStills.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"

namespace {

using platform::media::StillCanvas;
using vcdtest::Movie;

// Judges drawn menu pages by counting coloured pixels in fixed boxes, so no reference picture is
// needed. HueOf sorts a pixel into a few hues, Count adds them up over a box, and small helpers
// know the boxes of the entries and of the page marks. The same helpers work on a still in memory
// and on a PNG read back from disk. Further tests cover the text of the time line and the title.
enum Hue { kOther, kWhite, kYellow, kRed };

Hue HueOf(uint32_t p) {
    // The top byte, alpha, is ignored. The limits are strict, so the blended pixels at the edges
    // of letters count as kOther: 0xFFFF00 is yellow, while 0xFFFF80 is neither yellow nor white.
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r > 230 && g > 230 && b > 230)
        return kWhite;
    if (r > 230 && g > 230 && b < 40)
        return kYellow;
    if (r > 230 && g < 40 && b < 40)
        return kRed;
    return kOther;
}

// Pixels of kOther are not counted.
struct Counts {
    int white = 0, yellow = 0, red = 0;
};

// Pixels of each hue in a box given in page coordinates (y upward from the bottom), of a
// still or of a picture read back (anything with PixelAt).
template <typename Picture>
Counts Count(Picture& canvas, int x0, int x1, double yLow, double yHigh) {
    Counts c;
    // Rows run downward while the box is given upward, so the upper edge gives the first row. For
    // 55 to 100 these are rows 476 to 521, both included, whereas column x1 is left out.
    for (int y = 576 - static_cast<int>(yHigh); y <= 576 - static_cast<int>(yLow); ++y)
        for (int x = x0; x < x1; ++x)
            switch (HueOf(canvas.PixelAt(x, y))) {
                case kWhite:
                    ++c.white;
                    break;
                case kYellow:
                    ++c.yellow;
                    break;
                case kRed:
                    ++c.red;
                    break;
                case kOther:
                    break;
            }
    return c;
}

// The box of entry line 1..3: from below its time line to above its title.
template <typename Picture>
Counts Entry(Picture& canvas, int line) {
    const double d = (576.0 - 212) / 6;
    const double base = (3 - line) * 2 * d + 106;
    return Count(canvas, 100, 704, base - 12, base + d + 45);
}

template <typename Picture>
Counts PreviousMark(Picture& canvas) {
    // This box ends at column 100, where the entry boxes begin.
    return Count(canvas, 55, 100, 55, 100);
}
template <typename Picture>
Counts NextMark(Picture& canvas) {
    return Count(canvas, 590, 640, 55, 100);
}

// A PNG file read back with cairo's own reader, its pixels as the still gives them.
class PngPicture {
  public:
    // Cairo returns a surface object even when the file cannot be read and records the failure in
    // its status. Readable must therefore be asked before any pixel is fetched.
    explicit PngPicture(const std::filesystem::path& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~PngPicture() { cairo_surface_destroy(surface_); }
    // The destructor releases the surface, so a copy would release it twice.
    PngPicture(const PngPicture&) = delete;
    PngPicture& operator=(const PngPicture&) = delete;

    bool Readable() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int Width() const { return cairo_image_surface_get_width(surface_); }
    int Height() const { return cairo_image_surface_get_height(surface_); }
    uint32_t PixelAt(int x, int y) const {
        uint32_t value = 0;
        // Rows are a stride apart, which may be more than width * 4.
        const uint8_t* row = cairo_image_surface_get_data(surface_) +
                             size_t(y) * size_t(cairo_image_surface_get_stride(surface_));
        // Cairo keeps a pixel as a 32-bit number in the machine's byte order, so copying four
        // bytes gives the layout HueOf expects.
        std::memcpy(&value, row + size_t(x) * 4, 4);
        return value;
    }

  private:
    cairo_surface_t* surface_;
};

class MenuPages : public testing::Test {
  protected:
    void SetUp() override { vcdtest::UseSourceResources(); }
    // Declared before disc_, because members are initialised in this order and disc_ is built from
    // the movies. Four of them are one more than a page holds.
    const MPEG_TrackInfo movies_[4] = {Movie(0, 100, 61, "Opening"), Movie(0, 100, 125, "Second"),
                                       Movie(0, 100, 3725.9, "Third"), Movie(0, 100, 9, "Last")};
    vcd::MenuDisc disc_{"HOLIDAYS", movies_, vcd::DiscKind::kVideoCD};
};

TEST_F(MenuPages, CurrentEntryIsYellowOrRedAndTheOthersWhite) {
    auto normal = vcd::DrawMenuStill(disc_, 1, false);
    auto activated = vcd::DrawMenuStill(disc_, 1, true);
    ASSERT_TRUE(normal && activated);
    for (int line : {1, 3}) {
        for (StillCanvas* still : {normal.get(), activated.get()}) {
            const Counts c = Entry(*still, line);
            EXPECT_GT(c.white, 200) << line;
            EXPECT_EQ(c.yellow + c.red, 0) << line;
        }
    }
    const Counts n = Entry(*normal, 2), a = Entry(*activated, 2);
    EXPECT_GT(n.yellow, 200);
    // No white may remain, so the title and the time line both change colour with the entry.
    EXPECT_EQ(n.red + n.white, 0);
    EXPECT_GT(a.red, 200);
    EXPECT_EQ(a.yellow + a.white, 0);
}

TEST_F(MenuPages, FourMoviesMakeTwoPagesWithTheirMarks) {
    for (uint32_t movie = 0; movie < 3; ++movie) {
        auto still = vcd::DrawMenuStill(disc_, movie, false);
        EXPECT_EQ(PreviousMark(*still).yellow, 0) << movie;
        EXPECT_GT(NextMark(*still).yellow, 100) << movie;
        for (int line : {1, 2, 3}) {
            const Counts c = Entry(*still, line);
            // One of the three lines is the current one and yellow, so the sum holds for it and
            // for the white ones alike.
            EXPECT_GT(c.white + c.yellow, 200) << movie << " " << line;
        }
    }
    auto last = vcd::DrawMenuStill(disc_, 3, false);
    EXPECT_GT(PreviousMark(*last).yellow, 100);
    EXPECT_EQ(NextMark(*last).yellow, 0);
    EXPECT_GT(Entry(*last, 1).yellow, 200);
    for (int line : {2, 3}) {
        const Counts c = Entry(*last, line);
        EXPECT_EQ(c.white + c.yellow + c.red, 0) << line;
    }
}

TEST(MenuText, TimeLineShowsWholeMinutesAndSeconds) {
    // Fractions are cut off and minutes are not turned into hours: 3725.9 becomes 3725, which is
    // 62 * 60 + 5. Minutes may take three digits, and a negative duration shows as zero.
    const std::pair<double, const char*> cases[] = {{3725.9, "      62:05"},
                                                    {0, "      00:00"},
                                                    {59.99, "      00:59"},
                                                    {6000, "      100:00"},
                                                    {-4, "      00:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(vcd::EntryTime(seconds), text) << seconds;
}

TEST(MenuText, TitleNeverReadsPastItsField) {
    MPEG_TrackInfo movie{};
    std::memset(movie.title, 'x', sizeof movie.title);  // no terminator
    // With no terminator in the field, the length has to come from a limit and not from a search
    // for the end.
    EXPECT_EQ(vcd::MovieTitle(movie).size(), 63u);
}

// Writes movie 3's normal still (page 1, third entry current, "62:05") and movie 4's
// activated still (page 2, one red entry, "<") to the build tree's test-output folder, to be
// looked at.
TEST_F(MenuPages, WritesPicturesOfStills) {
    // The environment variable takes precedence over the folder fixed at build time.
    const char* binary = std::getenv("QM_BINARY_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(binary ? binary : QM_DEFAULT_BINARY_DIR) / "test-output";
    std::filesystem::create_directories(folder);
    const struct {
        uint32_t movie;
        bool activated;
        const char* name;
        int currentLine;  // the entry in yellow (red when activated); the others white or empty
        int entries;      // lines on the page
        bool previousMark, nextMark;
    } stills[] = {
        {2, false, "menu-still-movie3.png", 3, 3, false, true},
        {3, true, "menu-still-movie4-activated.png", 1, 1, true, false},
    };
    for (const auto& c : stills) {
        auto still = vcd::DrawMenuStill(disc_, c.movie, c.activated);
        ASSERT_TRUE(still);
        const auto path = folder / c.name;
        // The surface uses the still's own pixels without a copy, so the still must outlive it.
        // The cast is needed because cairo takes a pointer to non-const data, although writing the
        // PNG only reads it.
        cairo_surface_t* png = cairo_image_surface_create_for_data(
            const_cast<uint8_t*>(still->Pixels()), CAIRO_FORMAT_ARGB32, StillCanvas::kWidth,
            StillCanvas::kHeight, still->Stride());
        EXPECT_EQ(cairo_surface_write_to_png(png, path.c_str()), CAIRO_STATUS_SUCCESS);
        cairo_surface_destroy(png);

        const PngPicture picture(path);
        ASSERT_TRUE(picture.Readable()) << c.name;
        ASSERT_EQ(picture.Width(), StillCanvas::kWidth) << c.name;
        ASSERT_EQ(picture.Height(), StillCanvas::kHeight) << c.name;
        int differing = 0;
        // Compares a grid of every seventh row and fifth column instead of each pixel.
        for (int y = 0; y < StillCanvas::kHeight; y += 7)
            for (int x = 0; x < StillCanvas::kWidth; x += 5)
                differing += picture.PixelAt(x, y) != still->PixelAt(x, y);
        EXPECT_EQ(differing, 0) << c.name << ": the file holds the still's pixels";
        for (int line = 1; line <= 3; ++line) {
            const Counts e = Entry(picture, line);
            if (line == c.currentLine) {
                EXPECT_GT(c.activated ? e.red : e.yellow, 200) << c.name << " " << line;
                EXPECT_EQ(e.white, 0) << c.name << " " << line;
            } else if (line <= c.entries) {
                EXPECT_GT(e.white, 200) << c.name << " " << line;
                EXPECT_EQ(e.yellow + e.red, 0) << c.name << " " << line;
            } else {
                EXPECT_EQ(e.white + e.yellow + e.red, 0) << c.name << " " << line;
            }
        }
        // The marks are expected in yellow on the activated still too; only the entry turns red.
        // Comparing the two truth values checks presence and absence in one line.
        EXPECT_EQ(PreviousMark(picture).yellow > 100, c.previousMark) << c.name;
        EXPECT_EQ(NextMark(picture).yellow > 100, c.nextMark) << c.name;
    }
}

}  // namespace
