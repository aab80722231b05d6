// The control files byte by byte: disc addresses, ENTRIES, the PSD lists, SEARCH.DAT and
// TRACKS.SVD, and the layout of the track.

#include "Engine/DPMs/VideoCD/ControlFiles.h"

#include <gtest/gtest.h>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/VideoCD/DPM_VCD_DataTrack.h"
#include "Engine/DPMs/VideoCD/DiscAddress.h"
#include "Engine/DPMs/VideoCD/SearchPoints.h"
#include "Engine/MPEG/IFrameIndex.h"
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"

namespace {

using byteorder::LoadBE16;
using vcdtest::Movie;

TEST(DataTrackLayout, SectorsByKindAndMenus) {
    struct Case {
        uint16_t n;
        bool menus;
        bool videoCD;
        uint32_t sectors;
    } cases[] = {{1, false, true, 300},   {98, false, false, 300}, {1, true, true, 528},
                 {2, true, true, 828},    {2, true, false, 878},   {98, true, true, 29628},
                 {98, true, false, 29678}};
    for (const Case& c : cases)
        EXPECT_EQ(DPM_VCD_DataTrack::DataTrackSectors(c.n, c.menus, c.videoCD), c.sectors)
            << c.n << " " << c.menus << " " << c.videoCD;
}

TEST(DiscAddress, BlocksBecomeBcdMinutesSecondsFramesWithTheLimitAt99) {
    struct Case {
        uint32_t block;
        uint8_t msf[3];
    } cases[] = {{0, {0x00, 0x02, 0x00}},
                 {135000, {0x30, 0x02, 0x00}},
                 {4500 * 99 - 150, {0x99, 0x00, 0x00}},
                 {4500 * 100 - 150 + 74, {0x99, 0x00, 0x74}},
                 {4500 * 120, {0x99, 0x02, 0x00}},
                 {0xFFFFFFFF, {0x99, 0x12, 0x45}}};
    for (const Case& c : cases) {
        uint8_t out[3] = {};
        vcd::StoreBlockAddress(out, c.block);
        EXPECT_EQ(out[0], c.msf[0]) << c.block;
        EXPECT_EQ(out[1], c.msf[1]) << c.block;
        EXPECT_EQ(out[2], c.msf[2]) << c.block;
    }
}

TEST(Entries, OneEntryPerMovieWithTrackNumberAndStart) {
    const MPEG_TrackInfo movies[] = {Movie(450, 1000, 10), Movie(135000, 1000, 10)};
    uint8_t sector[2048] = {};
    vcd::WriteEntries(sector, {vcd::DiscKind::kSuperVideoCD, false, movies});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 8), "ENTRYVCD");
    EXPECT_EQ(sector[8], 1);
    EXPECT_EQ(LoadBE16(sector + 10), 2);
    const uint8_t expected[] = {0x02, 0x00, 0x08, 0x00, 0x03, 0x30, 0x02, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(sector + 12, sector + 21),
              std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST(Psd, OneMovieMakesThreeListsAndTheEndList) {
    const std::vector<uint8_t> psd = vcd::BuildPsd(1);
    const std::vector<uint8_t> expected = {
        // A0 at 0: menu page of movie 1, 24 bytes
        0x18, 0, 1, 1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x03, 0x00, 0x03, 30,
        0x81, 0x03, 0xE8, 0x00, 0x03, 0, 0,
        // B0 at 24: activated still, then play list P0
        0x18, 0, 0, 1, 0x80, 0x02, 0xFF, 0xFF, 0x00, 0x06, 0xFF, 0xFF, 0x00, 0x06, 0x00, 0x06, 1,
        0x81, 0x03, 0xE9, 0, 0, 0, 0,
        // P0 at 48: play track 2
        0x10, 1, 0x80, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x00, 0x02,
        // end list at 64
        0x1F, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(psd, expected);
}

TEST(Psd, ListsOfFourMoviesLinkInACircle) {
    const std::vector<uint8_t> psd = vcd::BuildPsd(4);
    // A = 32 bytes, B = 24: A_i at 56 i; P0 at 224, P sizes 24, 24, 24, 16; end at 312.
    ASSERT_EQ(psd.size(), 320u);
    auto at = [&](size_t offset) { return LoadBE16(psd.data() + offset); };
    EXPECT_EQ(at(0 + 6), 168 / 8);               // A0 previous: A3
    EXPECT_EQ(at(168 + 8), 0);                   // A3 next: A0
    EXPECT_EQ(at(56 + 4), 0x8003);               // A1's ID
    EXPECT_EQ(at(56 + 18), 1002);                // A1 shows movie 2's normal still
    EXPECT_EQ(at(56 + 20 + 6), (168 + 32) / 8);  // A1's fourth selection: B3
    EXPECT_EQ(at(88 + 8), 248 / 8);              // B1 plays P1 at 248
    EXPECT_EQ(psd[248 + 1], 3);                  // P1 plays movies 2..4
    EXPECT_EQ(at(248 + 2), 0x800A);
    EXPECT_EQ(at(248 + 14), 3);
    EXPECT_EQ(at(248 + 18), 5);
    EXPECT_EQ(psd[312], 0x1F);
}

TEST(Tracks, PlayingTimesInWholeSecondsAndContentByStandard) {
    const MPEG_TrackInfo movies[] = {Movie(0, 100, 3599.7), Movie(0, 100, 7200, "b", false)};
    uint8_t sector[2048] = {};
    vcd::WriteTracks(sector, {vcd::DiscKind::kSuperVideoCD, false, movies});
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sector), 8), "TRACKSVD");
    const uint8_t expected[] = {1, 0, 2, 0x59, 0x59, 0x00, 0x99, 0x00, 0x00, 0x1D, 0x0D, 0};
    EXPECT_EQ(std::vector<uint8_t>(sector + 8, sector + 20),
              std::vector<uint8_t>(std::begin(expected), std::end(expected)));
}

TEST(Search, EntriesStopAtTheFileSize) {
    vcdtest::OwnedIndex first(20000), second(20000);
    const MPEG_TrackInfo movies[] = {Movie(1000, 50000, 20000, "a", true, first.bytes),
                                     Movie(60000, 50000, 20000, "b", true, second.bytes)};
    std::vector<uint8_t> file(vcd::kSearchBytes + 16, 0xEE);
    std::fill(file.begin(), file.begin() + vcd::kSearchBytes, 0);
    EXPECT_EQ(vcd::WriteSearch(file.data(), {vcd::DiscKind::kSuperVideoCD, false, movies}, 30),
              33446u);
    EXPECT_EQ(LoadBE16(file.data() + 10), 33446);
    // Entry 20,000 is the second movie's first: block 60000 + 30, address 13:22:30.
    const uint8_t* e = file.data() + 13 + 3 * 20000;
    EXPECT_EQ(e[0], 0x13);
    EXPECT_EQ(e[1], 0x22);
    EXPECT_EQ(e[2], 0x30);
    EXPECT_EQ(file[vcd::kSearchBytes], 0xEE);  // nothing written past the file
}

// Each half second from the first picture shown takes the pack of the last I picture shown by
// then (the first when none is yet), up to the end of the last picture; a record that does not
// say when its pictures are shown runs from its first I picture to its last.
TEST(Search, EachHalfSecondTakesTheLastIPictureShownByThen) {
    struct Case {
        const char* name;
        std::vector<double> iTimes;  // I picture k lies in pack 10 k
        double first;
        double seconds;
        std::vector<uint32_t> packs;
    };
    const Case cases[] = {
        {"every 0.6 s", {0.54, 1.14, 1.74, 2.34}, 0.54, 2.4, {0, 0, 10, 20, 30}},
        {"the same tick as a step", {0.5, 1.0, 1.5}, 0.5, 1.5, {0, 10, 20}},
        {"just after each step", {0.5, 1.0005, 1.501}, 0.5, 1.5015, {0, 0, 10, 20}},
        {"leading pictures before the first I picture", {0.62, 1.12}, 0.54, 1.0, {0, 0}},
        {"when the pictures are shown unknown", {0.54, 1.14, 1.74}, 0, 0, {0, 0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vcdtest::OwnedIndex index(0);
        const uint32_t room = MU_IFrameIndexRoom(MU_IFrameIndexBytes(0));
        for (size_t k = 0; k < c.iTimes.size(); ++k)
            MU_IFrameIndexAppend(index.bytes, room, {static_cast<uint32_t>(10 * k), c.iTimes[k]});
        MPEG_TrackInfo movie = Movie(1000, 500, 2, "m", true, index.bytes);
        movie.firstPictureTime = c.first;
        movie.pictureSeconds = c.seconds;
        EXPECT_EQ(vcd::SearchPoints(movie, 1000), c.packs);
        EXPECT_EQ(vcd::SearchPoints(movie, 2).size(), std::min<size_t>(2, c.packs.size()));
    }
    const MPEG_TrackInfo mpeg1 = Movie(1000, 500, 2);
    EXPECT_TRUE(vcd::SearchPoints(mpeg1, 1000).empty());
}

}  // namespace
