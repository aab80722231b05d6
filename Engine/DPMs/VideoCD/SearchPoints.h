#pragma once
// Where a player starts a movie at each half second of it: the pack of the last I picture
// shown at or before that time, from the movie's first picture to the end of its last.

#include <cstdint>
#include <vector>

#include "Engine/DPMs/VideoCD/MPEG_TrackInfo.h"

namespace vcd {

inline constexpr double kSearchStepSeconds = 0.5;

// Pack numbers (among the movie's good packs), one per step and at most `room`; none without an
// I-frame index.
std::vector<uint32_t> SearchPoints(const MPEG_TrackInfo& movie, uint32_t room);

}  // namespace vcd
