/*
 * Draws into one in-memory image surface through a cairo context and a pango layout, all three
 * made together and kept for the canvas's life. The background covers the whole surface, so it has
 * to be drawn before the text. Each line of text sets the shared layout's font and content anew,
 * then paints it at a position converted from bottom-up to cairo's top-down coordinates. Readers
 * get the surface's own memory, not a copy, so later drawing shows through the same pointer.
 */
#include "Platform/Media/Drawing/CairoStillCanvas.h"

#include <cstring>
#include <utility>

#include "Platform/Media/Drawing/JpegPicture.h"

namespace platform::media {
namespace {

// fontconfig resolves the families; the first ones are the metric-stable URW fonts.
const char* Family(Typeface face) {
    return face == Typeface::kSerifBold ? "Nimbus Roman, Liberation Serif, serif"
                                        : "Nimbus Sans, Liberation Sans, sans-serif";
}

// Fixed antialiasing and no hinting, so that a page renders the same on every machine.
void FixFontOptions(PangoContext* context) {
    FontOptionsPtr options(cairo_font_options_create());
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    // With metrics hinting off, glyph advances are not rounded to whole pixels, so text widths do
    // not depend on the hinter.
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options.get());
}

}  // namespace

std::unique_ptr<StillCanvas> CairoStillCanvas::Make() {
    SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
    // cairo reports failure through an error object, not a null pointer, so the status has to be
    // asked.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    CairoPtr cairo(cairo_create(surface.get()));
    if (cairo_status(cairo.get()) != CAIRO_STATUS_SUCCESS)
        return nullptr;
    cairo_set_source_rgb(cairo.get(), 0, 0, 0);
    cairo_paint(cairo.get());
    LayoutPtr layout(pango_cairo_create_layout(cairo.get()));
    if (!layout)
        return nullptr;
    FixFontOptions(pango_layout_get_context(layout.get()));
    // The layout caches what it measured with the old font options; without this call it would not
    // notice that its context changed.
    pango_layout_context_changed(layout.get());
    // The constructor is private, which keeps make_unique from reaching it.
    return std::unique_ptr<StillCanvas>(
        new CairoStillCanvas(std::move(surface), std::move(cairo), std::move(layout)));
}

CairoStillCanvas::CairoStillCanvas(SurfacePtr surface, CairoPtr cairo, LayoutPtr layout)
    : surface_(std::move(surface)), cairo_(std::move(cairo)), layout_(std::move(layout)) {}

bool CairoStillCanvas::DrawBackground(const std::string& jpegPath) {
    const auto picture = DecodeJpeg(jpegPath);
    if (!picture)
        return false;
    // The decoded rows are 0xFFRRGGBB words, which is cairo's RGB24 layout.
    const int stride = static_cast<int>(picture->width * 4);
    // The surface borrows the decoded pixels without copying them, so the picture must outlive it;
    // being declared earlier, it does. cairo only reads a source, which is what makes the
    // const_cast acceptable.
    SurfacePtr source(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(picture->pixels.data())),
        CAIRO_FORMAT_RGB24, static_cast<int>(picture->width), static_cast<int>(picture->height),
        stride));
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS)
        return false;
    cairo_t* cr = cairo_.get();
    cairo_save(cr);
    // Each axis has its own factor, so the picture fills the canvas whatever its proportions: 1408
    // x 576 is scaled by 0.5 across and 1 down.
    cairo_scale(cr, double{kWidth} / picture->width, double{kHeight} / picture->height);
    cairo_set_source_surface(cr, source.get(), 0, 0);
    // Filter and extend belong to the pattern that setting the source has just created, so they
    // must come after it.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    // Without padding the filter blends the edges with the transparent outside.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    // Besides the scale, this drops the context's hold on the source pattern, which points into
    // pixels freed on return.
    cairo_restore(cr);
    cairo_surface_flush(surface_.get());
    return true;
}

void CairoStillCanvas::DrawText(const TextLine& line) {
    // The view need not end in a null, so its length is passed; the repaired copy does end in one,
    // hence the -1 below.
    GCharPtr text(g_utf8_make_valid(line.utf8.data(), static_cast<gssize>(line.utf8.size())));
    FontDescriptionPtr font(pango_font_description_from_string(Family(line.face)));
    pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
    // Pango counts in units of 1/PANGO_SCALE (1/1024) pixel: 24 pixels become 24576.
    pango_font_description_set_absolute_size(font.get(), line.pixels * PANGO_SCALE);
    PangoLayout* layout = layout_.get();
    pango_layout_set_font_description(layout, font.get());
    pango_layout_set_text(layout, text.get(), -1);
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    const double ascent = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
    cairo_t* cr = cairo_.get();
    cairo_set_source_rgb(cr, line.colour.red, line.colour.green, line.colour.blue);
    // Pango places a layout by its top edge. With a baseline of 100 and an ascent of 20 the top
    // goes to 576 - 100 - 20 = 456, which puts the baseline at 476, 100 above the bottom.
    cairo_move_to(cr, line.x, kHeight - line.baseline - ascent);
    pango_cairo_show_layout(cr, layout);
    cairo_surface_flush(surface_.get());
}

const uint8_t* CairoStillCanvas::Pixels() {
    cairo_surface_flush(surface_.get());
    return cairo_image_surface_get_data(surface_.get());
}

int CairoStillCanvas::Stride() const {
    return cairo_image_surface_get_stride(surface_.get());
}

uint32_t CairoStillCanvas::PixelAt(int x, int y) {
    uint32_t value = 0;
    // Outside the canvas the answer is 0, which differs from opaque black, 0xFF000000. Here y
    // counts down from the top row, unlike the text baselines.
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight)
        return value;
    std::memcpy(&value, Pixels() + size_t(y) * Stride() + size_t(x) * 4, 4);
    return value;
}

}  // namespace platform::media
