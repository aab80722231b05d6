#include "Engine/Names/FastUnicodeCompare.h"

#include "Platform/Text/HfsPlusUnicode.h"

namespace {

// The next folded unit of a string that is not ignorable, or 0 at its end.
uint16_t NextFolded(const uint16_t*& p, const uint16_t* end) {
    while (p != end) {
        const uint16_t folded = platform::text::hfsplus::FoldCase(*p++);
        if (folded != 0) {
            return folded;
        }
    }
    return 0;
}

}  // namespace

int FastUnicodeCompare(const uint16_t* a, uint32_t aLength, const uint16_t* b, uint32_t bLength) {
    const uint16_t* aEnd = a + (a ? aLength : 0);
    const uint16_t* bEnd = b + (b ? bLength : 0);
    for (;;) {
        const uint16_t ca = NextFolded(a, aEnd);
        const uint16_t cb = NextFolded(b, bEnd);
        if (ca != cb) {
            // A string that has ended (0) is smaller.
            return ca < cb ? -1 : 1;
        }
        if (ca == 0) {
            return 0;
        }
    }
}
