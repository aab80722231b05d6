/*
 * Turns names and dates as they lie on a disc into UTF-8 strings and std::tm values. The name
 * readers widen the disc's characters into a CS_UniStr, capped at its capacity, and share one
 * conversion step, which needs a converter such as MakeUtf8Converter returns. The date readers
 * fill the tm fields from fixed offsets, shifting them to tm's years from 1900 and months from 0.
 */
#include "Engine/Sessions/SessionText.h"

#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Names/CS_UC_Handle.h"
#include "Engine/Names/CS_UnicodeNames.h"
#include "Platform/Text/TextEncodings.h"

namespace engine::sessions {

namespace {

constexpr int kWeekDayUnknown = 7;

// outSize counts the terminating zero, and the result ends at the first zero byte, so a U+0000
// inside a name cuts it there.
std::string Convert(CS_UC_Handle* converter, const CS_UniStr& units, size_t outSize) {
    if (outSize == 0)
        return {};
    std::vector<char> out(outSize, '\0');
    CS_UC_From_UnicodeStr(converter, &units, out.data(), static_cast<uint32_t>(outSize));
    return std::string(out.data());
}

CS_UniStr Units(size_t count) {
    CS_UniStr s{};
    // A longer name is cut here, which keeps the callers' fill loops inside s.unicode; they must
    // loop to s.length, not to their own count.
    s.length = static_cast<uint16_t>(count < kCS_UniStrMaxUnits ? count : kCS_UniStrMaxUnits);
    return s;
}

// Up to `count` decimal digits; a byte that is not a digit counts as 0.
int Digits(const uint8_t* p, int count) {
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (p[i] >= '0' && p[i] <= '9' ? p[i] - '0' : 0);
    return value;
}

}  // namespace

void ConverterDeleter::operator()(CS_UC_Handle* handle) const {
    CS_UC_Term(&handle);
}

Converter MakeUtf8Converter() {
    uint32_t encoding = platform::text::kEncodingUTF8;
    Converter converter(CS_UC_Init(&encoding));
    if (converter && !converter->fromUnicode)
        converter.reset();
    return converter;
}

std::string FromUcs2BE(CS_UC_Handle* converter, const uint8_t* text, size_t units, size_t outSize) {
    CS_UniStr s = Units(units);
    for (uint16_t i = 0; i < s.length; ++i)
        s.unicode[i] = byteorder::LoadBE16(text + 2 * i);
    return Convert(converter, s, outSize);
}

std::string FromDString(CS_UC_Handle* converter, const uint8_t* text, size_t length,
                        size_t outSize) {
    if (length < 2)
        return {};
    // Two bytes make one character and an odd last byte is dropped: length 10 leaves 9 bytes after
    // the compression byte, so 4 characters.
    if (text[0] == 16)
        return FromUcs2BE(converter, text + 1, (length - 1) / 2, outSize);
    CS_UniStr s = Units(length - 1);
    for (uint16_t i = 0; i < s.length; ++i)
        s.unicode[i] = text[1 + i];
    return Convert(converter, s, outSize);
}

std::string WithoutTrailingBlanks(std::string text) {
    // Text of blanks alone yields npos and becomes empty.
    const size_t end = text.find_last_not_of(' ');
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

std::tm DigitsDate(const uint8_t* d) {
    std::tm t{};
    t.tm_year = Digits(d, 4) - 1900;
    t.tm_mon = Digits(d + 4, 2) - 1;
    t.tm_mday = Digits(d + 6, 2);
    t.tm_hour = Digits(d + 8, 2);
    t.tm_min = Digits(d + 10, 2);
    t.tm_sec = Digits(d + 12, 2);
    t.tm_wday = kWeekDayUnknown;
    return t;
}

std::tm RecordDate(const uint8_t* d) {
    std::tm t{};
    // Already counted from 1900, as tm_year is: 124 stands for 2024.
    t.tm_year = d[0];
    t.tm_mon = d[1] - 1;
    t.tm_mday = d[2];
    t.tm_hour = d[3];
    t.tm_min = d[4];
    t.tm_sec = d[5];
    t.tm_wday = kWeekDayUnknown;
    return t;
}

std::tm UdfTimestamp(const uint8_t* p) {
    std::tm t{};
    const uint16_t typeAndZone = byteorder::LoadLE16(p);
    t.tm_year = byteorder::LoadLE16(p + 2) - 1900;
    t.tm_mon = p[4] - 1;
    t.tm_mday = p[5];
    t.tm_hour = p[6];
    t.tm_min = p[7];
    t.tm_sec = p[8];
    if (typeAndZone >> 12 == 1) {
        // A signed 12-bit count of minutes.
        int minutes = typeAndZone & 0x0FFF;
        // Bit 11 is the sign: 0xFC4 is 4036, less 4096 gives -60 minutes, so tm_gmtoff becomes
        // -3600.
        if (minutes & 0x0800)
            minutes -= 0x1000;
        t.tm_gmtoff = long{minutes} * 60;
    }
    return t;
}

}  // namespace engine::sessions
