/*
 * Turns UTF-8 text into ISO 8859-1 bytes and tells beforehand whether that loses characters.
 * HasUnwritable and ToLatin1 walk the text the same way: DecodeUtf8 takes one multi-byte sequence
 * off the front, and Transliterate looks for a base letter when the code is above 0xFF. A front
 * byte that does not decode moves the walk on by one, so it also ends on malformed text.
 */
#include "Engine/CDText/CDTextCharset.h"

#include <cstdint>
#include <optional>

#include "Platform/Text/Normalizer.h"

namespace cdtext {

namespace {

struct Decoded {
    char32_t code;
    size_t bytes;
};

// One UTF-8 sequence at the start of `s`; none when it is not well formed.
std::optional<Decoded> DecodeUtf8(std::string_view s) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    char32_t code = 0;
    // An ASCII byte has no branch here and yields none, so ToLatin1 copies it unchanged as a
    // single byte. 0xC0 and 0xC1 are left out because they could only begin overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return std::nullopt;
    }
    if (s.size() < length)
        return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return std::nullopt;
        code = code << 6 | (byte(i) & 0x3F);
    }
    // Indexed by length: E0 80 80 gives code 0, below the 0x800 a three-byte form must reach, and
    // is refused as overlong.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    return Decoded{code, length};
}

// The first unit of the canonical decomposition when it is Latin-1 (Å -> A, ő -> o).
char Transliterate(char32_t code) {
    static const auto decomposer =
        platform::text::Normalizer::Create(platform::text::NormalForm::kDecomposed);
    // Normalize gets a single UTF-16 unit, and a code above 0xFFFF would need two.
    if (decomposer == nullptr || code > 0xFFFF)
        return '?';
    const char16_t in = static_cast<char16_t>(code);
    char16_t out[8];
    size_t count = 0;
    // U+0151 decomposes into 0x6F and a combining mark, and the 0x6F is kept. A first unit equal
    // to the input means there was nothing to decompose.
    if (!decomposer->Normalize(&in, 1, out, 8, &count) || count == 0 || out[0] > 0xFF ||
        out[0] == in)
        return '?';
    return static_cast<char>(out[0]);
}

}  // namespace

bool IsAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<uint8_t>(c) >= 0x80)
            return false;
    return true;
}

bool HasUnwritable(std::string_view utf8) {
    while (!utf8.empty()) {
        const auto decoded = DecodeUtf8(utf8);
        if (decoded && decoded->code > 0xFF && Transliterate(decoded->code) == '?')
            return true;
        utf8.remove_prefix(decoded ? decoded->bytes : 1);
    }
    return false;
}

std::string ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        const auto decoded = DecodeUtf8(utf8);
        if (!decoded) {
            out.push_back(utf8.front());
            utf8.remove_prefix(1);
            continue;
        }
        out.push_back(decoded->code <= 0xFF ? static_cast<char>(decoded->code)
                                            : Transliterate(decoded->code));
        utf8.remove_prefix(decoded->bytes);
    }
    return out;
}

}  // namespace cdtext
