// Joliet names: UCS-2 of at most 64 units before numbering, without the characters that
// Joliet forbids, keeping the extension when a long name is shortened.

#include <algorithm>
#include <optional>

#include "Engine/Names/CS_IsoNames.h"
#include "Engine/Names/CS_UC_Handle.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "Platform/Text/Utf16.h"

namespace {

constexpr uint16_t kJolietMaxUnits = 64;
constexpr uint16_t kMaxNumberDigits = 7;

using platform::text::IsSurrogatePair;

bool IsForbidden(uint16_t u) {
    return u < 0x20 || u == '*' || u == '/' || u == ':' || u == ';' || u == '?' || u == '\\';
}

// Replaces the forbidden units by '_' and returns the position of the last dot.
std::optional<uint16_t> CleanUnits(CS_UniStr* name) {
    std::optional<uint16_t> lastDot;
    for (uint16_t i = 0; i < name->length; ++i) {
        if (IsForbidden(name->unicode[i])) {
            name->unicode[i] = '_';
        } else if (name->unicode[i] == '.') {
            lastDot = i;
        }
    }
    return lastDot;
}

// Cuts the name to 64 units, removing units just before the last dot when that keeps the
// extension; never leaves half of a surrogate pair.
void ShortenTo64(CS_UniStr* name, std::optional<uint16_t>& lastDot) {
    const uint16_t excess = name->length - kJolietMaxUnits;
    const bool keepsExtension =
        lastDot && *lastDot > 0 && *lastDot + 1 < name->length && *lastDot >= excess;
    if (keepsExtension) {
        uint16_t from = *lastDot - excess;
        if (from > 0 && IsSurrogatePair(name->unicode[from - 1], name->unicode[from])) {
            --from;  // the pair goes as a whole
        }
        const uint16_t removed = *lastDot - from;
        std::copy(name->unicode + *lastDot, name->unicode + name->length, name->unicode + from);
        name->length -= removed;
        *lastDot -= removed;
        return;
    }
    uint16_t keep = kJolietMaxUnits;
    if (IsSurrogatePair(name->unicode[keep - 1], name->unicode[keep])) {
        --keep;
    }
    name->length = keep;
    if (lastDot && *lastDot >= keep) {
        lastDot.reset();  // the dot was cut away: the number goes at the end
    }
}

void InsertNumber(CS_UniStr* name, std::optional<uint16_t> lastDot, uint32_t number) {
    char digits[kMaxNumberDigits + 1];
    const uint16_t count = CS_ULong_To_Chars(number, digits, sizeof digits);
    if (count == 0 || name->length + count > kCS_UniStrMaxUnits) {
        return;
    }
    const uint16_t at = lastDot ? *lastDot : name->length;
    std::copy_backward(name->unicode + at, name->unicode + name->length,
                       name->unicode + name->length + count);
    std::copy(digits, digits + count, name->unicode + at);
    name->length += count;
}

}  // namespace

void CS_UC_To_JolietStr(CS_UC_Handle* handle, const char* text, CS_UniStr* out,
                        uint32_t uniqueNumber, bool /*flag*/) {
    if (out == nullptr) {
        return;
    }
    out->length = 0;
    if (handle == nullptr || text == nullptr || text[0] == '\0') {
        return;
    }
    CS_UniStr utf16{};
    CS_UC_To_UnicodeStr(handle, text, &utf16, false);
    CS_NormalizeForDisc(handle, utf16, out);

    std::optional<uint16_t> lastDot = CleanUnits(out);
    if (out->length > kJolietMaxUnits) {
        ShortenTo64(out, lastDot);
    }
    if (uniqueNumber != 0) {
        InsertNumber(out, lastDot, uniqueNumber);
    }
}
