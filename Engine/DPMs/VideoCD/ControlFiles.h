#pragma once
// The control files a player reads from the data track: disc information, entry table,
// list-ID offset table, play sequence descriptor, and for a Super Video CD the scan table and
// the track table. Each is written into zeroed memory of its file size.

#include <cstdint>
#include <span>
#include <vector>

#include "Engine/DPMs/VideoCD/MPEG_TrackInfo.h"

namespace vcd {

enum class DiscKind : uint8_t { kVideoCD, kSuperVideoCD };

struct DiscPlan {
    DiscKind kind;
    bool menus;
    std::span<const MPEG_TrackInfo> movies;
};

inline constexpr uint32_t kSectorData = 2048;
inline constexpr uint32_t kLotBytes = 32 * kSectorData;
inline constexpr uint32_t kSearchBytes = 49 * kSectorData;
inline constexpr uint32_t kSearchHeader = 13;
inline constexpr uint32_t kSearchEntryBytes = 3;
inline constexpr uint32_t kMaxSearchEntries = (kSearchBytes - kSearchHeader) / kSearchEntryBytes;

// One sector each.
void WriteInfo(uint8_t* out, const DiscPlan& plan, uint32_t psdBytes);
void WriteEntries(uint8_t* out, const DiscPlan& plan);
void WriteTracks(uint8_t* out, const DiscPlan& plan);
// kLotBytes.
void WriteLot(uint8_t* out);
// kSearchBytes: each movie's sectors at every half second of it, in order (SearchPoints); the
// first `avLeadIn` sectors of each AV track hold no pack. Returns the entries written: at most
// kMaxSearchEntries, the rest would overrun the file.
uint32_t WriteSearch(uint8_t* out, const DiscPlan& plan, uint32_t avLeadIn);
// A menu page per movie, its activated page, and a play list of the movies from it on.
std::vector<uint8_t> BuildPsd(uint16_t movies);

}  // namespace vcd
