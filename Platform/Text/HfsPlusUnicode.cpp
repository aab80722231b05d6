#include "Platform/Text/HfsPlusUnicode.h"

#include <algorithm>
#include <vector>

#include "Platform/Text/HfsPlusTables.h"
#include "Platform/Text/Utf16.h"

namespace platform::text::hfsplus {
namespace {

constexpr uint32_t kHangulFirst = 0xAC00;
constexpr uint32_t kHangulCount = 11172;
constexpr uint32_t kLeadFirst = 0x1100;
constexpr uint32_t kVowelFirst = 0x1161;
constexpr uint32_t kTrailFirst = 0x11A7;
constexpr uint32_t kVowelCount = 21;
constexpr uint32_t kTrailCount = 28;

struct CodePoint {
    uint32_t value;
    uint8_t combiningClass;
};

uint8_t CombiningClassOf(uint32_t cp) {
    const CombiningClass* end = kCombiningClasses + kCombiningClassCount;
    const CombiningClass* it =
        std::lower_bound(kCombiningClasses, end, cp,
                         [](const CombiningClass& c, uint32_t v) { return c.codePoint < v; });
    return it != end && it->codePoint == cp ? it->value : 0;
}

const Decomposition* FindDecomposition(uint32_t cp) {
    const Decomposition* end = kDecompositions + kDecompositionCount;
    const Decomposition* it =
        std::lower_bound(kDecompositions, end, cp,
                         [](const Decomposition& d, uint32_t v) { return d.codePoint < v; });
    return it != end && it->codePoint == cp ? it : nullptr;
}

// Appends the code points of a run of UTF-16 units (surrogate pairs joined).
void AppendCodePoints(const char16_t* units, size_t count, std::vector<CodePoint>& out) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = units[i];
        if (i + 1 < count && IsSurrogatePair(units[i], units[i + 1])) {
            cp = CodePointOfPair(units[i], units[i + 1]);
            ++i;
        }
        out.push_back({cp, CombiningClassOf(cp)});
    }
}

void AppendDecomposed(uint32_t cp, std::vector<CodePoint>& out) {
    if (cp >= kHangulFirst && cp < kHangulFirst + kHangulCount) {
        const uint32_t index = cp - kHangulFirst;
        out.push_back({kLeadFirst + index / (kVowelCount * kTrailCount), 0});
        out.push_back({kVowelFirst + (index % (kVowelCount * kTrailCount)) / kTrailCount, 0});
        if (index % kTrailCount != 0) {
            out.push_back({kTrailFirst + index % kTrailCount, 0});
        }
        return;
    }
    if (const Decomposition* d = FindDecomposition(cp)) {
        AppendCodePoints(kDecompositionUnits + d->offset, d->count, out);
        return;
    }
    out.push_back({cp, CombiningClassOf(cp)});
}

// Canonical ordering: every run of combining marks sorted stably by class.
void ReorderMarks(std::vector<CodePoint>& cps) {
    auto start = cps.begin();
    while (start != cps.end()) {
        start = std::find_if(start, cps.end(),
                             [](const CodePoint& c) { return c.combiningClass != 0; });
        auto end = std::find_if(start, cps.end(),
                                [](const CodePoint& c) { return c.combiningClass == 0; });
        std::stable_sort(start, end, [](const CodePoint& a, const CodePoint& b) {
            return a.combiningClass < b.combiningClass;
        });
        start = end;
    }
}

}  // namespace

uint16_t FoldCase(uint16_t unit) {
    const uint16_t page = kLowerCaseTable[unit >> 8];
    return page == 0 ? unit : kLowerCaseTable[page + (unit & 0xFF)];
}

std::u16string Decompose(std::u16string_view name) {
    std::vector<CodePoint> source;
    AppendCodePoints(name.data(), name.size(), source);
    std::vector<CodePoint> decomposed;
    decomposed.reserve(source.size() * 2);
    for (const CodePoint& c : source) {
        AppendDecomposed(c.value, decomposed);
    }
    ReorderMarks(decomposed);

    std::u16string out;
    out.reserve(decomposed.size());
    for (const CodePoint& c : decomposed) {
        if (c.value > 0xFFFF) {
            const uint32_t v = c.value - 0x10000;
            out.push_back(char16_t(0xD800 | (v >> 10)));
            out.push_back(char16_t(0xDC00 | (v & 0x3FF)));
        } else {
            out.push_back(char16_t(c.value));
        }
    }
    return out;
}

}  // namespace platform::text::hfsplus
