#include <gtest/gtest.h>

#include "Engine/Names/CS_UnicodeNames.h"
#include "NamesTestSupport.h"

namespace {

using names_test::Text;

class JolietName : public testing::Test {
  protected:
    std::u16string Name(const std::string& title, uint32_t number = 0) {
        CS_UniStr out{};
        CS_UC_To_JolietStr(handle_.get(), title.c_str(), &out, number, false);
        return Text(out);
    }
    names_test::Handle handle_ = names_test::Utf8Handle();
};

TEST_F(JolietName, ForbiddenCharactersBecomeUnderscores) {
    EXPECT_EQ(Name("a:b\tc*d/e;f?g\\h.txt"), u"a_b_c_d_e_f_g_h.txt");
}

TEST_F(JolietName, LongNameKeepsItsExtension) {
    const std::string title = std::string(66, 'n') + ".txt";  // 70 units
    const std::u16string name = Name(title);
    EXPECT_EQ(name.size(), 64u);
    EXPECT_EQ(name, std::u16string(60, u'n') + u".txt");
}

TEST_F(JolietName, NumberStandsBeforeTheExtension) {
    const std::string title = std::string(66, 'n') + ".txt";
    const std::u16string name = Name(title, 3);
    EXPECT_EQ(name.size(), 65u);
    EXPECT_EQ(name, std::u16string(60, u'n') + u"3.txt");
    EXPECT_EQ(Name("plain", 12), u"plain12");
    EXPECT_EQ(Name("a.b.c", 7), u"a.b7.c");
}

TEST_F(JolietName, LongNameWithoutUsableDotKeepsItsStart) {
    EXPECT_EQ(Name(std::string(70, 'x')), std::u16string(64, u'x'));
    EXPECT_EQ(Name(std::string(69, 'x') + "."), std::u16string(64, u'x'));
    EXPECT_EQ(Name(std::string(69, 'x') + ".", 5), std::u16string(64, u'x') + u"5");
    // Fewer units before the dot than must go: the plain cut.
    EXPECT_EQ(Name("ab." + std::string(80, 'e')), u"ab." + std::u16string(61, u'e'));
}

TEST_F(JolietName, NeverSplitsASurrogatePair) {
    const std::string note = "\xF0\x9F\x8E\xB5";  // two UTF-16 units
    // Plain cut: units 63 and 64 are one character.
    EXPECT_EQ(Name(std::string(63, 'a') + note + "bbbbbb"), std::u16string(63, u'a'));
    // Cut before the dot: the first unit removed would be the pair's second half.
    const std::u16string kept = Name(std::string(59, 'a') + note + std::string(5, 'a') + ".txt");
    EXPECT_EQ(kept, std::u16string(59, u'a') + u".txt");
    const std::u16string pairKept = Name("a" + note + std::string(63, 'a') + ".tx");
    EXPECT_EQ(pairKept, u"a\U0001F3B5" + std::u16string(58, u'a') + u".tx");
}

TEST_F(JolietName, EmptyOrMissingTitleGivesAnEmptyName) {
    EXPECT_EQ(Name(""), u"");
    CS_UniStr out{};
    out.length = 3;
    CS_UC_To_JolietStr(handle_.get(), nullptr, &out, 1, false);
    EXPECT_EQ(out.length, 0);
    out.length = 3;
    CS_UC_To_JolietStr(nullptr, "abc", &out, 1, false);
    EXPECT_EQ(out.length, 0);
    CS_UC_To_JolietStr(handle_.get(), "abc", nullptr, 1, false);
}

}  // namespace
