#include <gtest/gtest.h>

#include "Engine/Names/CS_UnicodeNames.h"
#include "NamesTestSupport.h"

namespace {

using names_test::Text;
using names_test::Uni;
using names_test::Utf8Handle;

TEST(CS_UC_Init, NullOrAskingEncodingGivesTheSystemDefault) {
    uint32_t encoding = 0xFFFF;
    CS_UC_Handle* handle = CS_UC_Init(&encoding);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(encoding, 0x08000100u);
    CS_UC_Term(&handle);
    EXPECT_EQ(handle, nullptr);

    handle = CS_UC_Init(nullptr);
    ASSERT_NE(handle, nullptr);
    CS_UC_Term(&handle);
    CS_UC_Term(nullptr);
}

TEST(CS_UC_To_UnicodeStr, ConvertsAndCutsAt255Units) {
    auto handle = Utf8Handle();
    CS_UniStr out{};
    CS_UC_To_UnicodeStr(handle.get(), "Caf\xC3\xA9", &out, false);
    EXPECT_EQ(Text(out), u"Caf\u00E9");

    const std::string longTitle(300, 'x');
    CS_UC_To_UnicodeStr(handle.get(), longTitle.c_str(), &out, false);
    EXPECT_EQ(out.length, 255);
}

TEST(CS_UC_To_UnicodeStr, MissingArgumentsChangeNothing) {
    auto handle = Utf8Handle();
    CS_UniStr out{};
    out.length = 7;
    CS_UC_To_UnicodeStr(nullptr, "a", &out, false);
    CS_UC_To_UnicodeStr(handle.get(), nullptr, &out, false);
    EXPECT_EQ(out.length, 7);
    CS_UC_To_UnicodeStr(handle.get(), "a", nullptr, false);
}

TEST(CS_UC_NormalForm, ComposedByDefaultDecomposedForOldApplicationKits) {
    CS_UniStr udf{};
    CS_UniStr joliet{};
    {
        auto handle = Utf8Handle();
        CS_UC_To_UDF_UnicodeStr(handle.get(), "e\xCC\x81", &udf);
        CS_UC_To_JolietStr(handle.get(), "e\xCC\x81", &joliet, 0, false);
        EXPECT_EQ(Text(udf), u"\u00E9");
        EXPECT_EQ(Text(joliet), u"\u00E9");
    }
    names_test::ScopedAPKitVersion old(620.5);
    auto handle = Utf8Handle();
    CS_UC_To_UDF_UnicodeStr(handle.get(), "\xC3\xA9", &udf);
    CS_UC_To_JolietStr(handle.get(), "\xC3\xA9", &joliet, 0, false);
    EXPECT_EQ(Text(udf), u"e\u0301");
    EXPECT_EQ(Text(joliet), u"e\u0301");
}

TEST(CS_UC_To_UDF_UnicodeStr, At127UnitsWithoutSplittingAPair) {
    auto handle = Utf8Handle();
    CS_UniStr out{};
    CS_UC_To_UDF_UnicodeStr(handle.get(), std::string(200, 'u').c_str(), &out);
    EXPECT_EQ(out.length, 127);

    // 126 letters, then a character outside the BMP that would need units 127 and 128.
    const std::string title = std::string(126, 'u') + "\xF0\x9F\x8E\xB5";
    CS_UC_To_UDF_UnicodeStr(handle.get(), title.c_str(), &out);
    EXPECT_EQ(out.length, 126);
}

TEST(CS_UC_To_UDF_UnicodeStr, NoHandleLeavesItEmpty) {
    CS_UniStr out = Uni(u"old");
    CS_UC_To_UDF_UnicodeStr(nullptr, "abc", &out);
    EXPECT_EQ(out.length, 0);
}

TEST(CS_UC_From_UnicodeStr, CutsToOutSizeAndTerminates) {
    auto handle = Utf8Handle();
    const CS_UniStr in = Uni(u"ABCDEFGHIJKLMNOPQRST");
    char out[8];
    std::fill(std::begin(out), std::end(out), 'z');
    CS_UC_From_UnicodeStr(handle.get(), &in, out, sizeof out);
    EXPECT_STREQ(out, "ABCDEFG");
}

TEST(CS_UC_From_UnicodeStr, NeverSplitsAUtf8Character) {
    auto handle = Utf8Handle();
    const CS_UniStr in = Uni(u"ab\u00E9");
    char out[4];
    CS_UC_From_UnicodeStr(handle.get(), &in, out, sizeof out);  // room for 3 bytes: 'é' needs 2
    EXPECT_STREQ(out, "ab");
}

TEST(CS_UC_From_UnicodeStr, MissingArgumentsWriteNothing) {
    auto handle = Utf8Handle();
    const CS_UniStr in = Uni(u"x");
    char out[4] = "old";
    CS_UC_From_UnicodeStr(handle.get(), &in, out, 0);
    CS_UC_From_UnicodeStr(nullptr, &in, out, sizeof out);
    CS_UC_From_UnicodeStr(handle.get(), nullptr, out, sizeof out);
    EXPECT_STREQ(out, "old");
}

}  // namespace
