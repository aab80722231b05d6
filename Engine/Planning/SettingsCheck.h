#pragma once

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"

// Whether the handle holds what its route and layout need, before any drive is asked:
// 0, -1121 (no handle) or -1122 (a setting missing). A quick erase needs nothing.
int16_t validateBPRef(BPRef ref);
