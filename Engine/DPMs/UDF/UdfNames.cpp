/*
 * Turns titles into UTF-16 units and units into on-disc identifiers, using a conversion handle
 * that lives as long as its NameMaker. ItemUnits builds on TitleUnits and makes the result usable
 * as a file name; a caller then cuts it to MaxUnits, resolves a clash with Numbered and passes the
 * final units to Encode.
 */
#include "Engine/DPMs/UDF/UdfNames.h"

#include <algorithm>

#include "Engine/Names/CS_UniStr.h"
#include "Engine/Names/CS_UnicodeNames.h"

namespace udf {
namespace {

constexpr uint32_t kUtf8 = 0x08000100;
constexpr uint8_t kEightBit = 8;
constexpr uint8_t kSixteenBit = 16;
constexpr size_t kMaxEightBitChars = 254;  // an identifier's length byte counts the ID too

std::u16string ToString(const CS_UniStr& s) {
    return std::u16string(reinterpret_cast<const char16_t*>(s.unicode), s.length);
}

bool FitsEightBits(std::u16string_view units) {
    return std::all_of(units.begin(), units.end(), [](char16_t u) { return u <= 0xFF; });
}

}  // namespace

NameMaker::NameMaker(bool dvdVideo) : dvdVideo_(dvdVideo) {
    uint32_t encoding = kUtf8;
    handle_ = CS_UC_Init(&encoding);
}

NameMaker::~NameMaker() {
    CS_UC_Term(&handle_);
}

std::u16string NameMaker::TitleUnits(const char* title) const {
    CS_UniStr out{};
    if (dvdVideo_) {
        // The title's own characters; normalised only when they need 16 bits.
        CS_UC_To_UnicodeStr(handle_, title, &out, false);
        std::u16string plain = ToString(out);
        if (FitsEightBits(plain))
            return plain.substr(0, kMaxEightBitChars);
    }
    out.length = 0;
    CS_UC_To_UDF_UnicodeStr(handle_, title, &out);
    return ToString(out);
}

std::u16string NameMaker::ItemUnits(const char* title) const {
    std::u16string units = TitleUnits(title);
    // A '/' or NUL would end the name for every reader.
    std::replace(units.begin(), units.end(), u'/', u'_');
    std::replace(units.begin(), units.end(), u'\0', u'_');
    if (units.empty())
        units = u"_";
    return units;
}

size_t NameMaker::MaxUnits(std::u16string_view units) const {
    // One character above U+00FF moves the whole name to the sixteen-bit limit, so the limit has
    // to be asked for per name.
    return dvdVideo_ && FitsEightBits(units) ? kMaxEightBitChars : kCS_UDFMaxUnits;
}

Identifier NameMaker::Encode(std::u16string_view units, bool eightBit) const {
    Identifier out;
    if (units.empty())
        return out;
    // U+00E9 becomes the bytes 08 E9 here, but 10 00 E9 in the sixteen-bit form below, which also
    // takes over when eight bits were asked for and do not suffice.
    if (eightBit && FitsEightBits(units)) {
        out.push_back(kEightBit);
        for (char16_t u : units.substr(0, kMaxEightBitChars))
            out.push_back(static_cast<uint8_t>(u));
        return out;
    }
    out.push_back(kSixteenBit);
    for (char16_t u : units.substr(0, kCS_UDFMaxUnits)) {
        out.push_back(static_cast<uint8_t>(u >> 8));
        out.push_back(static_cast<uint8_t>(u));
    }
    return out;
}

std::u16string Numbered(std::u16string_view units, uint32_t counter, size_t maxUnits) {
    std::u16string digits;
    for (char c : std::to_string(counter))
        digits.push_back(static_cast<char16_t>(c));
    const size_t dot = units.rfind(u'.');
    // A leading dot does not start an extension: ".profile" with counter 1 becomes ".profile1".
    const size_t split = (dot == std::u16string_view::npos || dot == 0) ? units.size() : dot;
    std::u16string_view base = units.substr(0, split);
    const std::u16string_view tail = units.substr(split);
    // "abcdef.txt" with counter 12 and a limit of 10 leaves 10 - 2 - 4 = 4 units, giving
    // "abcd12.txt". The comparison keeps the unsigned subtraction from wrapping when the tail is
    // long.
    const size_t room =
        maxUnits > digits.size() + tail.size() ? maxUnits - digits.size() - tail.size() : 0;
    base = base.substr(0, room);
    std::u16string out(base);
    out += digits;
    out += tail;
    // Matters when digits and tail alone exceed the limit: the base is then empty and the end of
    // the tail is cut, not the counter.
    return out.substr(0, maxUnits);
}

}  // namespace udf
