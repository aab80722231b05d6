#pragma once
// What an audio source holds, read from its own chunks (AIFF, AIFF-C, RIFF WAVE): where the
// samples lie, how many channels, at what rate and in which byte order. Only 16-bit integer
// PCM in one or two channels is read straight from the file; every other file (other sample
// sizes, float, compressed, more channels, other containers) goes through the decoder.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

struct AudioSourceFormat {
    enum class Container : uint8_t { kOther, kAiff, kWave };
    Container container = Container::kOther;
    bool direct = false;  // 16-bit PCM in one or two channels, samples located
    uint32_t sampleRate = 0;
    uint16_t channels = 0;
    uint16_t bitsPerSample = 0;
    bool bigEndian = false;   // the samples' byte order in the file
    uint64_t dataOffset = 0;  // first sample byte
    uint64_t dataBytes = 0;   // whole sample frames, never past the end of the file
};

// Reads `count` bytes at `offset` into `out`; answers the bytes read (fewer at the end).
using AudioSourceReader = std::function<size_t(uint64_t offset, uint8_t* out, size_t count)>;

// The format of a source of `fileSize` bytes read through `read`; never fails: a file that
// is none of the three, or is damaged, answers a format that is not direct.
AudioSourceFormat ParseAudioSourceFormat(const AudioSourceReader& read, uint64_t fileSize);
// The same for a file on disk.
AudioSourceFormat ReadAudioSourceFormat(const std::string& path);
