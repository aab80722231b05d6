#include "Platform/Text/Utf8Names.h"

#include "Platform/Text/Utf16.h"

namespace platform::text {
namespace {

// 0x80-0x9F in Windows-1252; 0 where it defines nothing.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

size_t Utf8SequenceLength(std::string_view bytes) {
    if (bytes.empty())
        return 0;
    const auto at = [&bytes](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = at(0);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;  // the range the second byte must fall in
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // overlong below
        else if (lead == 0xED)
            high = 0x9F;  // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;  // past U+10FFFF above
    } else {
        return 0;
    }
    if (bytes.size() < length || at(1) < low || at(1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i)
        if ((at(i) & 0xC0) != 0x80)
            return 0;
    return length;
}

bool IsValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t length = Utf8SequenceLength(bytes);
        if (length == 0)
            return false;
        bytes.remove_prefix(length);
    }
    return true;
}

char32_t CodePointOfStrayByte(unsigned char byte) {
    if (byte < 0x80 || byte >= 0xA0)
        return byte;
    const char16_t mapped = kWindows1252High[byte - 0x80];
    return mapped != 0 ? mapped : 0xFFFD;
}

std::string NameAsUtf8(std::string_view name) {
    if (IsValidUtf8(name))
        return std::string(name);
    std::string out;
    out.reserve(name.size() * 2);
    while (!name.empty()) {
        const size_t length = Utf8SequenceLength(name);
        if (length != 0) {
            out.append(name.substr(0, length));
            name.remove_prefix(length);
        } else {
            AppendUtf8(out, CodePointOfStrayByte(static_cast<unsigned char>(name[0])));
            name.remove_prefix(1);
        }
    }
    return out;
}

std::string Utf8OfUnits(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (i + 1 < units.size() && IsSurrogatePair(units[i], units[i + 1])) {
            cp = CodePointOfPair(units[i], units[i + 1]);
            ++i;
        } else if (IsHighSurrogate(units[i]) || IsLowSurrogate(units[i])) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::u16string UnitsOfName(std::string_view name) {
    const std::string utf8 = NameAsUtf8(name);
    std::u16string units;
    units.reserve(utf8.size());
    std::string_view rest = utf8;
    while (!rest.empty()) {
        const size_t length = Utf8SequenceLength(rest);
        const auto at = [&rest](size_t i) { return static_cast<char32_t>(rest[i]) & 0x3F; };
        char32_t cp = static_cast<unsigned char>(rest[0]);
        if (length == 2)
            cp = (cp & 0x1F) << 6 | at(1);
        else if (length == 3)
            cp = (cp & 0x0F) << 12 | at(1) << 6 | at(2);
        else if (length == 4)
            cp = (cp & 0x07) << 18 | at(1) << 12 | at(2) << 6 | at(3);
        if (cp >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
        rest.remove_prefix(length != 0 ? length : 1);
    }
    return units;
}

}  // namespace platform::text
