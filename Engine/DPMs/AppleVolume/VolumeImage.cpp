/*
 * Serves a request that may span the header, data and tail areas by filling each in turn. Position
 * and the count placed advance together, so each area starts where the last one stopped.
 */
#include "Engine/DPMs/AppleVolume/VolumeImage.h"

#include <algorithm>
#include <cstring>

namespace applevolume {

uint32_t FillVolumeImage(const VolumeImage& image, uint64_t position, uint8_t* out, uint32_t bytes,
                         const std::function<uint32_t(uint8_t*, uint32_t)>& data) {
    const uint64_t headerEnd = image.header->size();
    uint32_t placed = 0;
    auto upTo = [&](uint64_t end) {
        return uint32_t(std::min<uint64_t>(end > position ? end - position : 0, bytes - placed));
    };
    if (const uint32_t n = upTo(headerEnd)) {
        std::memcpy(out, image.header->data() + position, n);
        placed += n;
        position += n;
    }
    if (const uint32_t n = upTo(image.dataEnd)) {
        const uint32_t got = data(out + placed, n);
        // A short delivery is padded with zeros, so later bytes keep their place in the image.
        std::memset(out + placed + got, 0, n - got);
        placed += n;
        position += n;
    }
    if (const uint32_t n = upTo(image.imageBytes)) {
        std::memset(out + placed, 0, n);
        const uint64_t alt = image.imageBytes - kAlternateFromEnd;
        // Only the overlap with the request is copied: for a 10240-byte image read from 8192,
        // bytes 9216 to 9727 land 1024 into the buffer.
        const uint64_t from = std::max(position, alt);
        const uint64_t to = std::min(position + n, alt + kVolumeHeaderBytes);
        if (from < to)
            std::memcpy(out + placed + (from - position), image.alternate + (from - alt),
                        to - from);
        placed += n;
    }
    return placed;
}

}  // namespace applevolume
