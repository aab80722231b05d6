#pragma once

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"

// Checks the settings and plans the burn. On success a recorder destination gets the device
// blocks the job needs in *blocks, an image file the image bytes in bytes[0] (high word) and
// bytes[1] (low word); the other output is not touched, and either may be null. 0, -1121,
// -1122, -1124 (no thread creator, no destination or too many), -1002, -1123, or -1141 when
// BP_Abort asked it to stop (before or while it runs; the handle then holds no plan).
int16_t BP_PrepareBurn(BPRef ref, uint32_t* blocks, uint32_t* bytes);
