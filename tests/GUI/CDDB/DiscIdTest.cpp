/*
 * Checks how a disc's full TOC becomes the CDDB query line with its id, track count, frame offsets
 * and length in seconds. The tests list descriptors, FullToc packs them into the bytes a drive
 * would return, and Query passes those to QueryLine. One result is compared with an independent
 * reader, the others with fixed lines. Further cases cover several sessions, missing or repeated
 * descriptors, no TOC at all and a wrong length field.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GUI/CDDB/DiscId.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"

namespace {

using gui::cddb::QueryLine;

struct Descriptor {
    uint8_t session;
    uint8_t adr;
    uint8_t point;
    uint8_t minutes, seconds, frames;
};

// A full TOC (READ TOC format 2) of `descriptors`.
std::vector<uint8_t> FullToc(const std::vector<Descriptor>& descriptors) {
    std::vector<uint8_t> toc(4);
    // The length field leaves out its own two bytes but counts the two session bytes after it.
    // Five descriptors give 2 + 55 = 57 in a TOC of 59 bytes.
    const size_t length = 2 + descriptors.size() * 11;
    toc[0] = static_cast<uint8_t>(length >> 8);
    toc[1] = static_cast<uint8_t>(length);
    toc[2] = 1;
    toc[3] = descriptors.empty() ? 1 : descriptors.back().session;
    for (const Descriptor& d : descriptors) {
        // ADR sits in the high half of the second byte, with the control half 0. The position goes
        // into the last three bytes; the earlier time fields stay 0.
        const uint8_t bytes[11] = {d.session, static_cast<uint8_t>(d.adr << 4 | 0), 0, d.point, 0,
                                   0, 0, 0, d.minutes, d.seconds, d.frames};
        toc.insert(toc.end(), bytes, bytes + 11);
    }
    return toc;
}

std::string Query(const std::vector<Descriptor>& descriptors) {
    const std::vector<uint8_t> toc = FullToc(descriptors);
    return QueryLine(toc.data(), static_cast<int>(toc.size()));
}

const std::vector<Descriptor> kTwoTracks = {
    {1, 1, 0xA0, 1, 0, 0}, {1, 1, 0xA1, 2, 0, 0},  {1, 1, 0xA2, 4, 26, 50},
    {1, 1, 1, 0, 2, 0},    {1, 1, 2, 2, 13, 25},
};

TEST(DiscId, TwoTrackQueryMatchesAnIndependentDiscId) {
    // Track 2 at 2:13:25 is 133 * 75 + 25 = 10000 frames. The start seconds 2 and 133 have the
    // digit sum 2 + 7 = 9, the lead-out at 266 seconds is 264 (0x108) after the first track, and
    // there are 2 tracks: 09 0108 02.
    EXPECT_EQ(Query(kTwoTracks), "cddb query 9010802 2 150 10000 266\n\r");
    // The independent reader prints eight digits; the query prints no leading zeros.
    const auto run = isotest::RunTool(
        {"/usr/bin/python3", "-c",
         "import libdiscid; print(libdiscid.put(1, 2, 20000, [150, 10000]).freedb_id)"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(std::stoul(run.output, nullptr, 16), 0x9010802u);
}

struct TocCase {
    const char* name;
    std::vector<Descriptor> descriptors;
    std::string query;
};

// In the first case the digit sums 2 + 7 + 6 give 0x0f, and 540 - 2 = 538 is 0x21a. Where the
// offsets are emptied the length is 0 too, and the id matches 0 - 2 seconds: -2 moved up by 8 bits
// is fffffe00, plus the count of 1.
const TocCase kTocCases[] = {
    // Audio tracks 1-2 in the first session, a data track 3 in the second: the second
    // lead-out counts.
    {"CdExtraInTwoSessions",
     {{1, 1, 1, 0, 2, 0},
      {1, 1, 2, 2, 13, 25},
      {1, 1, 0xA2, 4, 26, 50},
      {2, 5, 0xB0, 5, 0, 0},
      {2, 1, 3, 5, 30, 0},
      {2, 1, 0xA2, 9, 0, 0}},
     "cddb query f021a03 3 150 10000 24750 540\n\r"},
    {"DataTrackWithAdr1IsCounted",
     {{1, 1, 1, 0, 2, 0}, {1, 1, 0xA2, 1, 0, 0}},
     "cddb query 2003a01 1 150 60\n\r"},
    {"AnotherAdrEmptiesTheOffsetsButKeepsTheCount",
     {{1, 1, 1, 0, 2, 0}, {1, 2, 2, 2, 13, 25}, {1, 1, 0xA2, 4, 26, 50}},
     "cddb query fffffe01 1  0\n\r"},
    {"NoLeadOutEmptiesTheOffsets", {{1, 1, 1, 0, 2, 0}}, "cddb query fffffe01 1  0\n\r"},
    {"RepeatedPointsAreCountedOnce",
     {{1, 1, 1, 0, 2, 0}, {1, 1, 1, 0, 2, 0}, {1, 1, 2, 2, 13, 25}, {1, 1, 2, 2, 13, 25},
      {1, 1, 0xA2, 4, 26, 50}},
     "cddb query 9010802 2 150 10000 266\n\r"},
};

class TocQueries : public ::testing::TestWithParam<TocCase> {};

TEST_P(TocQueries, GiveTheQueryLine) {
    EXPECT_EQ(Query(GetParam().descriptors), GetParam().query);
}

INSTANTIATE_TEST_SUITE_P(DiscId, TocQueries, ::testing::ValuesIn(kTocCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A null pointer and a bare four-byte header give the same line. The two spaces are there because
// the offset list between them is empty.
TEST(DiscId, NoTocGivesIdZero) {
    EXPECT_EQ(QueryLine(nullptr, 0), "cddb query 0 0  0\n\r");
    const std::vector<uint8_t> empty = FullToc({});
    EXPECT_EQ(QueryLine(empty.data(), static_cast<int>(empty.size())), "cddb query 0 0  0\n\r");
}

// Three rounds of 99 points make 297 track descriptors, far more than there are track numbers.
// Each point must reuse its entry, which leaves the lead-out at index 99, right after tracks 0 to
// 98; 70 minutes are 4200 seconds.
TEST(DiscId, ManyRepeatedPointsStayInsideTheTable) {
    std::vector<Descriptor> descriptors;
    for (int round = 0; round < 3; ++round)
        for (uint8_t point = 1; point <= 99; ++point)
            descriptors.push_back({1, 1, point, static_cast<uint8_t>(point / 2), 2, 0});
    descriptors.push_back({1, 1, 0xA2, 70, 0, 0});
    gui::cddb::CdToc cdtoc;
    std::string offsets;
    int seconds = 0;
    const std::vector<uint8_t> toc = FullToc(descriptors);
    EXPECT_EQ(gui::cddb::getAudioTOC(toc.data(), static_cast<int>(toc.size()), cdtoc, offsets,
                                     &seconds),
              99);
    EXPECT_EQ(cdtoc[99].minutes, 70);
    EXPECT_EQ(seconds, 4200);
}

TEST(DiscId, ADeclaredLengthBeyondTheDataIsCut) {
    std::vector<uint8_t> toc = FullToc(kTwoTracks);
    // The field now claims 0xFF39 = 65337 bytes while 59 are passed. The size argument has to win,
    // and the line is the same as for the intact TOC.
    toc[0] = 0xFF;
    EXPECT_EQ(QueryLine(toc.data(), static_cast<int>(toc.size())),
              "cddb query 9010802 2 150 10000 266\n\r");
}

}  // namespace
