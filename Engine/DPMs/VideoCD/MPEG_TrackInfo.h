#pragma once
// One movie as the planning describes it to the Video CD data track.

#include <cstdint>

struct MPEG_TrackInfo {
    uint32_t startSector;  // the AV track's first block (track 1 starts at 0)
    uint32_t sectorCount;  // 30 + packs + 45
    uint8_t palFlag;       // 1 for a 352 x 288 stream
    double duration;       // seconds
    char title[64];        // at most 63 characters, zero-terminated
    uint8_t* iFrameIndex;  // the scanner's I-frame index, null for MPEG-1 (borrowed)
    double firstPictureTime;  // the scanner's: when the pictures are shown, in the index's
    double pictureSeconds;    // times; 0 seconds when unknown
};
