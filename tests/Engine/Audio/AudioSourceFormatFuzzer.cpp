// Audio sources come from anywhere: whatever the bytes, the chunk readers end, and what they
// call direct lies inside the file in whole sample frames.

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Engine/Audio/AudioSourceFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const AudioSourceFormat f = ParseAudioSourceFormat(
        [data, size](uint64_t offset, uint8_t* out, size_t count) {
            if (offset >= size)
                return size_t{0};
            const size_t n = count < size - offset ? count : static_cast<size_t>(size - offset);
            std::memcpy(out, data + offset, n);
            return n;
        },
        size);
    if (f.direct) {
        const uint64_t frame = uint64_t{f.channels} * 2;
        if (f.dataOffset > size || f.dataBytes > size - f.dataOffset || f.dataBytes % frame != 0 ||
            (f.channels != 1 && f.channels != 2) || f.bitsPerSample != 16 || f.sampleRate == 0)
            std::abort();
    }
    return 0;
}
