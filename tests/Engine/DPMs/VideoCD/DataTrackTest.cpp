// Whole data tracks: where each structure lies, its sector headers, what iso-info reads from
// the file system, the stored menu stills, and the refusals.

#include "Engine/DPMs/VideoCD/DPM_VCD_DataTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/VideoCD/DataTrackTree.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TempDir.h"

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::LoadLE32;
using vcdtest::Movie;
using vcdtest::Track;

// Drains whole data tracks into memory and checks them twice: byte by byte against fixed block
// numbers, and through iso-info, which reads the same bytes as an ISO 9660 image. The normal path
// is to build movies, construct the producer, let Drain call PrepareAll and then NextBlocks, check
// the total and index into the Track. The refusal tests call PrepareAll and NextBlocks themselves,
// because a refused producer returns 0 blocks and keeps its reason in PrepareError. Tests that
// draw menu stills call UseSourceResources first.
bool AllZero(const uint8_t* p, size_t n) {
    return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// std::search returns p + n when it finds nothing, so a match ending on the last byte still
// counts.
bool Contains(const uint8_t* p, size_t n, std::initializer_list<uint8_t> pattern) {
    return std::search(p, p + n, pattern.begin(), pattern.end()) != p + n;
}

// Sectors of the segment item at `item`: those of video submode from there on.
uint32_t ItemSectors(const Track& t, uint32_t item) {
    // Items lie 150 sectors apart, so the limit keeps a full item from being counted on into the
    // next one. It is tested before the sector is read.
    uint32_t sectors = 0;
    while (sectors < 150 && t.Sector(item + sectors)[2] == 0x62)
        ++sectors;
    return sectors;
}

// Whether any pack of the item holds the start code of stream `id`.
bool ItemHolds(const Track& t, uint32_t item, uint8_t id) {
    // The search covers the full 2324 bytes of a Form 2 sector, not just the 2048 that go into the
    // ISO image. Each sector is searched alone, so a start code split across two sectors would not
    // be found.
    for (uint32_t s = 0; s < ItemSectors(t, item); ++s)
        if (Contains(t.Data(item + s), 2324, {0, 0, 1, id}))
            return true;
    return false;
}

// iso-info's long listing of the track's file system (names lowercase, without version).
std::string IsoListing(const Track& t) {
    // The folder has to outlive the tool run, since the image is written into it and read from
    // there.
    testsupport::TempDir dir;
    const auto run =
        isotest::RunTool({"iso-info", "--no-header", "-q", "-l", "-i", t.WriteIso(dir).string()});
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a function that has
    // a result.
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    return run.output;
}

// The line of `name` holds "[LSN extent]" and its size; Form 2 files show the recorded size
// in parentheses after the size in 2324-byte units.
void ExpectListed(const std::string& listing, const std::string& name, uint32_t extent,
                  uint64_t bytes) {
    // The two spaces before and the line end after make this match a whole name, not part of a
    // longer one.
    const size_t at = listing.find("  " + name + "\n");
    ASSERT_NE(at, std::string::npos) << name << " in\n" << listing;
    // On the first line rfind finds nothing, and npos + 1 wraps to 0, the start of the text.
    const size_t begin = listing.rfind('\n', at) + 1;
    const std::string line = listing.substr(begin, at - begin);
    const size_t lsn = line.find("[LSN");
    ASSERT_NE(lsn, std::string::npos) << line;
    EXPECT_EQ(std::stoul(line.substr(lsn + 4)), extent) << line;
    const size_t close = line.find(']', lsn);
    // The search starts behind the bracket. For a Form 2 file the number after the parenthesis is
    // taken, otherwise the one right after the bracket.
    const size_t paren = line.find('(', close);
    const size_t sizeAt = paren == std::string::npos ? close + 1 : paren + 1;
    EXPECT_EQ(std::stoull(line.substr(sizeAt)), bytes) << line;
}

TEST(DataTrack, VideoCDOfOneMovieWithoutMenus) {
    const MPEG_TrackInfo movies[] = {Movie(450, 1075, 40.5)};
    // The movie starts at 450, which is the 300 blocks of this track plus a 150-sector gap, and
    // 450 + 1075 gives the disc size of 1525.
    DPM_VCD_DataTrack producer("MY DISC", false, 1, movies, 1525, true, false);
    const Track t = vcdtest::Drain(producer);
    // Fatal, because the checks below index the drained bytes without a bounds check.
    ASSERT_EQ(t.total, 300u);
    EXPECT_EQ(t.blockSize, 2332);

    EXPECT_EQ(t.Text(150, 0, 8), "VIDEO_CD");
    EXPECT_EQ(t.Data(150)[8], 2);
    EXPECT_EQ(t.Text(150, 10, 16), std::string(16, ' '));
    // Two big-endian 16-bit ones read as a single value.
    EXPECT_EQ(LoadBE32(t.Data(150) + 26), 0x00010001u);
    EXPECT_EQ(t.Data(150)[30], 1);  // PAL flag of movie 1
    EXPECT_TRUE(AllZero(t.Data(150) + 31, 2048 - 31));
    EXPECT_EQ(t.Text(151, 0, 8), "ENTRYVCD");
    EXPECT_EQ(LoadBE16(t.Data(151) + 10), 1);
    EXPECT_EQ(t.Data(151)[12], 0x02);

    // Descriptors and control files carry data submodes, the rest is empty Form 2.
    EXPECT_EQ(t.Submode(16), 0x09);
    EXPECT_EQ(t.Text(16, 1, 5), "CD001");
    // ISO 9660 stores the volume size twice, little-endian and then big-endian. It counts the
    // whole disc, 1525 blocks, not just the 300 of this track.
    EXPECT_EQ(LoadLE32(t.Data(16) + 80), 1525u);
    EXPECT_EQ(LoadBE32(t.Data(16) + 84), 1525u);
    // Submode bits add up: 0x08 data, 0x01 end of record, 0x80 end of file. These blocks each end
    // something, hence 0x89, while block 16 has only 0x09.
    for (uint32_t block : {17u, 150u, 151u})
        EXPECT_EQ(t.Submode(block), 0x89) << block;
    for (uint32_t block : {0u, 15u, 152u, 299u}) {
        EXPECT_EQ(t.Submode(block), 0x20) << block;
        EXPECT_TRUE(AllZero(t.Data(block), 2048)) << block;
    }

    const std::string listing = IsoListing(t);
    ExpectListed(listing, "info.vcd", 150, 2048);
    ExpectListed(listing, "entries.vcd", 151, 2048);
    // The file begins 30 sectors into the movie's track and is 75 sectors shorter than it: 450 +
    // 30 = 480 and 1075 - 75 = 1000.
    ExpectListed(listing, "avseq01.dat", 480, 1000 * 2048);
    for (const char* absent : {"lot.vcd", "psd.vcd", "item0001"})
        EXPECT_EQ(listing.find(absent), std::string::npos) << absent;
    // The folders are there even when they hold nothing, as with /segment/ here.
    for (const char* folder : {"/cdi/:", "/segment/:", "/vcd/:", "/mpegav/:"})
        EXPECT_NE(listing.find(folder), std::string::npos) << folder;
}

TEST(DataTrack, VideoCDOfTwoMoviesWithMenus) {
    vcdtest::UseSourceResources();
    const MPEG_TrackInfo movies[] = {Movie(1050, 500, 20, "First"), Movie(1550, 600, 30, "Second")};
    DPM_VCD_DataTrack producer("MENUS", true, 2, movies, 2150, true, true);
    const Track t = vcdtest::Drain(producer);
    // Four items of 150 blocks from 225 on end at 825, and three more blocks close the track.
    ASSERT_EQ(t.total, 828u);
    EXPECT_EQ(t.blockSize, 2336);

    const uint8_t* info = t.Data(150);
    // The bytes from 44 on start with the size of psd.vcd, 144, as a big-endian number. Then comes
    // the address of the first item as minute, second, frame: block 225 plus 150 is 375, or 5
    // seconds of 75 frames, so 00:05:00.
    const uint8_t expected[] = {0x00, 0x00, 0x00, 144,  0x00, 0x05, 0x00, 8,
                                0x00, 0x06, 0x00, 0x04, 0x18, 0x18, 0x18, 0x18};
    EXPECT_EQ(std::vector<uint8_t>(info + 44, info + 60),
              std::vector<uint8_t>(std::begin(expected), std::end(expected)));
    EXPECT_EQ(t.Data(152)[0], 0);
    EXPECT_EQ(t.Data(152)[4], 0xFF);
    // lot.vcd fills 32 blocks, 152 to 183. Blocks inside a file carry plain data, 0x08, and only
    // its last one has the end bits.
    EXPECT_EQ(t.Submode(152), 0x08);
    EXPECT_EQ(t.Submode(183), 0x89);
    EXPECT_EQ(t.Data(184)[0], 0x18);
    EXPECT_EQ(t.Data(184)[136], 0x1F);  // two movies: the end list at 136, size 144

    const std::string listing = IsoListing(t);
    // Two stills for each of the two movies, normal and activated, make four items.
    const uint32_t items[] = {225, 375, 525, 675};
    for (uint32_t k = 0; k < 4; ++k) {
        const uint8_t* header = t.Sector(items[k]);
        EXPECT_EQ(header[0], 1);
        EXPECT_EQ(header[1], 3);
        EXPECT_EQ(header[2], 0x62);
        EXPECT_EQ(header[3], 0x3F);
        // A Mode 2 subheader is four bytes written twice, so byte 5 must repeat the channel number
        // in byte 1.
        EXPECT_EQ(header[4 + 1], 3);
        const uint32_t sectors = ItemSectors(t, items[k]);
        EXPECT_GT(sectors, 0u);
        EXPECT_EQ(t.Data(items[k])[3], 0xBA);
        EXPECT_FALSE(ItemHolds(t, items[k], 0xE0)) << k;
        EXPECT_TRUE(ItemHolds(t, items[k], 0xE2)) << k;
        char name[32];
        std::snprintf(name, sizeof name, "item%04u.dat", k + 1);
        // The listing gives the size in 2048-byte units, though these sectors carry 2324 bytes
        // each. It must agree with the sectors that really have video submode.
        ExpectListed(listing, name, items[k], uint64_t{sectors} * 2048);
    }
    ExpectListed(listing, "lot.vcd", 152, 65536);
    ExpectListed(listing, "psd.vcd", 184, 144);
}

TEST(DataTrack, SuperVideoCDOfOneMovieWithoutMenus) {
    vcdtest::OwnedIndex index(1000);
    const MPEG_TrackInfo movies[] = {Movie(450, 9000, 3599.7, "Film", true, index.bytes)};
    DPM_VCD_DataTrack producer("SVCD", false, 1, movies, 9450, false, false);
    const Track t = vcdtest::Drain(producer);
    ASSERT_EQ(t.total, 300u);
    EXPECT_EQ(t.Text(150, 0, 8), "SUPERVCD");
    EXPECT_EQ(t.Data(150)[8], 1);
    EXPECT_EQ(t.Data(151)[8], 1);

    EXPECT_EQ(t.Text(152, 0, 8), "SRCHSVCD");
    EXPECT_EQ(LoadBE16(t.Data(152) + 10), 1000);
    EXPECT_EQ(t.Data(152)[12], 1);
    // The first entry: block 450 + 30 + 0, address 00:08:30.
    EXPECT_EQ(t.Data(152)[13], 0x00);
    // Disc addresses count from 150 blocks before block 0: 480 + 150 = 630, which is 8 seconds of
    // 75 blocks and 30 over. The digits are stored as BCD, hence 0x08 and 0x30.
    EXPECT_EQ(t.Data(152)[14], 0x08);
    EXPECT_EQ(t.Data(152)[15], 0x30);
    // 3,013 bytes: all of block 152 and 965 bytes of 153.
    EXPECT_NE(t.Data(153)[964], 0);
    EXPECT_TRUE(AllZero(t.Data(153) + 965, 2048 - 965));
    // The file always takes its 100352 bytes here, 49 blocks from 152 to 200, although 1000
    // entries need only 13 + 3 * 1000 = 3013 bytes. So block 200 is the one with the end bits.
    for (uint32_t block = 152; block < 200; ++block)
        EXPECT_EQ(t.Submode(block), 0x08) << block;
    EXPECT_EQ(t.Submode(200), 0x89);

    EXPECT_EQ(t.Text(201, 0, 8), "TRACKSVD");
    EXPECT_EQ(t.Submode(201), 0x89);
    // 3599.7 seconds become 59:59 in BCD with 0 frames: the fraction is dropped, not rounded up to
    // an hour.
    const uint8_t tracks[] = {1, 0, 1, 0x59, 0x59, 0x00, 0x1D};
    EXPECT_EQ(std::vector<uint8_t>(t.Data(201) + 8, t.Data(201) + 15),
              std::vector<uint8_t>(std::begin(tracks), std::end(tracks)));

    const std::string listing = IsoListing(t);
    ExpectListed(listing, "search.dat", 152, 100352);
    ExpectListed(listing, "tracks.svd", 201, 2048);
    ExpectListed(listing, "avseq01.mpg", 480, 8925 * 2048);
    for (const char* folder : {"/ext/:", "/segment/:", "/svcd/:", "/mpeg2/:"})
        EXPECT_NE(listing.find(folder), std::string::npos) << folder;
}

TEST(DataTrack, SuperVideoCDStillsUseChannelOneAndTheStillStream) {
    vcdtest::UseSourceResources();
    const MPEG_TrackInfo movies[] = {Movie(800, 500, 20, "Only")};
    DPM_VCD_DataTrack producer("S", false, 1, movies, 1300, false, true);
    const Track t = vcdtest::Drain(producer);
    ASSERT_EQ(t.total, 578u);
    for (uint32_t item : {225u, 375u}) {
        const uint8_t* header = t.Sector(item);
        EXPECT_EQ(header[1], 1);
        EXPECT_EQ(header[3], 0x80);
        EXPECT_FALSE(ItemHolds(t, item, 0xE0)) << item;
        EXPECT_TRUE(ItemHolds(t, item, 0xE1)) << item;
    }
    // The Video CD test above finds 0x18 at this same offset, so the value depends on the kind of
    // disc.
    EXPECT_EQ(t.Data(150)[56], 0x14);
    // With menus the search data moves behind the two items. Its 49 blocks then put the next file
    // at 525 + 49 = 574.
    EXPECT_EQ(t.Text(525, 0, 8), "SRCHSVCD");  // 300 + 225
    EXPECT_EQ(t.Text(574, 0, 8), "TRACKSVD");
}

TEST(DataTrack, RefusesWhatCannotBecomeATrack) {
    const MPEG_TrackInfo movie = Movie(450, 1000, 10);
    std::vector<MPEG_TrackInfo> tooMany(99, movie);
    struct Case {
        uint16_t n;
        // A CD holds at most 99 tracks and the data track takes one, so 99 movies are one too
        // many.
        const MPEG_TrackInfo* tracks;
    } cases[] = {{0, &movie}, {1, nullptr}, {99, tooMany.data()}};
    for (const Case& c : cases) {
        DPM_VCD_DataTrack producer("T", false, c.n, c.tracks, 2000, true, false);
        uint16_t blockSize = 0;
        EXPECT_EQ(producer.PrepareAll(&blockSize, nullptr, nullptr), 0u);
        EXPECT_EQ(producer.PrepareError(), engine_error::kBadArgument);
    }
    DPM_VCD_DataTrack producer("T", false, 1, &movie, 2000, true, false);
    EXPECT_EQ(producer.PrepareAll(nullptr, nullptr, nullptr), 0u);
    uint16_t blockSize = 0;
    // The same producer succeeds after the refused call, and its error goes back to 0.
    ASSERT_EQ(producer.PrepareAll(&blockSize, nullptr, nullptr), 300u);
    EXPECT_EQ(producer.PrepareError(), 0);
    uint8_t block[2332];
    uint32_t got = 0;
    EXPECT_EQ(producer.NextBlocks(nullptr, sizeof block, 1, &got), engine_error::kBadArgument);
    EXPECT_EQ(producer.NextBlocks(block, sizeof block, 1, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(producer.NextBlocks(block, 0, 1, &got), engine_error::kBadArgument);
    // A buffer one byte short of a block is no error: the call succeeds and delivers nothing. A
    // size of 0, just above, is a bad argument.
    EXPECT_EQ(producer.NextBlocks(block, sizeof block - 1, 1, &got), 0);
    EXPECT_EQ(got, 0u);  // no room for one block
}

TEST(DataTrack, MemoryShortageIsReportedAsSuch) {
    const MPEG_TrackInfo movie = Movie(450, 1000, 10);
    DPM_VCD_DataTrack producer("T", false, 1, &movie, 2000, false, false);
    uint16_t blockSize = 0;
    {
        testsupport::ScopedAllocationFailure failing(300 * 2048);  // the track buffer
        EXPECT_EQ(producer.PrepareAll(&blockSize, nullptr, nullptr), 0u);
    }
    EXPECT_EQ(producer.PrepareError(), engine_error::kNoMemory);
    uint8_t block[2332];
    // Starts at 1 so that the check below proves NextBlocks wrote the 0 itself. After a failed
    // PrepareAll it looks like a track that has ended, so callers must look at PrepareError.
    uint32_t got = 1;
    EXPECT_EQ(producer.NextBlocks(block, sizeof block, 1, &got), 0);
    EXPECT_EQ(got, 0u);
}

// A menu still that cannot be made leaves no item for the menus to point at: the track is
// refused, as memory when memory ran out.
TEST(DataTrack, AStillShortOfMemoryRefusesTheTrack) {
    vcdtest::UseSourceResources();
    const MPEG_TrackInfo movie = Movie(800, 500, 20);
    for (bool videoCD : {true, false}) {
        DPM_VCD_DataTrack producer("T", false, 1, &movie, 1300, videoCD, true);
        uint16_t blockSize = 0;
        {
            testsupport::ScopedAllocationFailure failing(16 * 1024, 1);  // after the track buffer
            EXPECT_EQ(producer.PrepareAll(&blockSize, nullptr, nullptr), 0u) << videoCD;
        }
        EXPECT_EQ(producer.PrepareError(), engine_error::kNoMemory) << videoCD;
        // The shortage is over and the same producer is used again. Video CD gives 225 + 2 * 150 +
        // 3 = 528 blocks, and Super Video CD adds 49 for search.dat and 1 for tracks.svd.
        EXPECT_EQ(producer.PrepareAll(&blockSize, nullptr, nullptr), 528u + (videoCD ? 0 : 50))
            << "and can be made again";
    }
}

// Wherever memory runs out inside the ISO 9660 generator, the data track is refused with a
// code; it never streams a track whose file system was left as zeros.
TEST(DataTrack, FileSystemThatCannotBeMadeIsReportedNotLeftEmpty) {
    EXPECT_EQ(vcd::MakeIsoHeaders(nullptr).error, engine_error::kNothingToBurn);
    const MPEG_TrackInfo movie = Movie(450, 1000, 10);
    int fileSystemRefusals = 0;
    // Each round lets one more allocation through before the failure, which moves the shortage
    // step by step through PrepareAll.
    for (uint32_t allowed = 1; allowed < 60; ++allowed) {
        DPM_VCD_DataTrack producer("T", false, 1, &movie, 2000, true, false);
        std::FILE* diagnostics = std::tmpfile();
        uint16_t blockSize = 0;
        uint32_t blocks = 0;
        {
            engine::ScopedDiagSink sink(diagnostics);
            testsupport::ScopedAllocationFailure failing(2048, allowed);
            blocks = producer.PrepareAll(&blockSize, nullptr, nullptr);
        }
        // Both guards have ended here, so collecting the message is not hit by the forced failure.
        std::rewind(diagnostics);
        std::string said;
        for (int c; (c = std::fgetc(diagnostics)) != EOF;)
            said.push_back(static_cast<char>(c));
        std::fclose(diagnostics);
        // The shortage did not stop this round, so a usable track must come without an error code.
        if (blocks != 0) {
            EXPECT_EQ(producer.PrepareError(), 0) << allowed;
            continue;
        }
        EXPECT_NE(producer.PrepareError(), 0) << allowed;
        uint8_t block[2332];
        uint32_t got = 1;
        EXPECT_EQ(producer.NextBlocks(block, sizeof block, 1, &got), 0) << allowed;
        EXPECT_EQ(got, 0u) << allowed << ": a refused track streams nothing";
        if (said.find("the ISO 9660 headers of the data track cannot be made") !=
            std::string::npos) {
            ++fileSystemRefusals;
            EXPECT_EQ(producer.PrepareError(), engine_error::kNothingToBurn) << allowed;
        }
    }
    // Without this count the test could pass with the message never seen and the check of its
    // error code never run.
    EXPECT_GT(fileSystemRefusals, 0) << "the generator's own refusal was reached";
}

}  // namespace
