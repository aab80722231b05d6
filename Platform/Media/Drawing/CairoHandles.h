/*
 * Ties each C object to a stateless deleter, so that a unique_ptr gives it up once when it goes
 * out of scope. For surfaces, contexts and layouts the deleter drops one reference: the object
 * lives on while another holder, such as a context drawing on a surface, keeps its own. Font
 * options, descriptions and strings are freed outright. A null pointer reaches no deleter.
 */
#pragma once
// cairo, pango and GLib objects owned through their own release functions.

#include <cairo.h>
#include <glib-object.h>
#include <pango/pangocairo.h>

#include <memory>

namespace platform::media {

struct SurfaceFreer {
    void operator()(cairo_surface_t* p) const { cairo_surface_destroy(p); }
};
struct CairoFreer {
    void operator()(cairo_t* p) const { cairo_destroy(p); }
};
struct FontOptionsFreer {
    void operator()(cairo_font_options_t* p) const { cairo_font_options_destroy(p); }
};
struct FontDescriptionFreer {
    void operator()(PangoFontDescription* p) const { pango_font_description_free(p); }
};
struct GObjectFreer {
    void operator()(gpointer p) const { g_object_unref(p); }
};
struct GFreer {
    void operator()(gpointer p) const { g_free(p); }
};

using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceFreer>;
using CairoPtr = std::unique_ptr<cairo_t, CairoFreer>;
using FontOptionsPtr = std::unique_ptr<cairo_font_options_t, FontOptionsFreer>;
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFreer>;
using LayoutPtr = std::unique_ptr<PangoLayout, GObjectFreer>;
using GCharPtr = std::unique_ptr<gchar, GFreer>;

}  // namespace platform::media
