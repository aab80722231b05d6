#pragma once
// Generated data of the HFS Plus volume format: its case-folding table and the decomposition
// rules of its names (see generate_hfsplus_tables.py, which writes HfsPlusTables.cpp).

#include <cstddef>
#include <cstdint>

namespace platform::text::hfsplus {

// 256 high-byte entries (offset of a 256-entry sub-table, 0 for none), then the sub-tables.
extern const uint16_t kLowerCaseTable[];
extern const size_t kLowerCaseTableSize;

// One character's full canonical decomposition: `count` UTF-16 units from `offset`.
struct Decomposition {
    uint32_t codePoint;
    uint16_t offset;
    uint8_t count;
};
extern const char16_t kDecompositionUnits[];
extern const Decomposition kDecompositions[];  // sorted by code point
extern const size_t kDecompositionCount;

struct CombiningClass {
    uint32_t codePoint;
    uint8_t value;
};
extern const CombiningClass kCombiningClasses[];  // sorted by code point
extern const size_t kCombiningClassCount;

}  // namespace platform::text::hfsplus
