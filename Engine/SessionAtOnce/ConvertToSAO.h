#pragma once
// Turns a planned burn into its session-at-once form before the cache is sized.

#include <cstdint>

#include "Engine/Burn/BurnHandle.h"

// Fetches the CD-Text of a copy source, then gives every session its cue sheet and write
// stream; an image destination is written track by track instead. 0; -1 without a handle;
// -1002 when a session's cue sheet could not be built (the plan cannot be written).
int16_t convertToSAO(myBP_Pack* pack);
