#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Engine/Names/CS_IsoNames.h"

namespace {

struct Iso83Case {
    const char* title;
    uint32_t number;
    bool folder;
    bool version;
    const char* expected;
};

class Iso83Name : public testing::TestWithParam<Iso83Case> {};

TEST_P(Iso83Name, MakesTheIdentifier) {
    const Iso83Case& c = GetParam();
    char out[32];
    const uint16_t length = CS_To_ISO_8_3_Name(c.title, out, c.number, c.folder, c.version);
    EXPECT_STREQ(out, c.expected) << c.title;
    EXPECT_EQ(length, std::strlen(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Examples, Iso83Name,
    testing::Values(Iso83Case{"Read Me.txt", 0, false, true, "READ_ME.TXT;1"},
                    Iso83Case{"archive.tar.gz", 0, false, true, "ARCHI~AR.GZ;1"},
                    Iso83Case{"LONGFILENAME", 0, false, true, "LONGFILE.NAM;1"},
                    Iso83Case{"My Folder", 12, true, true, "MY_FOL12"},
                    Iso83Case{"My Folder", 0, true, true, "MY_FOLDE"},
                    Iso83Case{"short", 0, false, false, "SHORT."},
                    Iso83Case{"short", 7, false, true, "SHORT7.;1"},
                    Iso83Case{"LONGFILENAME", 42, false, false, "LONGFILE.N42"},
                    Iso83Case{"document.html", 3, false, false, "DOCUMEN3.HTM"},
                    Iso83Case{"a.b", 5, false, false, "A5.B"},
                    Iso83Case{"name_", 0, false, false, "NAME."},
                    Iso83Case{"\xC3\xA9t\xC3\xA9.doc", 0, false, false, "__T__.DOC"},
                    // Past 999 the number keeps replacing the base's last characters.
                    Iso83Case{"IMG_20230101_000001.jpg", 1000, false, true, "IMG_1000.JPG;1"},
                    Iso83Case{"project_0000", 12345, true, false, "PRO12345"},
                    Iso83Case{"LONGFILENAME", 1234, false, true, "LONGFIL1.234;1"},
                    Iso83Case{"x.txt", 99999999, false, true, "99999999.TXT;1"}));

// Titles of one family share every identifier, so a search for a free one may go on where
// the family's last search stopped.
TEST(CS_Iso83Title, TitlesOfOneFamilyShareEveryIdentifier) {
    const struct {
        const char* a;
        const char* b;
        bool folder;
        bool sameFamily;
    } cases[] = {
        {"holiday_picture_000101.jpg", "holiday-xx-000901.jpg", false, true},
        {"holiday_picture_000101.jpg", "holiday_picture_000102.jpg", false, false},
        {"LONGFILENAME1", "LONGFILENAME2", false, true},
        {"LONGFILENAM", "LONGFILENAM1", false, true},
        {"project_0001", "project_0002", true, true},
        {"ab_", "ab", false, false},  // same plain name, different numbered ones
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const CS_Iso83Title a(c.a, c.folder), b(c.b, c.folder);
        EXPECT_EQ(a.Family() == b.Family(), c.sameFamily);
        if (!c.sameFamily)
            continue;
        for (uint32_t n : {0u, 1u, 7u, 42u, 999u, 1000u, 123456u, 99999999u})
            EXPECT_EQ(a.Name(n, true), b.Name(n, true)) << n;
    }
}

TEST(CS_To_ISO_8_3_Name, RefusesMissingArguments) {
    char out[16];
    EXPECT_EQ(CS_To_ISO_8_3_Name(nullptr, out, 0, false, true), 0);
    EXPECT_EQ(CS_To_ISO_8_3_Name("a", nullptr, 0, false, true), 0);
}

TEST(CS_To_ISO_8_3_Name, HugeNumberStillFitsFifteenBytes) {
    char out[15];
    const uint16_t length = CS_To_ISO_8_3_Name("some name.txt", out, 4294967295u, false, true);
    EXPECT_LE(length, 14);
    EXPECT_EQ(std::strlen(out), length);
}

TEST(CS_To_A_Chars_Set, MapsToACharactersWithoutTerminator) {
    char out[16];
    std::memset(out, ' ', sizeof out);
    const uint16_t count = CS_To_A_Chars_Set("Ab c!#$@[`~\x7F\xC3.", out, sizeof out);
    EXPECT_EQ(count, 14);
    EXPECT_EQ(std::string(out, 16), "AB C!________.  ");
}

TEST(CS_To_A_Chars_Set, CopiesAtMostOutSizeLessOne) {
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(CS_To_A_Chars_Set("abcdef", out, sizeof out), 3);
    EXPECT_EQ(std::string(out, 4), "ABCx");
    EXPECT_EQ(CS_To_A_Chars_Set("", out, sizeof out), 0);
    EXPECT_EQ(CS_To_A_Chars_Set(nullptr, out, sizeof out), 0);
    EXPECT_EQ(CS_To_A_Chars_Set("a", out, 0), 0);
}

TEST(CS_To_D_Chars_Set, MapsToDCharactersAndTerminates) {
    char out[16];
    EXPECT_EQ(CS_To_D_Chars_Set("My Disc-1.0", out, sizeof out), 11);
    EXPECT_STREQ(out, "MY_DISC_1_0");
    EXPECT_EQ(CS_To_D_Chars_Set("abcdef", out, 4), 3);
    EXPECT_STREQ(out, "ABC");
}

TEST(CS_ULong_To_Chars, WritesDigitsOnlyWhenTheyFit) {
    char out[8] = "zzzzzzz";
    EXPECT_EQ(CS_ULong_To_Chars(12345, out, 5), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(CS_ULong_To_Chars(12345, out, 6), 5);
    EXPECT_STREQ(out, "12345");
    EXPECT_EQ(CS_ULong_To_Chars(0, out, 2), 1);
    EXPECT_STREQ(out, "0");
    EXPECT_EQ(CS_ULong_To_Chars(1, nullptr, 8), 0);
    char untouched = 'u';
    EXPECT_EQ(CS_ULong_To_Chars(1, &untouched, 0), 0);  // no room at all: nothing written
    EXPECT_EQ(untouched, 'u');
}

TEST(CS_TruncateFileName, KeepsTheExtensionAndMarks) {
    const std::string name = std::string(36, 'n') + ".txt";  // 40 bytes
    char out[32];
    ASSERT_EQ(CS_TruncateFileName(name.c_str(), out, 2, 31), 0);
    EXPECT_EQ(std::string(out), std::string(25, 'n') + "~2.txt");
    ASSERT_EQ(CS_TruncateFileName(name.c_str(), out, 0, 31), 0);
    EXPECT_EQ(std::string(out), std::string(27, 'n') + ".txt");
}

TEST(CS_TruncateFileName, ShortNamesAndNamesWithoutExtension) {
    char out[32];
    ASSERT_EQ(CS_TruncateFileName("short.txt", out, 9, 31), 0);
    EXPECT_STREQ(out, "short.txt");
    ASSERT_EQ(CS_TruncateFileName(std::string(40, 'x').c_str(), out, 123, 31), 0);
    EXPECT_EQ(std::string(out), std::string(27, 'x') + "~123");
    // A dot further back than five bytes is no extension.
    ASSERT_EQ(CS_TruncateFileName((std::string(30, 'x') + ".longer").c_str(), out, 0, 31), 0);
    EXPECT_EQ(std::string(out), std::string(30, 'x') + ".");
}

TEST(CS_TruncateFileName, NeverSplitsAUtf8Character) {
    // 'é' is two bytes; the cut at 27 bytes would fall inside the fourteenth one.
    std::string name;
    for (int i = 0; i < 18; ++i) {
        name += "\xC3\xA9";
    }
    name += ".txt";
    char out[32];
    ASSERT_EQ(CS_TruncateFileName(name.c_str(), out, 0, 31), 0);
    EXPECT_EQ(std::string(out), name.substr(0, 26) + ".txt");
    ASSERT_EQ(CS_TruncateFileName(name.c_str(), out, 7, 31), 0);  // mark of 2 bytes: cut at 25
    EXPECT_EQ(std::string(out), name.substr(0, 24) + "~7.txt");
}

TEST(CS_TruncateFileName, BytesThatAreNotUtf8AreCutWhereTheyStand) {
    // Latin-1 degree signs (0xB0) look like UTF-8 continuation bytes but belong to no character.
    const std::string degrees(40, '\xB0');
    char out[32];
    ASSERT_EQ(CS_TruncateFileName(degrees.c_str(), out, 0, 31), 0);
    EXPECT_EQ(std::string(out), degrees.substr(0, 31));
    ASSERT_EQ(CS_TruncateFileName((degrees + ".txt").c_str(), out, 4, 31), 0);
    EXPECT_EQ(std::string(out), degrees.substr(0, 25) + "~4.txt");
    const std::string plusMinus = std::string(30, 'a') + "\xB1\xB1";  // "aaa...a±±" in Latin-1
    ASSERT_EQ(CS_TruncateFileName(plusMinus.c_str(), out, 0, 31), 0);
    EXPECT_EQ(std::string(out), plusMinus.substr(0, 31));
}

TEST(CS_TruncateFileName, Refusals) {
    char out[8];
    EXPECT_EQ(CS_TruncateFileName(nullptr, out, 0, 5), -1);
    EXPECT_EQ(CS_TruncateFileName("", out, 0, 5), -1);
    EXPECT_EQ(CS_TruncateFileName("abcdefgh", nullptr, 0, 5), -1);
    EXPECT_EQ(CS_TruncateFileName("abcdefgh.txt", out, 123, 5), -1);  // mark longer than the room
}

}  // namespace
