#pragma once
// Starting a planned burn: cue sheets, the cache and the threads.

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"

// Prepares the handle when needed, builds the cue sheets, sizes and makes the cache and
// starts the read thread and one write thread per destination; never waits for them.
// 0; -1121, -1123 (nothing to burn), -1124 (no thread creator, or the read thread could not
// be started: no thread runs), -1002 or a cue-sheet error.
int16_t BP_Burn(BPRef ref);
