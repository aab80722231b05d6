#include "Engine/DPMs/VideoCD/MenuStills.h"

#include <cstdio>
#include <cstring>

#include "Platform/Media/Drawing/ResourceFolder.h"

namespace vcd {
namespace {

using platform::media::Colour;
using platform::media::StillCanvas;
using platform::media::TextLine;
using platform::media::Typeface;

constexpr double kHeight = StillCanvas::kHeight;
constexpr double kLineStep = (kHeight - 212) / 6;  // d: half the spacing of two entries
constexpr double kEntryX = 120;
constexpr double kMarkSize = 50;
constexpr double kMarkY = 60;
constexpr Colour kWhite{1, 1, 1};
constexpr Colour kYellow{1, 1, 0};
constexpr Colour kRed{1, 0, 0};

double LineBase(uint32_t line) {
    return (3.0 - line) * 2 * kLineStep + 106;
}

Colour EntryColour(bool current, bool activated) {
    if (!current)
        return kWhite;
    return activated ? kRed : kYellow;
}

void DrawEntry(StillCanvas& canvas, const MenuDisc& disc, uint32_t movie, Colour colour) {
    const double base = LineBase(movie % kEntriesPerPage + 1);
    char number[16];
    std::snprintf(number, sizeof number, "%2u.  ", movie + 1);
    const std::string title = number + std::string(MovieTitle(disc.movies[movie]));
    canvas.DrawText({title, kEntryX, base + kLineStep, Typeface::kSansBold,
                     static_cast<double>(static_cast<int>(kLineStep - 20)), colour});
    const std::string time = EntryTime(disc.movies[movie].duration);
    canvas.DrawText({time, kEntryX, base, Typeface::kSerifBold, kLineStep - 20, colour});
}

void DrawFrame(StillCanvas& canvas, const MenuDisc& disc, uint32_t page) {
    canvas.DrawText({disc.title, 60, kHeight - 90, Typeface::kSansBold, 50, kWhite});
    canvas.DrawText({"Powered by Quillmar", 352, 5, Typeface::kSerifBold, 16, kWhite});
    if (page > 0)
        canvas.DrawText({"<", 60, kMarkY, Typeface::kSerifBold, kMarkSize, kYellow});
    if ((page + 1) * kEntriesPerPage < disc.movies.size())
        canvas.DrawText({">", StillCanvas::kWidth - 60 - kMarkSize, kMarkY, Typeface::kSerifBold,
                         kMarkSize, kYellow});
}

}  // namespace

std::string EntryTime(double seconds) {
    const long whole = seconds > 0 && seconds < 3.6e8 ? static_cast<long>(seconds) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "      %02ld:%02ld", whole / 60, whole % 60);
    return text;
}

std::string_view MovieTitle(const MPEG_TrackInfo& movie) {
    return {movie.title, strnlen(movie.title, sizeof movie.title - 1)};
}

std::string getBGPicturePath() {
    return platform::media::ResourcePath("vcd_bkg", "jpg");
}

std::unique_ptr<StillCanvas> DrawMenuStill(const MenuDisc& disc, uint32_t movie, bool activated) {
    auto canvas = StillCanvas::Create();
    if (!canvas || movie >= disc.movies.size())
        return nullptr;
    // Without the picture the page stays black; the entries remain readable.
    const std::string background = getBGPicturePath();
    if (!background.empty())
        canvas->DrawBackground(background);
    const uint32_t page = movie / kEntriesPerPage;
    const uint32_t first = page * kEntriesPerPage;
    for (uint32_t i = first; i < first + kEntriesPerPage && i < disc.movies.size(); ++i)
        DrawEntry(*canvas, disc, i, EntryColour(i == movie, activated));
    DrawFrame(*canvas, disc, page);
    return canvas;
}

platform::media::EncodedStill EncodeMenuStill(StillCanvas& canvas, DiscKind kind) {
    using namespace platform::media;
    const StillPicture picture{canvas.Pixels(), StillCanvas::kWidth, StillCanvas::kHeight,
                               canvas.Stride()};
    return EncodeStill(
        picture,
        kind == DiscKind::kVideoCD ? StillStandard::kVideoCD : StillStandard::kSuperVideoCD,
        kStillFrames, kMaxItemSectors * kStillPackBytes);
}

}  // namespace vcd
