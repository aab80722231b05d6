#pragma once
// Disc addresses as Video CD files write them: BCD minutes, seconds and frames.

#include <cstdint>

namespace vcd {

inline constexpr uint32_t kFramesPerSecond = 75;
inline constexpr uint32_t kAddressOffset = 150;  // the two-second pregap before block 0

// Two BCD digits; values of 99 and more are written 0x99, as players cannot show more.
uint8_t ToBcd(uint32_t value);
// Writes 3 bytes: BCD minutes, seconds, frames of a count of frames.
void StoreBcdMsf(uint8_t* out, uint64_t frames);
// The address of a logical block (block + 150).
inline void StoreBlockAddress(uint8_t* out, uint32_t block) {
    StoreBcdMsf(out, uint64_t{block} + kAddressOffset);
}

}  // namespace vcd
