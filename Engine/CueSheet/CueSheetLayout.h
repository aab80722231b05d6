#pragma once
// Reading a cue sheet's text into the tracks of its single data file. No file is touched
// here, so the parser of outside text can be exercised on its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/CueSheet/BinQ_Session.h"

namespace engine::cuesheet {

inline constexpr unsigned kMaxTracks = 99;
// The pre-gap every disc has before its first track; a longer first PREGAP moves every track.
inline constexpr uint32_t kDiscPreGap = 150;

// What a track holds besides its BinQ_Track entry: the gaps and index points the sheet gives
// it, and the lines that gave them (counted from 1), so a refusal can name them.
struct CueTrackPlace {
    unsigned line = 0;          // its TRACK line
    uint32_t silentPreGap = 0;  // PREGAP: silence before its start that the data file lacks
    unsigned silentPreGapLine = 0;  // its PREGAP line, 0 for none
    uint32_t filePreGap = 0;    // INDEX 00 to INDEX 01: blocks the data file holds before it
    unsigned preGapLine = 0;    // its INDEX 00 line, 0 for none
    uint32_t postGap = 0;       // POSTGAP: silence after its data that the data file lacks
    std::vector<uint32_t> laterIndexes;  // INDEX 02, 03, ... in blocks from its start
    unsigned laterIndexLine = 0;         // its INDEX 02 line, 0 for none
    std::string isrc;                    // its ISRC (12 capital letters and digits), or empty
};

struct CueLayout {
    std::vector<BinQ_Track> tracks;
    std::vector<CueTrackPlace> places;  // one per track
    uint16_t audioTracks = 0;
    uint16_t mode1Tracks = 0;
    uint16_t mode2Tracks = 0;
    uint32_t totalBlocks = 0;  // from the disc's first block, the first track's PREGAP included
    std::string catalogue;     // the disc's CATALOG (13 digits), or empty
    std::vector<std::string> lines;  // the sheet's lines as written, from line 1
};

// `line N: "text"` for line `number` of the sheet, the text cut short when long.
std::string QuoteCueLine(const CueLayout& layout, unsigned number);

// The data file the sheet's FILE line names, as written there.
struct CueDataFile {
    std::string name;
    unsigned line = 0;
    std::string quoted;  // its line as a refusal names it
};

// One INDEX, PREGAP or POSTGAP entry from its keyword on: the index number (0 for gaps), or -1
// for a malformed entry. *blocks gets the time in blocks when given.
int ReadTimeEntry(const char* text, unsigned long* blocks);

// The sheet's one FILE line: 0, or -1390 when there is none, a second one, no name, or a type
// other than BINARY (the file's bytes are the disc's blocks, never a sound file's).
int16_t ReadCueDataFile(std::string_view text, CueDataFile* out);

// 0 with `out` filled (no tracks is a success with none), or -1390 for a sheet that cannot be
// used with a data file of `dataBytes` bytes. The text may be in any case. A CATALOG or ISRC
// line must hold a code of its form, an ISRC stand in an audio track, once; each refusal is
// logged naming the line at fault with its text.
int16_t LayOutCueSheet(std::string_view text, uint64_t dataBytes, CueLayout* out);

}  // namespace engine::cuesheet
