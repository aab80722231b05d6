#pragma once
// The driver descriptor and the two-entry Apple partition map in front of an HFS or HFS+
// volume that starts at byte 0x4800 of the image.

#include <cstdint>

namespace applevolume {

inline constexpr uint32_t kVolumeOffset = 0x4800;
inline constexpr uint32_t kPartitionMapBytes = 1536;

// Writes the first 1536 bytes of an image of `imageSectors` 2048-byte sectors.
// `deviceId` is 0 for HFS, 1 for HFS+.
void WritePartitionMap(uint8_t* image, uint32_t imageSectors, uint16_t deviceId);

}  // namespace applevolume
