#include "Engine/Names/FastUnicodeCompare.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Compare(const std::u16string& a, const std::u16string& b) {
    return FastUnicodeCompare(reinterpret_cast<const uint16_t*>(a.data()), uint32_t(a.size()),
                              reinterpret_cast<const uint16_t*>(b.data()), uint32_t(b.size()));
}

struct CompareCase {
    std::u16string a;
    std::u16string b;
    int expected;
};

class FastUnicodeCompareTest : public testing::TestWithParam<CompareCase> {};

TEST_P(FastUnicodeCompareTest, Orders) {
    EXPECT_EQ(Compare(GetParam().a, GetParam().b), GetParam().expected);
    EXPECT_EQ(Compare(GetParam().b, GetParam().a), -GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Published, FastUnicodeCompareTest,
    testing::Values(CompareCase{u"ABC", u"abc", 0}, CompareCase{u"ab", u"abc", -1},
                    CompareCase{u"a\u200Cb", u"ab", 0}, CompareCase{u"\uFEFFab", u"AB", 0},
                    CompareCase{std::u16string(u"a\0", 2), u"az",
                                1},  // U+0000 sorts after everything
                    CompareCase{std::u16string(u"\0", 1), u"\uFFFE", 1}, CompareCase{u"", u"", 0},
                    CompareCase{u"", u"\u200C", 0}, CompareCase{u"abd", u"abc", 1},
                    CompareCase{u"\u0391", u"\u03B1", 0}, CompareCase{u"\u00C0", u"\u00E0", -1}));

TEST(FastUnicodeCompare, NullWithZeroLength) {
    EXPECT_EQ(FastUnicodeCompare(nullptr, 0, nullptr, 0), 0);
}

}  // namespace
