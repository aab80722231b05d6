#pragma once
// The sector fields of IFO files that must agree with where the data really lie. IFO files
// come from the user: every field is checked against the file's length before it is read
// or written.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dvdvideo {

inline constexpr uint32_t kMenuVobField = 0xC0;
inline constexpr uint32_t kTitleVobField = 0xC4;  // the VMG's title search table
inline constexpr uint32_t kMaxTitleSets = 99;
// A set start for a title set the disc does not hold: its titles' entries are left alone.
inline constexpr uint32_t kNoTitleSet = UINT32_MAX;

// The big-endian u32 at `offset`, or nullopt when it does not lie inside `bytes`.
std::optional<uint32_t> ReadField(std::span<const uint8_t> bytes, uint64_t offset);
// Writes `value` at `offset` when it lies inside and differs; true when it changed.
bool PatchField(std::span<uint8_t> bytes, uint64_t offset, uint32_t value);

// The video manager's fields: its menu VOB (when there is one) and each title's set start,
// `setStarts[t - 1]` for title set t, all relative to the IFO's own start. True when changed.
bool PatchVideoManager(std::span<uint8_t> ifo, std::optional<uint32_t> menuVob,
                       std::span<const uint32_t> setStarts);

}  // namespace dvdvideo
