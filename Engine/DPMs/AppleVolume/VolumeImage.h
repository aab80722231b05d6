#pragma once
// How a Mac volume image is streamed: the header area held in memory, the data area read
// from the files, then a tail of zeros holding a copy of the volume header 1024 bytes before
// the image ends.

#include <cstdint>
#include <functional>
#include <vector>

namespace applevolume {

struct VolumeImage {
    const std::vector<uint8_t>* header = nullptr;  // the header area; data follow it
    uint64_t dataEnd = 0;                          // image byte where the tail starts
    uint64_t imageBytes = 0;
    const uint8_t* alternate = nullptr;  // the 512 bytes copied at imageBytes - 1024
};

inline constexpr uint32_t kAlternateFromEnd = 1024;
inline constexpr uint32_t kVolumeHeaderBytes = 512;

// Places up to `bytes` bytes of the image from `position`; `data` fills the data area and
// returns what it placed. Returns the bytes placed.
uint32_t FillVolumeImage(const VolumeImage& image, uint64_t position, uint8_t* out, uint32_t bytes,
                         const std::function<uint32_t(uint8_t*, uint32_t)>& data);

}  // namespace applevolume
