#pragma once
// A full TOC (READ TOC format 2, MSF) made from what the cdrom driver's ioctls tell: the track
// entries, the lead-out and where the last session starts.

#include <cstdint>
#include <vector>

namespace platform::drive {

struct TocTrackEntry {
    uint8_t number = 0;   // 1-99
    uint8_t control = 0;  // Q control nibble (bit 2: data track)
    uint32_t lba = 0;     // start, without the 150-block offset
};

struct TocFacts {
    std::vector<TocTrackEntry> tracks;  // in track order
    uint32_t leadOutLba = 0;
    uint32_t lastSessionLba = 0;  // first track of the last session; 0 for a single session
    uint8_t discType = 0;         // 00h CD-DA/CD-ROM, 10h CD-I, 20h CD-ROM XA
};

// Blocks from a first session's lead-out start to the next session's first track.
inline constexpr uint32_t kFirstSessionGap = 6750 + 4500 + 150;

// Sessions: the tracks from lastSessionLba on form the last, the tracks before it the first;
// the first session's lead-out lies kFirstSessionGap blocks before the last session. Empty
// without tracks, or when an address lies at or beyond 256:00:00, which MSF cannot express.
std::vector<uint8_t> FullTocFromFacts(const TocFacts& facts);

}  // namespace platform::drive
