#pragma once
// A CD track written to a recorder is at least four seconds long: a shorter one gets zero
// blocks after its data, which leaves the file system's own size as it is.

#include <cstdint>

#include "Engine/Burn/BurnHandle.h"

// Raises each track shorter than kShortestCdTrack of a plan for a CD in a recorder or for an
// own image that stands for one (IsOwnImageOfCd); nothing for other media and images. A plan
// whose tracks keep their source's addresses (copies, Video CDs) raises only its last track,
// behind which nothing is placed. 0, or -1002.
int16_t padShortCDTracks(myBP_Pack* pack);

// Puts `blocks` zero blocks of the track's block size behind its data (after any it already
// has), counted in its length and its session's blocks. 0, or -1002.
int16_t appendZeroBlocks(mySession& session, myTrack& track, uint32_t blocks);
