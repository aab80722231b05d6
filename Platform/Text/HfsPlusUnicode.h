#pragma once
// The two Unicode rules of HFS Plus names: the case folding by which catalog keys are
// ordered, and the decomposition in which names are stored.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::text::hfsplus {

// The folded unit of the HFS Plus comparison: 0 for an ignorable unit, 0xFFFF for U+0000.
uint16_t FoldCase(uint16_t unit);

// `name` decomposed as HFS Plus stores it (canonical decomposition of Unicode 3.2 outside
// U+2000-U+2FFF, U+F900-U+FAFF and U+2F800-U+2FAFF, Hangul into conjoining jamo), with the
// combining marks in canonical order. Unpaired surrogates pass through unchanged.
std::u16string Decompose(std::u16string_view name);

}  // namespace platform::text::hfsplus
