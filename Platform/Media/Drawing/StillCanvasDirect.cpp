// The canvas made in this process (programs that link the drawing library itself).

#include "Platform/Media/Drawing/CairoStillCanvas.h"

namespace platform::media {

std::unique_ptr<StillCanvas> StillCanvas::Create() {
    return CairoStillCanvas::Make();
}

}  // namespace platform::media
