// Disc spanning's rules as tables: the next disc's verdict, megabytes, the formats that do
// not span, and the bytes of a log line.

#include <gtest/gtest.h>

#include "GUI/DataWindow/DataSpanRules.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Format.h"

namespace dataspanningtest {
namespace spanrules {

using gui::NextDiscVerdict;

TEST(DataSpanRulesTest, TheNextDiscIsJudgedByItsStateAndItsFreeBlocks) {
    struct Case {
        const char* what;
        bool hasDisc;
        uint8_t status;
        uint32_t freeBlocks;
        NextDiscVerdict expected;
    };
    const uint32_t largest = 40'960;
    const Case cases[] = {
        {"no disc", false, 0, 0, NextDiscVerdict::Wait},
        {"closed", true, 1, 300'000, NextDiscVerdict::NotBlank},
        {"appendable", true, 2, 300'000, NextDiscVerdict::NotBlank},
        {"blank, exactly the largest item", true, 0, largest, NextDiscVerdict::TooSmall},
        {"blank, one block more", true, 0, largest + 1, NextDiscVerdict::Burn},
        {"blank, smaller", true, 0, 100, NextDiscVerdict::TooSmall},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::nextDiscVerdict(c.hasDisc, c.status, c.freeBlocks, largest), c.expected)
            << c.what;
}

TEST(DataSpanRulesTest, MegabytesAreBlocksOver512RoundedDown) {
    EXPECT_EQ(gui::blocksToMB(511), 0u);
    EXPECT_EQ(gui::blocksToMB(512), 1u);
    EXPECT_EQ(gui::blocksToMB(40'960), 80u);
}

TEST(DataSpanRulesTest, DvdVideoAndTheHfsFormatsDoNotSpan) {
    for (uint32_t format : {64u, 513u, 257u, 1u})
        EXPECT_TRUE(gui::formatRefusesSpanning(format)) << format;
    for (uint32_t format : {256u, 512u, 514u, 258u, 2u, 16u, 32u, 48u})
        EXPECT_FALSE(gui::formatRefusesSpanning(format)) << format;
    for (const gui::DiscSize& size : gui::kDiscSizes)
        EXPECT_GE(size.blocks, gui::kSmallestDiscSizeTag) << size.key;
}

TEST(DataSpanRulesTest, ALogLineIsUtf16BigEndianWithItsOwnByteOrderMark) {
    const QByteArray line =
        gui::spanLogLine(QStringLiteral("Docs\\a.txt"), QStringLiteral("Backup"), 2);
    QByteArray expected("\xFE\xFF", 2);
    for (char c : std::string("Docs\\a.txt (Backup-2)\r")) {
        expected.append('\0');
        expected.append(c);
    }
    EXPECT_EQ(line.toHex(' '), expected.toHex(' '));
    // A volume name beyond ASCII is written as UTF-16 too.
    const QByteArray accented = gui::spanLogLine(QStringLiteral("x"), QStringLiteral("\u00c4"), 1);
    EXPECT_EQ(accented.mid(2, 4).toHex(), QByteArray("00780020"));
    EXPECT_EQ(accented.mid(8, 2).toHex(), QByteArray("00c4"));
}

// A set given up at disc 3: what the plan put on discs 1 and 2 is written, the rest on none.
TEST(DataSpanRulesTest, FilesPlannedForTheDiscASetWasGivenUpAtAreOnNoDisc) {
    struct Case {
        uint32_t planned;
        uint32_t firstUnwritten;
        uint32_t expected;
    };
    const Case cases[] = {
        {1, 0, 1}, {4, 0, 4},             // a finished set keeps every number
        {1, 3, 1}, {2, 3, 2},             // written before the set was given up
        {3, 3, 0}, {4, 3, 0}, {0, 3, 0},  // planned for the given-up disc, later, or never
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::writtenDiscOf(c.planned, c.firstUnwritten), c.expected)
            << c.planned << " of a set given up at " << c.firstUnwritten;
}

TEST(DataSpanRulesTest, TheFilesOnNoDiscAreNamedUpToTenThenCounted) {
    QStringList paths;
    for (int i = 1; i <= 12; ++i)
        paths << QStringLiteral("Docs/file%1.txt").arg(i);
    const QStringList few = gui::unwrittenItemsText(paths.mid(0, 2)).split(u'\n');
    EXPECT_EQ(few,
              (QStringList{gui::GuiString(gui::GuiKey("Items On No Disc")), paths[0], paths[1]}));
    const QStringList many = gui::unwrittenItemsText(paths).split(u'\n');
    ASSERT_EQ(many.size(), 12);
    EXPECT_EQ(many[10], paths[9]);
    EXPECT_EQ(many[11],
              platform::kit::format(gui::GuiString(gui::GuiKey("More Items On No Disc")), 2));
    EXPECT_FALSE(many.contains(paths[10]));
}

}  // namespace spanrules
}  // namespace dataspanningtest
