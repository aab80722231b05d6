// CD-Text arrives from people, project files and CDDB servers: whatever the bytes, the cut
// keeps a prefix of at most 159 bytes that holds no zero, and a valid UTF-8 text stays valid.

#include <cstddef>
#include <cstdint>

#include "GUI/ProjectWindow/Editing/CDTextCut.h"

namespace {

// The length of the valid UTF-8 prefix of `bytes`.
size_t ValidUtf8Prefix(const unsigned char* bytes, size_t size) {
    size_t at = 0;
    while (at < size) {
        const unsigned char lead = bytes[at];
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3
                              : (lead >> 3) == 30                  ? 4
                                                                   : 0;
        if (length == 0 || at + length > size)
            return at;
        for (size_t i = 1; i < length; ++i)
            if ((bytes[at + i] & 0xC0) != 0x80)
                return at;
        at += length;
    }
    return at;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const size_t kept = gui::CDTextCutLength(text, size);
    if (kept > 159 || kept > size)
        __builtin_trap();
    for (size_t i = 0; i < kept; ++i)
        if (text[i] == '\0')
            __builtin_trap();
    // Valid text is never cut inside a character.
    if (ValidUtf8Prefix(data, size) == size && ValidUtf8Prefix(data, kept) != kept)
        __builtin_trap();
    return 0;
}
