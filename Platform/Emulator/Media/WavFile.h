#pragma once
// Where the PCM of a WAV file lies, for audio tracks read in place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Emulator/Media/ImageFile.h"

namespace platform::emulator {

struct WavData {
    uint64_t offset = 0;  // first byte of the data chunk
    uint64_t bytes = 0;   // bytes of PCM (cut to what the file holds)
};

// Reads `length` bytes at `offset`, zeros past the end; false on an I/O error.
using ReadAtFunction = std::function<bool(uint64_t offset, void* buffer, size_t length)>;

// Checks that the bytes are a WAV file of 16-bit stereo PCM at 44.1 kHz (the CD-DA format) and
// finds its data chunk. False with `why` otherwise.
bool FindCdAudioData(uint64_t size, const ReadAtFunction& readAt, WavData* data, std::string* why);
// The same for an image file; `error` names the file.
bool FindCdAudioData(const ImageFile& file, WavData* data, std::string* error);

}  // namespace platform::emulator
