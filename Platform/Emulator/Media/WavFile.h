#pragma once
// Where the PCM of a WAV file lies, for audio tracks read in place.

#include <cstdint>
#include <string>

#include "Platform/Emulator/Media/ImageFile.h"

namespace platform::emulator {

struct WavData {
    uint64_t offset = 0;  // first byte of the data chunk
    uint64_t bytes = 0;   // bytes of PCM (cut to what the file holds)
};

// Checks that the file is 16-bit stereo PCM at 44.1 kHz (the CD-DA format) and finds its data
// chunk. False with `error` otherwise.
bool FindCdAudioData(const ImageFile& file, WavData* data, std::string* error);

}  // namespace platform::emulator
