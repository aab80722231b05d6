/*
 * Turns UTF-8 titles into MacRoman names, turns MacRoman names back into UTF-16, and orders
 * MacRoman names by a weight table. The converters are opened once, in the constructor, and reused
 * by later calls. A title goes from UTF-8 to UTF-16, is composed there, then goes to MacRoman one
 * character at a time. The comparison uses no converter, but its table is indexed by MacRoman
 * bytes, so names have to be converted before they are compared.
 */
#include "Engine/DPMs/HFS/HfsNames.h"

#include <algorithm>
#include <vector>

#include "Platform/Text/CharsetConverter.h"
#include "Platform/Text/Normalizer.h"
#include "Platform/Text/TextEncodings.h"

namespace hfs {

namespace {

using platform::text::ConvertStatus;

// Sort weight of each MacRoman byte: case and some accents fold together, as the Mac's
// relative string order has it and HFS readers search.
constexpr uint8_t kOrder[256] = {
    0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,  12,  13,  14,  15,   // 0x00
    16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,  30,  31,   // 0x10
    32,  33,  34,  39,  40,  41,  42,  43,  46,  47,  48,  49,  50,  51,  52,  53,   // 0x20
    54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  65,  66,  67,  68,  69,   // 0x30
    70,  71,  81,  82,  84,  85,  90,  91,  92,  93,  98,  99,  100, 101, 102, 104,  // 0x40
    113, 114, 115, 116, 118, 119, 124, 125, 126, 127, 129, 130, 131, 132, 133, 134,  // 0x50
    77,  71,  81,  82,  84,  85,  90,  91,  92,  93,  98,  99,  100, 101, 102, 104,  // 0x60
    113, 114, 115, 116, 118, 119, 124, 125, 126, 127, 129, 135, 136, 137, 138, 139,  // 0x70
    73,  75,  83,  86,  103, 105, 120, 78,  72,  79,  73,  74,  75,  83,  86,  87,   // 0x80
    88,  89,  94,  95,  96,  97,  103, 109, 110, 111, 105, 106, 121, 122, 123, 120,  // 0x90
    140, 141, 142, 143, 144, 145, 146, 117, 147, 148, 149, 150, 151, 152, 76,  107,  // 0xA0
    153, 154, 155, 156, 157, 158, 159, 160, 161, 162, 163, 80,  112, 164, 76,  107,  // 0xB0
    165, 166, 167, 168, 169, 170, 171, 37,  38,  172, 32,  72,  74,  106, 108, 108,  // 0xC0
    173, 174, 35,  36,  44,  45,  175, 176, 128, 177, 178, 179, 180, 181, 182, 183,  // 0xD0
    184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199,  // 0xE0
    200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215,  // 0xF0
};

constexpr char kUnmappable = '_';

bool IsHighSurrogate(char16_t u) {
    return u >= 0xD800 && u < 0xDC00;
}

}  // namespace

// Weights decide first; length counts only when all shared positions weigh the same. 'A' and 'a'
// both weigh 71, so "Abc" and "abc" give 0 and are one key to NameLess, while "abc" against "AB"
// gives 1.
int CompareNames(std::string_view a, std::string_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        // char may be signed; without the cast to uint8_t, bytes from 0x80 up could index before
        // the table.
        const int diff = int(kOrder[uint8_t(a[i])]) - int(kOrder[uint8_t(b[i])]);
        if (diff != 0)
            return diff;
    }
    return int(a.size() > b.size()) - int(a.size() < b.size());
}

MacRomanNames::MacRomanNames()
    : toUtf16_(platform::text::CharsetConverter::Open(platform::text::kEncodingUTF8,
                                                      platform::text::kEncodingUTF16)),
      toMacRoman_(platform::text::CharsetConverter::Open(platform::text::kEncodingUTF16,
                                                         platform::text::kEncodingMacRoman)),
      fromMacRoman_(platform::text::CharsetConverter::Open(platform::text::kEncodingMacRoman,
                                                           platform::text::kEncodingUTF16)),
      composer_(platform::text::Normalizer::Create(platform::text::NormalForm::kComposed)) {}

// Defined here because the header only forward-declares the converter classes, and unique_ptr
// needs the complete types to delete them.
MacRomanNames::~MacRomanNames() = default;

std::string MacRomanNames::Convert(std::string_view utf8) const {
    if (!toUtf16_ || !toMacRoman_)
        return std::string(utf8);
    // UTF-8 never needs more UTF-16 units than it has bytes: four bytes give two units at most.
    std::vector<char16_t> units(utf8.size() + 1);
    size_t bytes = 0;
    toUtf16_->Convert(utf8.data(), utf8.size(), units.data(), units.size() * 2, &bytes);
    size_t count = bytes / 2;
    // The loop below writes one byte per character, so an 'e' followed by a combining acute has to
    // become one character first, or the accent would take a byte of its own. If composing fails,
    // the units stay as they were.
    if (composer_) {
        std::vector<char16_t> composed(count);
        size_t n = 0;
        if (composer_->Normalize(units.data(), count, composed.data(), composed.size(), &n)) {
            units.swap(composed);
            count = n;
        }
    }
    std::string out;
    for (size_t i = 0; i < count;) {
        // A surrogate pair goes in as one character, so it yields a single '_' and not two.
        const size_t width = IsHighSurrogate(units[i]) && i + 1 < count ? 2 : 1;
        char c = kUnmappable;
        size_t got = 0;
        if (toMacRoman_->Convert(&units[i], width * 2, &c, 1, &got) != ConvertStatus::kOk ||
            got != 1)
            c = kUnmappable;
        out.push_back(c);
        i += width;
    }
    return out;
}

std::u16string MacRomanNames::Unicode(std::string_view macRoman) const {
    if (!fromMacRoman_)
        return std::u16string(macRoman.begin(), macRoman.end());
    // Every MacRoman byte is one character of the Basic Multilingual Plane.
    std::u16string units(macRoman.size(), u'\0');
    size_t bytes = 0;
    fromMacRoman_->Convert(macRoman.data(), macRoman.size(), units.data(), units.size() * 2,
                           &bytes);
    // Conversion reports bytes written; two of them make one unit.
    units.resize(bytes / 2);
    return units;
}

}  // namespace hfs
