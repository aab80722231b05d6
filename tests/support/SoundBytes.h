#pragma once
// The bytes of small sound files that the decoder opens, made without a tool: for tests that
// need many files whose content passes for what their names say.

#include <cstdint>
#include <string>

namespace testsupport {

// Silent MPEG-1 Layer III frames at 128 kbit/s and 44.1 kHz (417 bytes a frame, zero side
// information), `bytes` long, the last frame cut.
inline std::string Mp3Bytes(size_t bytes) {
    std::string frame(417, '\0');
    frame.replace(0, 4, "\xFF\xFB\x90\x00", 4);
    std::string data;
    while (data.size() < bytes)
        data += frame;
    data.resize(bytes);
    return data;
}

// A RIFF WAVE file of `frames` silent 16-bit stereo frames at 44.1 kHz.
inline std::string WavBytes(uint32_t frames) {
    const auto le = [](uint32_t value, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((value >> (8 * i)) & 0xFF);
        return out;
    };
    const uint32_t dataBytes = frames * 4;
    return "RIFF" + le(36 + dataBytes, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(2, 2) +
           le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(dataBytes, 4) +
           std::string(dataBytes, '\0');
}

}  // namespace testsupport
