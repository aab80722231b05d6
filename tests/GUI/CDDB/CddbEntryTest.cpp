/*
 * Checks the text side of the CDDB client without a server or a thread: undoing escapes, cutting a
 * line into tokens, splitting a disc title, collecting an entry and reading an answer code. Each
 * test feeds short literal strings to one function or class and compares the result. The inputs
 * lean towards damaged or unusual lines, since the results there are rules that the callers depend
 * on.
 */
#include <gtest/gtest.h>

#include "GUI/CDDB/CddbEntry.h"
#include "GUI/CDDB/StringParser.h"

namespace {

using namespace gui::cddb;
using gui::StringParser;

// An unknown escape loses its backslash and keeps its letter, while a lone backslash at the end
// stays.
TEST(CddbDecodeString, UndoesTheEntryEscapes) {
    const struct {
        QString in;
        QString out;
    } cases[] = {
        {QStringLiteral("a\\nb"), QStringLiteral("a\nb")},
        {QStringLiteral("a\\tb"), QStringLiteral("a\tb")},
        {QStringLiteral("a\\\\b"), QStringLiteral("a\\b")},
        {QStringLiteral("a\\xb"), QStringLiteral("axb")},
        {QStringLiteral("ends\\"), QStringLiteral("ends\\")},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeString(c.in), c.out) << c.in.toStdString();
}

TEST(CddbStringParser, GivesTokensThenTheRest) {
    const QString words = QStringLiteral("first second");
    StringParser parser(words, u' ');
    EXPECT_EQ(parser.nextToken(), QStringLiteral("first"));
    EXPECT_EQ(parser.nextToken(), QStringLiteral("second"));
    EXPECT_EQ(parser.nextToken(), QString());
    // Two separators in a row enclose an empty token. It compares equal to the QString() given at
    // the end of the text, so an empty token alone does not tell a caller that the text is used
    // up.
    const QString doubled = QStringLiteral("a  b c");
    StringParser twice(doubled, u' ');
    EXPECT_EQ(twice.nextToken(), QStringLiteral("a"));
    EXPECT_EQ(twice.nextToken(), QString());
    EXPECT_EQ(twice.remainder(), QStringLiteral("b c"));
    EXPECT_EQ(twice.remainder(), QString());
}

TEST(CddbSplitArtistTitle, KeepsTheFirstTwoParts) {
    EXPECT_EQ(SplitArtistTitle(QStringLiteral("A / B / C")).artist, QStringLiteral("A"));
    EXPECT_EQ(SplitArtistTitle(QStringLiteral("A / B / C")).title, QStringLiteral("B"));
    EXPECT_FALSE(SplitArtistTitle(QStringLiteral("Only")).artist.has_value());
    EXPECT_EQ(SplitArtistTitle(QStringLiteral("Only")).title, QStringLiteral("Only"));
}

TEST(CddbReadEntry, TwoLinesOfOneNumberMakeOneTitle) {
    const QStringList lines{QStringLiteral("TTITLE3=Part one,"), QStringLiteral("TTITLE3= two"),
                            QStringLiteral("TTITLEx=skipped"), QStringLiteral("TTITLE2"),
                            QStringLiteral(".")};
    // The "." must stop the reading: at() may not be called beyond the last line.
    qsizetype next = 0;
    const Entry entry = ReadEntry([&] { return lines.at(next++); });
    // The highest number, 3, makes a list of four, with empty strings for the numbers that got no
    // text. The line without a number and the one without "=" add nothing.
    EXPECT_EQ(entry.titles, (QStringList{{}, {}, {}, QStringLiteral("Part one, two")}));
    EXPECT_TRUE(entry.discTitle.isEmpty());
}

TEST(CddbLeadingNumber, ReadsTheAnswerCode) {
    EXPECT_EQ(LeadingNumber(QStringLiteral("210 rock")), 210);
    EXPECT_EQ(LeadingNumber(QStringLiteral("x210")), 0);
    // Fourteen nines come back as nine, a value that still fits an int.
    EXPECT_EQ(LeadingNumber(QStringLiteral("99999999999999")), 999999999);
}

}  // namespace
