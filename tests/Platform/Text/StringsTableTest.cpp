#include <gtest/gtest.h>

#include <string>

#include "Platform/Text/StringsTable.h"
#include "tests/support/TempDir.h"

namespace {

using platform::text::StringsTable;

std::string ValueOf(std::string_view text, std::string_view key) {
    std::string error;
    auto table = StringsTable::Parse(text, &error);
    if (!table)
        return "error: " + error;
    const std::string* value = table->Find(key);
    return value != nullptr ? *value : "missing";
}

TEST(StringsTable, ReadsEntries) {
    const struct {
        const char* text;
        const char* key;
        const char* value;
    } cases[] = {
        {R"("a" = "b";)", "a", "b"},
        {"\xEF\xBB\xBF\"a\"=\"b\";", "a", "b"},  // byte order mark
        {"/* c */ \"a\" /* c */ = // c\n \"b\" ;", "a", "b"},
        {R"("a" = "x"; "a" = "y";)", "a", "y"},  // the last value counts
        {R"("q" = "say \"hi\"\\";)", "q", "say \"hi\"\\"},
        {R"("n" = "one\ntwo\tthree\r";)", "n", "one\ntwo\tthree\r"},
        {R"("u" = "caf\U00e9 \u2014";)", "u", "caf\xC3\xA9 \xE2\x80\x94"},
        {R"("s" = "\UD83D\UDCBF";)", "s", "\xF0\x9F\x92\xBF"},  // a pair beyond the BMP
        {"\"k\" = \"caf\xC3\xA9\";", "k", "caf\xC3\xA9"},
        {"\"m\" = \"line\nbreak\";", "m", "line\nbreak"},
        {R"("-1177" = "";)", "-1177", ""},
        {R"("a" = "b";)", "b", "missing"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueOf(c.text, c.key), c.value) << c.text;
}

TEST(StringsTable, EmptyTextIsAnEmptyTable) {
    for (const char* text : {"", "  \n", "/* nothing */", "// nothing"}) {
        auto table = StringsTable::Parse(text, nullptr);
        ASSERT_TRUE(table) << text;
        EXPECT_EQ(table->Size(), 0u);
    }
}

TEST(StringsTable, RefusesMalformedTextNamingTheLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"\"a\" = \"b\"", "line 1: ';' expected"},
        {"\"a\" \"b\";", "line 1: '=' expected"},
        {"\n\n\"a\" = \"b", "line 3: string not closed"},
        {"a = \"b\";", "line 1: '\"' expected"},
        {"/* open", "line 1: comment not closed"},
        {"\"a\" = \"\\x\";", "line 1: unknown escape \\x"},
        {"\"a\" = \"\\U12\";", "line 1: \\U needs four hex digits"},
        {"\"a\" = \"\\UD83D\";", "line 1: lone surrogate escape"},
        {"\"a\" = \"\\UDC00\";", "line 1: escape names no character"},
        {"\"a\" = \"\\U0000\";", "line 1: escape names no character"},
        {"\"a\" = \"\xC3\";", "line 1: text is not UTF-8"},
        {"\"a\" = \"\xED\xA0\x80\";", "line 1: text is not UTF-8"},  // an encoded surrogate
        {"\"a\" = \"b\"; \"c\"", "line 1: '=' expected"},
        {"\"a\" = \"b\\", "line 1: string not closed"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(StringsTable::Parse(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
}

TEST(StringsTable, LeadingEntriesStopAtTheFirstFault) {
    std::string error;
    const auto table =
        StringsTable::ParseLeading("\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";", &error);
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(*table.Find("a"), "1");
    EXPECT_EQ(error, "line 3: ';' expected");
    error.clear();
    EXPECT_EQ(StringsTable::ParseLeading("\"a\" = \"1\";", &error).Size(), 1u);
    EXPECT_TRUE(error.empty());
}

TEST(StringsTable, LoadsAFileAndReportsAMissingOne) {
    testsupport::TempDir dir;
    const auto path = dir.WriteFile("en/T.strings", "\"k\" = \"v\";\n");
    std::string error;
    auto table = StringsTable::Load(path, &error);
    ASSERT_TRUE(table) << error;
    EXPECT_EQ(*table->Find("k"), "v");
    EXPECT_FALSE(StringsTable::Load(dir.Path() / "none.strings", &error));
    EXPECT_NE(error.find("none.strings"), std::string::npos);
    const auto bad = dir.WriteFile("bad.strings", "\"k\" = ");
    EXPECT_FALSE(StringsTable::Load(bad, &error));
    EXPECT_NE(error.find("bad.strings: line 1"), std::string::npos) << error;
}

}  // namespace
