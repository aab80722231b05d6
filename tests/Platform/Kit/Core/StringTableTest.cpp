/*
 * Feeds small string-table texts to StringTable::parse() and compares the resulting table with
 * what each case expects. The texts and answers sit in one list at the end, and a single
 * parameterised test body runs once per case. Lookups go through value(), which answers an absent
 * key with the key itself.
 */
#include "Platform/Kit/Core/Resources/StringTable.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using platform::kit::StringTable;

struct StringTableCase {
    const char* name;
    const char* text;
    std::map<QString, QString> expected;
    // Entries the parser must keep. It can be smaller than `expected`, which also lists absent
    // keys: the comments case looks up four keys in a table of 2, and "b" and "no" come back as
    // themselves.
    qsizetype size;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on failure instead
// of the raw bytes.
void PrintTo(const StringTableCase& c, std::ostream* os) {
    *os << c.name;
}

class StringTableTest : public ::testing::TestWithParam<StringTableCase> {};

TEST_P(StringTableTest, ReadsEntries) {
    const StringTable table = StringTable::parse(GetParam().text);
    EXPECT_EQ(table.size(), GetParam().size);
    for (const auto& [key, value] : GetParam().expected)
        EXPECT_EQ(table.value(key), value) << key.toStdString();
}

// Reading ends at the first malformed entry and keeps what came before: with the semicolon missing
// after "b", neither "c" nor "d" is in the table and its size is 1. Case names become test names,
// so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringTableTest,
    ::testing::Values(
        StringTableCase{"plain",
             "\xEF\xBB\xBF\"OK\" = \"OK\";\n\"-1171\"=\"Drive not open\" ;",
             {{"OK", "OK"}, {"-1171", "Drive not open"}},
             2},
        StringTableCase{"escapes",
             R"("q" = "say \"hi\" \\ \n\t\r \U00e9\U00FC \uD83D\uDE00";)",
             {{"q", QString::fromUtf8("say \"hi\" \\ \n\t\r éü 😀")}},
             1},
        StringTableCase{"comments",
             "/* block\n \"no\" = \"no\"; */ \"a\" = /* mid */ \"1\"; // line \"b\" = \"2\";\n"
             "\"c\" = \"3\";",
             {{"a", "1"}, {"b", "b"}, {"c", "3"}, {"no", "no"}},
             2},
        StringTableCase{"duplicateKeyLastWins",
             "\"k\" = \"first\";\n\"k\" = \"second\";",
             {{"k", "second"}},
             1},
        StringTableCase{"missingKeyShowsKey", "\"k\" = \"v\";", {{"Missing Key", "Missing Key"}}, 1},
        StringTableCase{"brokenLineKeepsEarlierEntries",
             "\"a\" = \"1\";\n\"b\" = \"2\"\n\"c\" = \"3\";\n\"d\" = \"4\";",
             {{"a", "1"}, {"c", "c"}, {"d", "d"}},
             1},
        StringTableCase{"unterminatedString", "\"a\" = \"1\";\n\"b\" = \"open", {{"a", "1"}}, 1},
        StringTableCase{"badUnicodeEscape", "\"a\" = \"1\";\n\"b\" = \"\\U12G4\";", {{"a", "1"}}, 1},
        StringTableCase{"unknownEscape", "\"a\" = \"1\";\n\"b\" = \"\\x\";", {{"a", "1"}, {"b", "b"}}, 1},
        StringTableCase{"notUtf8", "\"a\" = \"1\";\n\"b\" = \"\xC3\";", {{"a", "1"}, {"b", "b"}}, 1},
        StringTableCase{"unterminatedComment", "\"a\" = \"1\"; /* open", {{"a", "1"}}, 1},
        StringTableCase{"utf8Values",
             "\"Byte(s)\" = \"Octet(s) – é\";",
             {{"Byte(s)", QString::fromUtf8("Octet(s) – é")}},
             1},
        StringTableCase{"empty", "", {{"All", "All"}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
