/*
 * Runs format() over a table of calls and compares the UTF-8 bytes of each result with the
 * expected text. A FormatCase keeps its call in a lambda, so the formatting happens inside the
 * test body and not while the suites are registered. The first suite holds calls whose arguments
 * suit the format string or convert to it; the second holds calls that do not fit, which must
 * still return a bounded text.
 */
#include "Platform/Kit/Core/Resources/Format.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::kit::format;

struct FormatCase {
    const char* name;
    std::function<QString()> make;
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FormatCase. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << c.name;
}

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, FormatsAsThePrintfFamily) {
    EXPECT_EQ(GetParam().make().toStdString(), GetParam().expected);
}

const QString kTitle = QStringLiteral("Größe");

// Some values sit past a type's edge: 4000000000 does not fit a signed 32-bit int, 8589934592 is
// 2^33, and -1 through %u wraps to 2^32 - 1 = 4294967295.
INSTANTIATE_TEST_SUITE_P(
    QuotedStrings, FormatTest,
    ::testing::Values(
        FormatCase{"numberedTrack", [] { return format("%d. %s %s @ %s", 3, "Artist", "Title", "2:05"); },
             "3. Artist Title @ 2:05"},
        FormatCase{"joined", [] { return format("%@%@", kTitle, QStringLiteral("/")); }, "Größe/"},
        FormatCase{"path", [] { return format("%@/%@/%@", "/tmp", "a b", kTitle); }, "/tmp/a b/Größe"},
        FormatCase{"tempName", [] { return format("pyqt%u", 4000000000u); }, "pyqt4000000000"},
        FormatCase{"megabytes", [] { return format("%d MB", 700); }, "700 MB"},
        FormatCase{"countAndWord", [] { return format("%d %@", 2, QStringLiteral("Tracks")); },
             "2 Tracks"},
        FormatCase{"elapsed", [] { return format("%@\nTime Elapsed: %@", "Done", "00:03:01"); },
             "Done\nTime Elapsed: 00:03:01"},
        FormatCase{"clock", [] { return format("%02d:%02d:%02d", 1, 2, 30); }, "01:02:30"},
        FormatCase{"long", [] { return format("%ld blocks", 8589934592LL); }, "8589934592 blocks"},
        FormatCase{"hex", [] { return format("%x/%X", 255, 0xabcu); }, "ff/ABC"},
        FormatCase{"percent", [] { return format("100%% %d%%", 5); }, "100% 5%"},
        FormatCase{"real", [] { return format("%4.2ffps", 29.97); }, "29.97fps"},
        FormatCase{"numberAsObject", [] { return format("%@ Mhz", 1250); }, "1250 Mhz"},
        FormatCase{"negativeUnsigned", [] { return format("%u", -1); }, "4294967295"},
        FormatCase{"width", [] { return format("[%5s][%-3d]", "ab", 7); }, "[   ab][7  ]"}),
    [](const auto& info) { return std::string(info.param.name); });

// A conversion without a usable argument gives nothing while the text around it stays, so "%@ and
// %d" with one argument keeps its trailing space. An unknown conversion is copied as written.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, FormatTest,
    ::testing::Values(FormatCase{"missingArgument", [] { return format("%@ and %d", "one"); },
                           "one and "},
                      FormatCase{"textForNumber", [] { return format("%d!", "text"); }, "!"},
                      FormatCase{"unknownConversion", [] { return format("%y %k", 1); }, "%y %k"},
                      FormatCase{"trailingPercent", [] { return format("50%"); }, "50%"},
                      FormatCase{"hugeWidth",
                           [] {
                               // The exact padding is left open: the case asks that the result
                               // stay within 1024 characters instead of the 999999999 requested.
                               return format("%999999999d", 1).size() <= 1024 ? QString("ok")
                                                                              : QString("big");
                           },
                           "ok"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
