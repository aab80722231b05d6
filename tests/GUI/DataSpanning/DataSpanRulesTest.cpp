// Disc spanning's rules as tables: the next disc's verdict, megabytes, the formats that do
// not span, and the bytes of a log line.

#include <gtest/gtest.h>

#include "GUI/DataWindow/DataSpanRules.h"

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

}  // namespace spanrules
}  // namespace dataspanningtest
