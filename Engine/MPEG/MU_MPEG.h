#pragma once
// MPEG program-stream scanner: checks that a file is a usable program stream, measures its
// picture and length, counts and indexes its packs, and hands out one pack at a time. The
// file is outside input; nothing here trusts a length or a clock it reads.

#include <cstdint>

inline constexpr uint32_t kMU_Magic = 0x4D504778;   // "MPGx"
inline constexpr uint32_t kMU_MaxPackBytes = 2324;  // one Mode 2 Form 2 sector's payload

struct MU_MPEG_Info {
    uint32_t magic;  // kMU_Magic after a successful quick check, else 0
    uint16_t mpegVersion;
    uint8_t aspectRatio;  // aspect ratio code of the sequence header
    double frameRate;
    uint16_t width;
    uint16_t height;
    uint32_t fileSize;
    double duration;  // last pack's clock, whole seconds
    uint32_t audioPacks;
    uint32_t videoPacks;    // every good pack without audio
    uint32_t badPacks;      // 1 when the walk stopped at an oversized pack
    uint32_t unknownPacks;  // also counted in videoPacks when good
    uint8_t* iFrameIndex;   // MPEG-2 only, malloc'd; owned by whoever holds the record
    // Full walk of MPEG-2 only, else 0: the presentation time of the first picture shown and
    // the seconds from it to the end of the last, in which the I-frame index's times lie.
    double firstPictureTime;
    double pictureSeconds;
};

struct MU_Handle;
using MURef = MU_Handle*;

// Setting *cancel non-zero stops the full walk.
using MU_ProgressProc = void (*)(MURef ref, uint32_t fileSize, uint32_t position, void* userData,
                                 int* cancel);

MURef MU_Init(const char* path);
void MU_Term(MURef ref);
// 1 for a usable program stream, 0 otherwise; clears the record first, so a record that
// already holds an index must have it freed before it is parsed again.
int MU_QuickParse(MURef ref, MU_MPEG_Info* info);
// Quick check, then a walk over every pack; a cancelled walk answers 1 with the counts 0.
int MU_FullParse(MURef ref, MU_MPEG_Info* info, MU_ProgressProc proc, void* userData);
// The next good pack at or after position, or -1. *length is the buffer size in (at least
// kMU_MaxPackBytes) and the bytes copied out.
int64_t MU_GetNextPack(MURef ref, uint32_t position, void* buffer, uint32_t* length, int* isAudio);
