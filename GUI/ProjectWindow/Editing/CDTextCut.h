#pragma once
// How much of a text fits a CD-Text field of 160 bytes: at most 159 bytes of UTF-8, ended
// early by a zero, never cut inside a character. Texts come from people, project files and
// CDDB servers alike.

#include <cstddef>

namespace gui {

inline constexpr size_t kCDTextFieldBytes = 160;

// The number of leading bytes of `bytes` that the field keeps.
inline size_t CDTextCutLength(const char* bytes, size_t size) {
    size_t length = 0;
    while (length < size && bytes[length] != '\0')
        ++length;
    constexpr size_t kLimit = kCDTextFieldBytes - 1;
    if (length <= kLimit)
        return length;
    const auto continuation = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) & 0xC0) == 0x80;
    };
    // The first byte left out may sit inside a character: back up to that character's lead
    // byte (three steps at most, so broken UTF-8 cannot drag the cut further).
    size_t cut = kLimit;
    for (int step = 0; step < 3 && cut > 0 && continuation(cut); ++step)
        --cut;
    return continuation(cut) ? kLimit : cut;
}

}  // namespace gui
