#pragma once
// The first 64 KB of an overwritable DVD (sectors 0 to 31): which file systems the first
// session holds, and the patches that make it describe a session appended behind it. The
// bytes come from the disc; every patch stays inside the buffer.

#include <cstddef>
#include <cstdint>

namespace engine::rewritable {

inline constexpr size_t kSectorBytes = 2048;
inline constexpr uint32_t kDiscStartSectors = 32;
inline constexpr size_t kDiscStartBytes = kDiscStartSectors * kSectorBytes;
inline constexpr uint32_t kUdfAnchorSector = 256;

// File-system kinds of the first session.
inline constexpr uint32_t kKindHfs = 0x1;
inline constexpr uint32_t kKindAppleMap = 0x2;  // partition map or HFS+
inline constexpr uint32_t kKindUdf = 0x10;
inline constexpr uint32_t kKindIsoOnly = 0x100;

// The kind bits of a disc start of kDiscStartBytes; 0 when none is found.
uint32_t FirstSessionKinds(const uint8_t* start);

// Adds an entry for a session of `blocks` 2048-byte blocks at `startLBA` to the partition
// map: device size and every entry's map size raised; the new entry copies the last one and
// covers the session's HFS partition. A full map (35 entries) gets its counts alone. False,
// with nothing changed, when there is no map (a bare HFS or HFS+ volume would be overwritten).
bool ExtendPartitionMap(uint8_t* start, uint32_t startLBA, uint32_t blocks);

// Replaces sectors 16 to 24 one for one with the new session's descriptors (`bytes` of them
// from its sector 16), up to the first that is no volume descriptor. The count replaced.
uint32_t ReplaceVolumeDescriptors(uint8_t* start, const uint8_t* descriptors, size_t bytes);

// Makes a session's anchor volume descriptor pointer the one of sector 256: tag location
// 256 and the tag checksum again.
void MakeDiscAnchor(uint8_t* anchor);

}  // namespace engine::rewritable
