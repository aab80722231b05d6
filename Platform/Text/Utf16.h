#pragma once
// UTF-16 surrogate rules shared by every name conversion: a cut never separates a pair.

#include <cstdint>

namespace platform::text {

constexpr bool IsHighSurrogate(uint16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
constexpr bool IsLowSurrogate(uint16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// True when the units at `before` and `after` form one character.
constexpr bool IsSurrogatePair(uint16_t before, uint16_t after) {
    return IsHighSurrogate(before) && IsLowSurrogate(after);
}

constexpr uint32_t CodePointOfPair(uint16_t high, uint16_t low) {
    return 0x10000 + ((uint32_t{high} - 0xD800) << 10) + (uint32_t{low} - 0xDC00);
}

}  // namespace platform::text
