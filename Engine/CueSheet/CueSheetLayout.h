#pragma once
// Reading a cue sheet's text into the tracks of its single data file. No file is touched
// here, so the parser of outside text can be exercised on its own.

#include <cstdint>
#include <string_view>
#include <vector>

#include "Engine/CueSheet/BinQ_Session.h"

namespace engine::cuesheet {

inline constexpr unsigned kMaxTracks = 99;

struct CueLayout {
    std::vector<BinQ_Track> tracks;
    uint16_t audioTracks = 0;
    uint16_t mode1Tracks = 0;
    uint16_t mode2Tracks = 0;
    uint32_t totalBlocks = 0;
};

// One INDEX, PREGAP or POSTGAP entry from its keyword on: the index number (0 for gaps), or -1
// for a malformed entry. *blocks gets the time in blocks when given.
int ReadTimeEntry(const char* text, unsigned long* blocks);

// 0 with `out` filled (no tracks is a success with none), or -1390 for a sheet that cannot be
// used with a data file of `dataBytes` bytes. The text may be in any case.
int16_t LayOutCueSheet(std::string_view text, uint64_t dataBytes, CueLayout* out);

}  // namespace engine::cuesheet
