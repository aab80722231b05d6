#include "Platform/Text/CharsetConverter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Text/TextEncodings.h"

namespace platform::text {
namespace {

std::u16string ToUtf16(const std::string& in, size_t capacityUnits,
                       ConvertStatus* status = nullptr) {
    auto converter = CharsetConverter::Open(kEncodingUTF8, kEncodingUTF16);
    EXPECT_NE(converter, nullptr);
    std::u16string out(capacityUnits, u'\0');
    size_t bytes = 0;
    const ConvertStatus s =
        converter->Convert(in.data(), in.size(), out.data(), capacityUnits * 2, &bytes);
    if (status != nullptr) {
        *status = s;
    }
    out.resize(bytes / 2);
    return out;
}

TEST(CharsetConverter, UnknownEncodingGivesNoConverter) {
    EXPECT_EQ(CharsetConverter::Open(0x12345678, kEncodingUTF16), nullptr);
}

TEST(CharsetConverter, Utf8ToUtf16InHostOrder) {
    ConvertStatus status;
    EXPECT_EQ(ToUtf16("A\xC3\xA9\xF0\x9F\x8E\xB5", 10, &status),
              std::u16string(u"A\u00E9\U0001F3B5"));
    EXPECT_EQ(status, ConvertStatus::kOk);
}

TEST(CharsetConverter, CutAtCapacityNeverSplitsASurrogatePair) {
    ConvertStatus status;
    EXPECT_EQ(ToUtf16("AB\xF0\x9F\x8E\xB5", 3, &status), std::u16string(u"AB"));
    EXPECT_EQ(status, ConvertStatus::kOutputFull);
}

TEST(CharsetConverter, InvalidUtf8BecomesReplacementCharacters) {
    ConvertStatus status;
    EXPECT_EQ(ToUtf16("a\xFF"
                      "b\xC3",
                      10, &status),
              std::u16string(u"a\uFFFDb\uFFFD"));
    EXPECT_EQ(status, ConvertStatus::kReplaced);
}

std::string FromUtf16(const std::vector<char16_t>& units, uint32_t target) {
    auto converter = CharsetConverter::Open(kEncodingUTF16, target);
    EXPECT_NE(converter, nullptr);
    char out[32];
    size_t bytes = 0;
    converter->Convert(units.data(), units.size() * 2, out, sizeof out, &bytes);
    return std::string(out, bytes);
}

const std::string kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

TEST(CharsetConverter, UnpairedSurrogateIsReplacedAloneAndTheNextCharacterKept) {
    EXPECT_EQ(FromUtf16({u'a', 0xD800, u'A', u'B'}, kEncodingUTF8), "a" + kReplacementUtf8 + "AB");
    EXPECT_EQ(FromUtf16({u'a', 0xDC00, u'A'}, kEncodingUTF8), "a" + kReplacementUtf8 + "A");
    EXPECT_EQ(FromUtf16({u'a', 0xD800}, kEncodingUTF8), "a" + kReplacementUtf8);
    // A whole pair the target cannot hold is one character.
    EXPECT_EQ(FromUtf16({0xD83C, 0xDFB5, u'x'}, kEncodingLatin1), "?x");
}

TEST(CharsetConverter, OddTrailingByteOfUtf16IsReadInItsBounds) {
    auto converter = CharsetConverter::Open(kEncodingUTF16, kEncodingUTF8);
    ASSERT_NE(converter, nullptr);
    const std::vector<char> in = {'a', '\0', 'b'};  // exactly three bytes on the heap
    char out[16];
    size_t bytes = 0;
    EXPECT_EQ(converter->Convert(in.data(), in.size(), out, sizeof out, &bytes),
              ConvertStatus::kReplaced);
    EXPECT_EQ(std::string(out, bytes), "a" + kReplacementUtf8);
}

TEST(CharsetConverter, MacRomanRoundTrip) {
    auto toRoman = CharsetConverter::Open(kEncodingUTF16, kEncodingMacRoman);
    ASSERT_NE(toRoman, nullptr);
    const std::u16string text = u"\u00E9t\u00E9 \u4E2D";  // the ideograph is not in Mac Roman
    char out[16];
    size_t bytes = 0;
    EXPECT_EQ(toRoman->Convert(text.data(), text.size() * 2, out, sizeof out, &bytes),
              ConvertStatus::kReplaced);
    EXPECT_EQ(std::string(out, bytes), "\x8Et\x8E ?");
}

TEST(CharsetConverter, Latin1ToUtf8) {
    auto converter = CharsetConverter::Open(kEncodingLatin1, kEncodingUTF8);
    ASSERT_NE(converter, nullptr);
    char out[8];
    size_t bytes = 0;
    EXPECT_EQ(converter->Convert("\xE9", 1, out, sizeof out, &bytes), ConvertStatus::kOk);
    EXPECT_EQ(std::string(out, bytes), "\xC3\xA9");
}

}  // namespace
}  // namespace platform::text
