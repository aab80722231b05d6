// Menu stills drawn and encoded through the media module, loaded on the first call.

#include "Platform/Media/Loader/MediaModuleLoader.h"

namespace platform::media {

std::unique_ptr<StillCanvas> StillCanvas::Create() {
    const MediaCalls* calls = MediaModule();
    return calls != nullptr ? calls->createCanvas() : nullptr;
}

EncodedStill EncodeStill(const StillPicture& picture, StillStandard standard, int frames,
                         size_t maxBytes) {
    const MediaCalls* calls = MediaModule();
    return calls != nullptr ? calls->encodeStill(picture, standard, frames, maxBytes)
                            : EncodedStill{};
}

}  // namespace platform::media
