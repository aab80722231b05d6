#pragma once
// Writing a CD session at once: the cue sheet SEND CUE SHEET gives (8-byte entries: CTL/ADR,
// track, index, data form, SCMS, absolute M:S:F), then the blocks in strict sequence from
// the first one the host supplies (the CD-Text lead-in or the first pre-gap) to the lead-out.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Emulator/Media/Medium.h"
#include "Platform/Emulator/Sense.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"

namespace platform::emulator {

// One stretch of the cue sheet: from its entry to the next one.
struct CueSpan {
    uint8_t track = 0;  // 0: lead-in
    uint8_t index = 0;
    uint8_t form = 0;
    uint8_t control = 0;
    int32_t start = 0;  // LBA (negative before the program area)
    int32_t end = 0;
    uint32_t hostBytes = 0;  // per block; 0 when the drive makes the blocks itself
    SectorMode mode = SectorMode::Audio;
};

struct SessionPlan {
    std::vector<CueSpan> spans;
    int32_t leadOut = 0;
    int32_t nextWrite = 0;  // the block the host must send next
    std::string mcn;
    std::map<uint8_t, std::string> isrc;
    std::vector<uint8_t> leadInSubchannel;  // R-W blocks of a CD-Text lead-in
};

// Parses and checks a cue sheet for the blank or appendable CD `m`; the sense of the refusal
// otherwise (05/26/00 for a bad entry).
std::optional<Sense> ParseCueSheet(const uint8_t* data, size_t size, const Medium& m,
                                   const WriteParameters& p, SessionPlan* plan);

// One WRITE of the session; the session closes (per `multiSession`) when the last block
// before the lead-out arrives.
std::optional<Sense> WriteSessionAtOnce(Medium& m, SessionPlan& plan, uint8_t multiSession,
                                        uint8_t sessionFormat, const WriteRequest& w);

}  // namespace platform::emulator
