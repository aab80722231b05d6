// Feeds arbitrary bytes to the WAV header reader.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "Platform/Emulator/Media/WavFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::emulator::WavData found;
    std::string why;
    const auto readAt = [data, size](uint64_t offset, void* buffer, size_t length) {
        std::memset(buffer, 0, length);
        if (offset < size)
            std::memcpy(buffer, data + offset, std::min<uint64_t>(length, size - offset));
        return true;
    };
    if (platform::emulator::FindCdAudioData(size, readAt, &found, &why)) {
        if (found.offset > size || found.bytes > size - found.offset)
            __builtin_trap();
    }
    return 0;
}
