#pragma once
// What a copy source holds around its tracks' starts: the INDEX 00 pre-gaps and later index
// points the Q sub-channel of a source drive marks, and whether a few blocks of a drive or an
// own image hold sound.

#include <cstdint>
#include <vector>

#include "Engine/Device/DeviceTypes.h"
#include "Engine/Planning/CopyPlan.h"

class CDImageFile;

// How well a point was found beside blocks whose Q sub-channel does not read: exactly; unsure
// (placed at the earliest block it can begin at); lost (none of its blocks reads).
enum class IndexPlace { Exact, Unsure, Lost };

// The blocks of index 0 the drive's Q sub-channel marks just before track `track`'s start,
// searched back to (not including) `previousStart`: none when there are none, none of them
// reads or the drive gives no Q sub-channel.
struct FoundPreGap {
    uint32_t blocks = 0;  // from the earliest block it can begin at
    IndexPlace how = IndexPlace::Exact;
    uint32_t readable = 0;  // from the first block of it that reads
};
FoundPreGap DrivePreGap(deviceRef source, uint8_t track, uint32_t previousStart, uint32_t start);

// Where index points 2, 3, ... of track `track` begin, in blocks from its `start` (index 1), as
// the drive's Q sub-channel marks them in [`start`, `end`); empty when the track has index 1
// only or the drive gives no Q sub-channel. Points that blocks which do not read leave unsure
// are placed at the earliest block they can begin at, their numbers (2, 3, ...) added to
// *unsure (may be null).
std::vector<uint32_t> DriveLaterIndexes(deviceRef source, uint8_t track, uint32_t start,
                                        uint32_t end, std::vector<uint8_t>* unsure = nullptr);

// `count` blocks from `lba` of the disc in the drive, read as CD audio.
SourceBlocks DriveAudioBlocks(deviceRef source, uint32_t lba, uint32_t count);

// `count` blocks of image track `track` from its block `first` (counted from its start).
SourceBlocks ImageTrackBlocks(CDImageFile& image, uint16_t track, uint32_t first, uint32_t count);
