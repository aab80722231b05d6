#pragma once
// The menu still's canvas drawn with cairo and pango (in the media module; see StillCanvas).

#include <memory>
#include <string>

#include "Platform/Media/Drawing/CairoHandles.h"
#include "Platform/Media/Drawing/StillCanvas.h"

namespace platform::media {

class CairoStillCanvas final : public StillCanvas {
  public:
    static std::unique_ptr<StillCanvas> Make();

    bool DrawBackground(const std::string& jpegPath) override;
    void DrawText(const TextLine& line) override;
    const uint8_t* Pixels() override;
    int Stride() const override;
    uint32_t PixelAt(int x, int y) override;

  private:
    CairoStillCanvas(SurfacePtr surface, CairoPtr cairo, LayoutPtr layout);

    SurfacePtr surface_;
    CairoPtr cairo_;
    LayoutPtr layout_;
};

}  // namespace platform::media
