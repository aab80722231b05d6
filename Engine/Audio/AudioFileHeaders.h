#pragma once
// The headers of the WAV and AIFF files the program writes: 44,100 Hz, 16-bit, two channels,
// for a file of `fileLength` bytes, header included.

#include <cstdint>

struct WaveHeader {
    static constexpr uint32_t kBytes = 44;
    uint8_t bytes[kBytes];
};

struct AiffHeader {
    static constexpr uint32_t kBytes = 54;
    uint8_t bytes[kBytes];
};

// Little-endian RIFF "WAVE" with one PCM "fmt " chunk and the "data" chunk.
void FillWaveHeader(WaveHeader* out, uint32_t fileLength);
// Big-endian "FORM" "AIFF" with "COMM" and "SSND" chunks.
void FillAiffHeader(AiffHeader* out, uint32_t fileLength);
