#pragma once
// Where each structure of the Video CD data track lies (blocks from the track start).

#include <cstdint>

namespace vcd {

inline constexpr uint32_t kDescriptorSector = 16;
inline constexpr uint32_t kInfoSector = 150;
inline constexpr uint32_t kEntriesSector = 151;
inline constexpr uint32_t kLotSector = 152;
inline constexpr uint32_t kPsdSector = 184;
inline constexpr uint32_t kFirstItemSector = 225;
inline constexpr uint32_t kItemSpacing = 150;
inline constexpr uint32_t kSearchSectors = 49;
inline constexpr uint32_t kAvLeadIn = 30;   // empty sectors before an AV track's packs
inline constexpr uint32_t kAvLeadOut = 45;  // and after them

// Blocks of the whole track.
uint32_t DataTrackSectors(uint16_t movies, bool menus, bool videoCD);
// First block of segment item k (from 0).
inline uint32_t ItemSector(uint32_t k) {
    return kFirstItemSector + kItemSpacing * k;
}
// First block of SEARCH.DAT; TRACKS.SVD follows its 49 blocks.
inline uint32_t SearchSector(uint16_t movies, bool menus) {
    return menus ? 300 * uint32_t{movies} + 225 : 152;
}

}  // namespace vcd
