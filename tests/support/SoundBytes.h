#pragma once
// The bytes of small sound files that the decoder opens, made without a tool: for tests that
// need many files whose content passes for what their names say.

#include <cstdint>
#include <filesystem>
#include <fstream>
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

// A damaged sound file: the header of a stream the decoder reads, then nothing but zeros. A
// decoder that scans the zeros for the next frame would hold all it scanned.
enum class DamagedSound {
    kMp3Frame,    // one silent MPEG-1 Layer III frame
    kFlacHeader,  // "fLaC" and a stream description of a minute of 44.1 kHz stereo
    kMp3Song,     // two seconds of silent MPEG-1 Layer III frames
    kRiffHeader,  // "RIFF", a size of the whole file and "WAVE", then no chunk of a name
};

// Gigabytes, yet no disc space: the zeros are a hole in a sparse file.
inline constexpr uint64_t kDamagedSoundBytes = 4'000'000'000;

inline std::string DamagedSoundHeader(DamagedSound kind) {
    if (kind == DamagedSound::kMp3Frame)
        return Mp3Bytes(417);
    if (kind == DamagedSound::kMp3Song)
        return Mp3Bytes(417 * 77);
    if (kind == DamagedSound::kRiffHeader)
        return std::string("RIFF\xF0\xFF\xFF\xFFWAVE", 12);
    // STREAMINFO: block sizes 4096, frame sizes unknown, then rate (20 bits), channels - 1
    // (3), bits - 1 (5) and total samples (36) in one 64-bit field, then no MD5.
    const uint64_t packed = (uint64_t{44100} << 44) | (uint64_t{1} << 41) |
                            (uint64_t{15} << 36) | uint64_t{44100 * 60};
    std::string info = std::string("\x10\x00\x10\x00", 4) + std::string(6, '\0');
    for (int shift = 56; shift >= 0; shift -= 8)
        info += static_cast<char>((packed >> shift) & 0xFF);
    info += std::string(16, '\0');
    return std::string("fLaC\x80\x00\x00\x22", 8) + info;
}

// Makes `path` a damaged sound file of `kind`, `bytes` long, sparse.
inline void WriteDamagedSound(const std::filesystem::path& path, DamagedSound kind,
                              uint64_t bytes = kDamagedSoundBytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << DamagedSoundHeader(kind);
    std::filesystem::resize_file(path, bytes);
}

}  // namespace testsupport
