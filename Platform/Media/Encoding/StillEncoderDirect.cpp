// Encoding in this process (programs that link the encoding library itself).

#include "Platform/Media/Encoding/StillEncoder.h"

namespace platform::media {

EncodedStill EncodeStill(const StillPicture& picture, StillStandard standard, int frames,
                         size_t maxBytes) {
    return EncodeStillPicture(picture, standard, frames, maxBytes);
}

}  // namespace platform::media
