#pragma once
// How much of a rewritable DVD its file systems use, judged from the structures at its start
// (partition map, HFS, HFS+, ISO 9660, UDF). The bytes come from the disc: every field is
// bounds-checked and sizes are computed in 64 bits.

#include <cstddef>
#include <cstdint>
#include <functional>

namespace engine::device {

// Reads `length` bytes at byte `offset` of the medium; false when they cannot all be read.
using MediumReader = std::function<bool(uint64_t offset, size_t length, uint8_t* out)>;

// Reads `count` whole 2048-byte blocks from `lba`; false when they cannot all be read.
using BlockReader = std::function<bool(uint32_t lba, uint32_t count, uint8_t* out)>;

// A byte reader over whole-block reads.
MediumReader ReaderOverBlocks(BlockReader readBlocks);

// 2048-byte blocks in use; 0 when nothing is recognised or the reads fail.
uint32_t UsedBlocksOnMedium(const MediumReader& read);

// File systems the scan recognised.
inline constexpr uint32_t kFoundAppleVolume = 0x100;  // partition map, HFS or HFS+
inline constexpr uint32_t kFoundUdf = 0x10;
inline constexpr uint32_t kFoundIsoOnly = 0x1;  // ISO 9660 without UDF

// As above; *found (when given) gets the kFound... bits, but only when the start of the
// medium could be read.
uint32_t UsedBlocksOnMedium(const MediumReader& read, uint32_t* found);

}  // namespace engine::device
