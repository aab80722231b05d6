#pragma once
// The case-insensitive order of HFS Plus catalog names, also used to sort Joliet names.

#include <cstdint>

// -1, 0 or 1 as a sorts before, equal to, or after b.
int FastUnicodeCompare(const uint16_t* a, uint32_t aLength, const uint16_t* b, uint32_t bLength);
