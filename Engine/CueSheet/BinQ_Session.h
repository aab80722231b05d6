#pragma once
// The description of a bin/cue image: one session of tracks, with where each lies on the disc
// and in the data file. One malloc'ed block: the head, then `trackCount` entries.

#include <cstdint>

struct BinQ_Track {
    uint16_t mode;        // 0 audio, 1 Mode 1, 2 Mode 2
    uint16_t blockSize;   // bytes per block in the data file: 2352 or 2048
    uint32_t startBlock;  // INDEX 01 on the disc, from 0
    uint32_t length;      // blocks
    uint64_t byteOffset;  // of the INDEX 01 data in the data file
};

struct BinQ_Session {
    uint16_t trackCount;
    uint16_t audioTracks;
    uint16_t mode1Tracks;
    uint16_t mode2Tracks;
    uint32_t totalBlocks;  // of the whole session on the disc
    BinQ_Track tracks[];
};
