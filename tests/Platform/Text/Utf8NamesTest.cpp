#include "Platform/Text/Utf8Names.h"

#include <gtest/gtest.h>

#include <string>

namespace platform::text {
namespace {

struct NameCase {
    const char* what;
    std::string bytes;
    bool valid;
    std::string readable;
};

TEST(Utf8Names, EachByteThatBreaksUtf8IsReadAsWindows1252) {
    const NameCase cases[] = {
        {"ASCII", "readme.txt", true, "readme.txt"},
        {"UTF-8 accents and emoji", "caf\xC3\xA9 \xF0\x9F\x8E\xB5", true,
         "caf\xC3\xA9 \xF0\x9F\x8E\xB5"},
        {"a Latin-1 name", "caf\xE9.txt", false, "caf\xC3\xA9.txt"},
        {"Windows-1252's euro and quote", "\x80\x93", false, "\xE2\x82\xAC\xE2\x80\x9C"},
        {"a byte Windows-1252 leaves undefined", "a\x81", false, "a\xEF\xBF\xBD"},
        {"a sequence cut short", "ab\xC3", false, "ab\xC3\x83"},
        {"an overlong slash", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
        {"an encoded surrogate", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false,
         "\xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC"},
        {"valid and stray bytes mixed", "\xC3\xA9\xE9", false, "\xC3\xA9\xC3\xA9"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
        EXPECT_EQ(NameAsUtf8(c.bytes), c.readable);
        EXPECT_TRUE(IsValidUtf8(NameAsUtf8(c.bytes)));
    }
}

TEST(Utf8Names, SequenceLengthOfEachForm) {
    EXPECT_EQ(Utf8SequenceLength("a"), 1u);
    EXPECT_EQ(Utf8SequenceLength("\xC3\xA9x"), 2u);
    EXPECT_EQ(Utf8SequenceLength("\xE2\x82\xAC"), 3u);
    EXPECT_EQ(Utf8SequenceLength("\xF0\x9F\x8E\xB5"), 4u);
    EXPECT_EQ(Utf8SequenceLength(""), 0u);
    EXPECT_EQ(Utf8SequenceLength("\x80"), 0u);
    EXPECT_EQ(Utf8SequenceLength("\xE2\x82"), 0u);
}

// UTF-16 and back: a stray byte as NameAsUtf8 reads it, a character past the first plane as a
// pair, a lone half of a pair as U+FFFD.
TEST(Utf8Names, UnitsOfANameAndBack) {
    EXPECT_EQ(UnitsOfName("caf\xC3\xA9 \xE2\x82\xAC"), u"caf\u00E9 \u20AC");
    EXPECT_EQ(UnitsOfName("caf\xE9"), u"caf\u00E9");
    EXPECT_EQ(UnitsOfName("\xF0\x9F\x8E\xB5"), u"\U0001F3B5");
    EXPECT_EQ(Utf8OfUnits(u"caf\u00E9 \U0001F3B5"), "caf\xC3\xA9 \xF0\x9F\x8E\xB5");
    EXPECT_EQ(Utf8OfUnits(std::u16string(1, char16_t(0xD83C)) + u"a"), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(Utf8OfUnits(UnitsOfName("Nummer 00150.txt")), "Nummer 00150.txt");
}

}  // namespace
}  // namespace platform::text
