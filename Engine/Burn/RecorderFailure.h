#pragma once
// A recorder command that failed during a burn: which command, what the recorder reported,
// and the block of the disc it names.

#include <cstdint>

#include "Base/SenseData.h"

enum class FailedBlock : uint8_t {
    kNone,   // no block is known (a cue sheet refused)
    kAt,     // the block the command failed at
    kAfter,  // a closing command failed after this block, the last written
};

struct RecorderFailure {
    const char* command = nullptr;  // the command's name; null: no recorder command failed
    MMC_SenseData sense;
    FailedBlock where = FailedBlock::kNone;
    int32_t block = 0;     // a block of the disc (the pre-gap before block 0 counts below 0)
    uint32_t repeats = 1;  // the same failure met again by the retries that followed at once
};
