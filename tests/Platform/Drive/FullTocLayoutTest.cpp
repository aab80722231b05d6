// Full TOCs made from what the cdrom driver's ioctls tell.

#include <gtest/gtest.h>

#include "Platform/Drive/FullTocLayout.h"

namespace {

using platform::drive::FullTocFromFacts;
using platform::drive::TocFacts;

using Descriptor = std::vector<uint8_t>;

std::vector<Descriptor> Descriptors(const std::vector<uint8_t>& toc) {
    std::vector<Descriptor> out;
    for (size_t at = 4; at + 11 <= toc.size(); at += 11)
        out.emplace_back(toc.begin() + static_cast<long>(at),
                         toc.begin() + static_cast<long>(at) + 11);
    return out;
}

TEST(FullTocLayoutTest, OneSessionListsA0A1A2ThenTheTracks) {
    TocFacts facts;
    facts.tracks = {{1, 0x00, 0}, {2, 0x04, 250}};
    facts.leadOutLba = 290;
    const auto toc = FullTocFromFacts(facts);
    ASSERT_EQ(toc.size(), 4u + 5 * 11);
    EXPECT_EQ(toc[0] << 8 | toc[1], 2 + 5 * 11);
    EXPECT_EQ(toc[2], 1);
    EXPECT_EQ(toc[3], 1);
    const std::vector<Descriptor> expected = {
        {1, 0x10, 0, 0xA0, 0, 0, 0, 0, 1, 0x00, 0}, {1, 0x14, 0, 0xA1, 0, 0, 0, 0, 2, 0, 0},
        {1, 0x14, 0, 0xA2, 0, 0, 0, 0, 0, 5, 65},  // 290 + 150 = 00:05:65
        {1, 0x10, 0, 0x01, 0, 0, 0, 0, 0, 2, 0},    {1, 0x14, 0, 0x02, 0, 0, 0, 0, 0, 5, 25},
    };
    EXPECT_EQ(Descriptors(toc), expected);
}

TEST(FullTocLayoutTest, LastSessionStartSplitsTheTracksInTwoSessions) {
    TocFacts facts;
    facts.tracks = {{1, 0x04, 0}, {2, 0x04, 12'000}, {3, 0x04, 14'000}};
    facts.leadOutLba = 20'000;
    facts.lastSessionLba = 12'000;
    facts.discType = 0x20;
    const auto toc = FullTocFromFacts(facts);
    const auto d = Descriptors(toc);
    ASSERT_EQ(d.size(), 4u + 5u);
    EXPECT_EQ(toc[3], 2);
    // Session 1: track 1 alone, its lead-out where the gap before session 2 begins.
    EXPECT_EQ(d[0][0], 1);
    EXPECT_EQ(d[0][9], 0x20);
    EXPECT_EQ(d[1][8], 1);
    const uint32_t leadOut1 = d[2][8] * 4500u + d[2][9] * 75u + d[2][10];
    EXPECT_EQ(leadOut1, 12'000u - platform::drive::kFirstSessionGap + 150);
    EXPECT_EQ(d[3][3], 1);
    // Session 2: tracks 2 and 3 with the disc's lead-out.
    for (size_t i = 4; i < d.size(); ++i)
        EXPECT_EQ(d[i][0], 2) << i;
    EXPECT_EQ(d[4][8], 2);
    EXPECT_EQ(d[5][8], 3);
    EXPECT_EQ(d[6][8] * 4500u + d[6][9] * 75u + d[6][10], 20'150u);
}

TEST(FullTocLayoutTest, NoTracksNoToc) {
    EXPECT_TRUE(FullTocFromFacts({}).empty());
    TocFacts onlyLast;
    onlyLast.tracks = {{1, 0x04, 500}};
    onlyLast.lastSessionLba = 500;
    const auto toc = FullTocFromFacts(onlyLast);
    ASSERT_EQ(toc.size(), 4u + 4 * 11);
    EXPECT_EQ(toc[3], 1);
    EXPECT_EQ(toc[4], 1);
}

// Minutes are one byte: a driver's address at or beyond 256:00:00 has no MSF form, and
// writing it as a nearer one would read a track from the wrong place.
TEST(FullTocLayoutTest, AddressesBeyondMsfGiveNoToc) {
    constexpr uint32_t kFirstBeyond = 256 * 4500 - 150;
    const struct {
        const char* name;
        uint32_t track2, leadOut;
        bool toc;
    } cases[] = {
        {"last address MSF holds", kFirstBeyond - 1000, kFirstBeyond - 1, true},
        {"lead-out beyond", 1000, kFirstBeyond, false},
        {"track beyond", kFirstBeyond + 18'000, kFirstBeyond + 20'000, false},
    };
    for (const auto& c : cases) {
        TocFacts facts;
        facts.tracks = {{1, 0x04, 0}, {2, 0x04, c.track2}};
        facts.leadOutLba = c.leadOut;
        const auto toc = FullTocFromFacts(facts);
        EXPECT_EQ(!toc.empty(), c.toc) << c.name;
        if (toc.empty())
            continue;
        const auto d = Descriptors(toc);
        ASSERT_EQ(d.size(), 5u) << c.name;
        EXPECT_EQ(d[2][8] * 4500u + d[2][9] * 75u + d[2][10], c.leadOut + 150) << c.name;
        EXPECT_EQ(d[4][8] * 4500u + d[4][9] * 75u + d[4][10], c.track2 + 150) << c.name;
    }
}

}  // namespace
