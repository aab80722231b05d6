#pragma once
// Overwritable DVD media (DVD+RW, DVD-RAM, DVD-RW in restricted overwrite): the quick format a
// DVD-RW needs before it is written track by track, and the rewrite of the disc's start that
// makes a session appended behind the used blocks the one a reader finds.

#include <cstdint>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

// The answer of quickFormatDVDMinusRW when the drive offers less than the track needs.
inline constexpr int16_t kFormatCapacityTooSmall = -2;

// Formats a DVD-RW for a track of `blocks` blocks: quick (`sequential`) or quick grow. The
// FORMAT UNIT's code, or kFormatCapacityTooSmall with nothing sent.
int16_t quickFormatDVDMinusRW(deviceRef ref, bool sequential, uint32_t blocks);

// Rewrites the start of the disc in `ref` for the plan's first data track, once that track
// is written: the partition map, the ISO 9660 volume descriptors or the UDF anchor. 0 also
// when the disc shows no known file system; -1 without a plan; otherwise the failing step's
// code with its sense.
int16_t updateDVDRWHeader(BPRef handle, deviceRef ref, MMC_SenseData* sense = nullptr);

// The file-system kinds of the first session (the kKind... bits of DiscStart.h); 0 for the
// image-file device or a failed read. `start` (when given) receives the first 64 KB.
uint32_t getDVDFirstSessionFileFormats(deviceRef ref, std::vector<uint8_t>* start = nullptr);

// Reads `count` 2048-byte sectors at `lba` at the drive's highest speed. The write speed goes
// back to `writeSpeedAfter` (in x) afterwards when it is not 0. The last try's code.
int16_t readDVDData(deviceRef ref, uint32_t lba, void* buffer, uint32_t count,
                    uint16_t writeSpeedAfter = 0, MMC_SenseData* sense = nullptr);
