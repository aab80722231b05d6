#pragma once
// A 704 x 576 ARGB32 picture for a menu still: a background picture and lines of text placed
// by their baseline, with y growing upward from the bottom edge as the page geometry is given.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform::media {

struct Colour {
    double red;
    double green;
    double blue;
};

enum class Typeface : uint8_t {
    kSansBold,   // titles: any characters, missing glyphs from fontconfig fallback
    kSerifBold,  // times, page marks, credit
};

struct TextLine {
    std::string_view utf8;  // invalid sequences are drawn as replacement characters
    double x;
    double baseline;  // from the bottom edge, upward
    Typeface face;
    double pixels;  // absolute size: no dpi scaling
    Colour colour;
};

class StillCanvas {
  public:
    static constexpr int kWidth = 704;
    static constexpr int kHeight = 576;

    // Null when the surface cannot be made (or the media module cannot be loaded). A fresh
    // canvas is opaque black.
    static std::unique_ptr<StillCanvas> Create();
    virtual ~StillCanvas() = default;

    // Scales a JPEG over the whole picture; false (the picture unchanged) when it cannot be read.
    virtual bool DrawBackground(const std::string& jpegPath) = 0;
    virtual void DrawText(const TextLine& line) = 0;

    // Rows of kWidth pixels, 32 bits each in host order (0xAARRGGBB), Stride() bytes apart.
    virtual const uint8_t* Pixels() = 0;
    virtual int Stride() const = 0;
    virtual uint32_t PixelAt(int x, int y) = 0;
};

}  // namespace platform::media
