// The movie track producer over streams built byte by byte.

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/VideoCD/DPM_VCD_AVTrack.h"
#include "tests/Engine/DPMs/SourceChanges.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/Engine/MPEG/SyntheticStream.h"
#include "tests/support/TempDir.h"

using mpegtest::StreamBuilder;

namespace {

// Added to the submode of the last pack: video 0x62 becomes 0xE3, audio 0x64 becomes 0xE5.
constexpr uint8_t kEndBits = 0x81;

struct Subheader {
    uint8_t file, channel, submode, coding;
    bool operator==(const Subheader&) const = default;
};

// Every block of a prepared track, fetched in calls of `batch` blocks.
class Track {
  public:
    Track(const std::filesystem::path& file, const MU_MPEG_Info& info, bool sao = false,
          uint16_t trackNumber = 2)
        : producer_(sao, file.c_str(), trackNumber, &info) {}

    // Must come before ReadAll, which takes the block count and size from the producer. A size of
    // 0 leaves the choice to the producer; a result of 0 means it refused.
    uint32_t Prepare(uint16_t blockSize = 0) {
        return producer_.PrepareAll(&blockSize, nullptr, nullptr);
    }

    // Returns void because the fatal assertions inside need it. They leave only this function, so
    // the calling test goes on after a failure.
    void ReadAll(uint32_t batch) {
        size_ = producer_.BlockSize();
        const uint32_t size = size_;
        // A nonzero filler, so that bytes the producer fails to write are not mistaken for the
        // zeros that ZeroFrom looks for.
        bytes_.assign(size_t{producer_.TotalBlocks()} * size, '\x77');
        for (uint32_t done = 0; done < producer_.TotalBlocks();) {
            uint32_t got = 0;
            ASSERT_EQ(producer_.NextBlocks(bytes_.data() + size_t{done} * size, batch * size, batch,
                                           &got),
                      0);
            // A call that succeeds without delivering blocks would otherwise keep this loop
            // running for ever.
            ASSERT_GT(got, 0u);
            done += got;
        }
    }

    uint32_t Blocks() const { return producer_.TotalBlocks(); }
    const uint8_t* Block(uint32_t i) const {
        return reinterpret_cast<const uint8_t*>(bytes_.data()) + size_t{i} * size_;
    }
    // The four subheader bytes are stored twice in a row. Each lookup also checks that the copies
    // agree, so tests that compare headers cover both.
    Subheader HeaderOf(uint32_t i) const {
        const uint8_t* b = Block(i);
        EXPECT_EQ(std::vector<uint8_t>(b, b + 4), std::vector<uint8_t>(b + 4, b + 8)) << i;
        return {b[0], b[1], b[2], b[3]};
    }
    // Blocks whose subheader carries the end bits.
    std::vector<uint32_t> EndSectors() const {
        // Both bits must be set; a block with just one of them does not count.
        std::vector<uint32_t> found;
        for (uint32_t i = 0; i < Blocks(); ++i)
            if ((HeaderOf(i).submode & kEndBits) == kEndBits)
                found.push_back(i);
        return found;
    }
    // The offset counts from the start of the block, so the 8 subheader bytes are included in it.
    bool ZeroFrom(uint32_t block, uint32_t offset) const {
        const uint8_t* b = Block(block);
        return std::all_of(b + offset, b + size_, [](uint8_t v) { return v == 0; });
    }
    DPM_VCD_AVTrack& Producer() { return producer_; }

  private:
    DPM_VCD_AVTrack producer_;
    uint32_t size_ = 0;
    std::string bytes_;
};

// A stream on disk together with the record a full parse made of it. The kinds are noted while the
// stream is built, which gives tests an expectation that does not come from the parser.
struct Movie {
    testsupport::TempDir dir;
    std::filesystem::path file;
    mpegtest::OwnedInfo walked;
    std::vector<bool> audio;  // kind of each good pack, in order

    explicit Movie(const StreamBuilder& s, std::vector<bool> kinds) : audio(std::move(kinds)) {
        file = dir.WriteFile("movie.mpg", s.Bytes());
        EXPECT_EQ(mpegtest::FullParseFile(file, walked), 1);
    }
};

// An opening video pack, then `video` - 1 video and `audio` audio packs of `packBytes`,
// one audio pack after every fourth video pack; `lastAudio` moves an audio pack to the end.
std::unique_ptr<Movie> MakeMovie(int video, int audio, size_t packBytes = mpegtest::kSectorPack,
                                 bool lastAudio = false) {
    StreamBuilder s;
    s.OpeningPack(0.0);
    std::vector<bool> kinds = {false};
    int audioLeft = audio - (lastAudio ? 1 : 0);
    // The opening pack is video pack 0, so this adds the other video - 1. For 40 video and 8 audio
    // packs the audio follows video packs 4, 8 and so on up to 32.
    for (int v = 1; v < video; ++v) {
        s.VideoPack(v * 0.01, packBytes);
        kinds.push_back(false);
        if (v % 4 == 0 && audioLeft > 0) {
            s.AudioPack(v * 0.01, packBytes);
            kinds.push_back(true);
            --audioLeft;
        }
    }
    // Audio packs that found no slot go to the end. With 3 video packs and 1 audio pack no fourth
    // video pack comes, so the audio pack ends the file even without lastAudio.
    for (; audioLeft > 0; --audioLeft, kinds.push_back(true))
        s.AudioPack(9.0, packBytes);
    if (lastAudio) {
        s.AudioPack(9.5, packBytes);
        kinds.push_back(true);
    }
    return std::make_unique<Movie>(s, std::move(kinds));
}

TEST(AVTrack, FramesThePacksWithThirtyAndFortyFiveEmptySectors) {
    for (const bool lastAudio : {false, true}) {
        SCOPED_TRACE(lastAudio ? "audio last" : "video last");
        const auto movie = MakeMovie(1000, 200, mpegtest::kSectorPack, lastAudio);
        ASSERT_EQ(movie->walked.info.videoPacks, 1000u);
        ASSERT_EQ(movie->walked.info.audioPacks, 200u);
        Track track(movie->file, movie->walked.info);
        // 30 leading sectors, 1200 packs and 45 trailing sectors. The packs take blocks 30 to
        // 1229.
        ASSERT_EQ(track.Prepare(), 1275u);
        track.ReadAll(64);
        // Channel 0 sets an empty sector apart from a pack, which has channel 1; later tests rely
        // on this to tell them apart.
        const Subheader empty{1, 0, 0x60, 0};
        for (uint32_t i = 0; i < 1275; ++i) {
            if (i < 30 || i >= 1230) {
                ASSERT_EQ(track.HeaderOf(i), empty) << i;
                ASSERT_TRUE(track.ZeroFrom(i, 8)) << i;
                continue;
            }
            const bool audio = movie->audio[i - 30];
            Subheader want = audio ? Subheader{1, 1, 0x64, 0x7F} : Subheader{1, 1, 0x62, 0x0F};
            // Only the final pack may carry the end bits, so the comparison also proves that the
            // other packs lack them.
            if (i == 1229)
                want.submode |= kEndBits;
            ASSERT_EQ(track.HeaderOf(i), want) << i;
        }
        EXPECT_EQ(track.HeaderOf(1229).submode, lastAudio ? 0xE5 : 0xE3);
    }
}

TEST(AVTrack, BlockSizeFollowsTheWriteModeAndZeroesBehindThePack) {
    struct Case {
        bool sao;
        uint16_t trackNumber;
        uint32_t blockSize, zeros;
    };
    const Case cases[] = {{true, 2, 2336, 28}, {false, 2, 2332, 24}, {false, 7, 2332, 24}};
    // Packs of 2300 bytes are shorter than the room in a block, so a gap is left: 2336 - 8 - 2300
    // = 28 bytes, or 24 in a 2332-byte block. The 12 packs make 87 blocks.
    const auto movie = MakeMovie(10, 2, 2300);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sao " << c.sao << " track " << c.trackNumber);
        Track track(movie->file, movie->walked.info, c.sao, c.trackNumber);
        ASSERT_EQ(track.Prepare(), 87u);
        EXPECT_EQ(track.Producer().BlockSize(), c.blockSize);
        track.ReadAll(5);
        // The file number follows the track number, less one: track 7 has 6 in its empty sectors
        // as well as its packs.
        for (uint32_t i = 0; i < track.Blocks(); ++i)
            ASSERT_EQ(track.HeaderOf(i).file, c.trackNumber - 1) << i;
        EXPECT_EQ(c.blockSize - 8 - 2300, c.zeros);
        // Block 31 is used because block 30 holds the opening pack, which is made without the
        // 2300-byte size. The next check, on the pack's last byte, shows that the zeros start
        // right behind the pack and no earlier.
        EXPECT_TRUE(track.ZeroFrom(31, 8 + 2300));
        EXPECT_NE(track.Block(31)[8 + 2299], 0);
    }
}

TEST(AVTrack, TheLastPackCarriesTheEndBitsWhateverTheCallSizes) {
    const auto movie = MakeMovie(40, 8);  // 48 packs: blocks 30..77
    // 78 ends a call exactly on the last pack; 1 delivers block by block.
    for (const uint32_t batch : {1u, 7u, 30u, 48u, 78u, 123u}) {
        SCOPED_TRACE(batch);
        Track track(movie->file, movie->walked.info);
        ASSERT_EQ(track.Prepare(), 123u);
        track.ReadAll(batch);
        EXPECT_EQ(track.EndSectors(), std::vector<uint32_t>{77});
    }
}

TEST(AVTrack, TheRecordsCountsFixTheLength) {
    const auto movie = MakeMovie(40, 8);  // 48 good packs
    struct Case {
        const char* name;
        uint32_t recordPacks;
        uint32_t total;
        std::vector<uint32_t> endSectors;
        uint32_t lastPackBlock;
    };
    // The total is the recorded count plus 75, whatever the file holds. With 58 recorded, blocks
    // 78 to 132 are empty: 10 for the packs that do not exist and the usual 45. With 2 recorded
    // there are 77 blocks, so blocks 30 to 76 take 47 of the 48 packs and the last one is never
    // reached.
    const Case cases[] = {
        {"exact", 48, 123, {77}, 77},
        {"overcounted: empty sectors fill", 58, 133, {77}, 77},
        // Undercounted past the trailing sectors: packs fill the track and none ends it.
        {"undercounted", 2, 77, {}, 76},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MU_MPEG_Info record = movie->walked.info;
        // The copied record would otherwise point to the same index as the movie's own record.
        record.iFrameIndex = nullptr;
        // The whole count goes into the video field, since the length depends on the sum of both
        // kinds.
        record.videoPacks = c.recordPacks;
        record.audioPacks = 0;
        Track track(movie->file, record);
        ASSERT_EQ(track.Prepare(), c.total);
        track.ReadAll(16);
        EXPECT_EQ(track.EndSectors(), c.endSectors);
        EXPECT_EQ(track.HeaderOf(c.lastPackBlock).channel, 1);
        // In the undercounted case the last pack is also the last block, so there is no following
        // block to look at.
        if (c.lastPackBlock + 1 < c.total) {
            EXPECT_EQ(track.HeaderOf(c.lastPackBlock + 1).channel, 0);
        }
    }
}

// The record promises 3 packs, so the track keeps 30 + 3 + 45 = 78 blocks although none can be
// filled. The end bits then fall on block 29, just before the first pack would have come: 0x60
// with 0x81 added is 0xE1.
TEST(AVTrack, AFileWithoutGoodPacksEndsOnTheLastLeadingSector) {
    StreamBuilder s;
    // 3000 bytes do not fit the 2324 that a 2332-byte block has behind its subheader.
    s.Pack(0.0).SystemHeader().FillPackTo(3000);
    testsupport::TempDir dir;
    MU_MPEG_Info record{};
    record.videoPacks = 3;
    Track track(dir.WriteFile("bad.mpg", s.Bytes()), record);
    ASSERT_EQ(track.Prepare(), 78u);
    track.ReadAll(10);
    EXPECT_EQ(track.EndSectors(), std::vector<uint32_t>{29});
    EXPECT_EQ(track.HeaderOf(29).submode, 0xE1);
    for (uint32_t i = 30; i < 78; ++i)
        EXPECT_EQ(track.HeaderOf(i), (Subheader{1, 0, 0x60, 0})) << i;
}

TEST(AVTrack, PrepareRefusesWrongBlockSizesAndMissingFiles) {
    const auto movie = MakeMovie(3, 1);
    struct Case {
        bool sao;
        uint16_t asked;
        uint32_t total;
    };
    // Only the size that belongs to the write mode, or 0 for no preference, is accepted. The 79
    // blocks are 4 packs and 75 empty sectors.
    const Case cases[] = {{false, 2048, 0},  {false, 2336, 0}, {true, 2332, 0},
                          {false, 2332, 79}, {true, 2336, 79}, {true, 0, 79}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sao " << c.sao << " asked " << c.asked);
        Track track(movie->file, movie->walked.info, c.sao);
        EXPECT_EQ(track.Prepare(c.asked), c.total);
    }
    DPM_VCD_AVTrack producer(false, movie->file.c_str(), 2, &movie->walked.info);
    // A refused call must leave the producer usable: the same object prepares normally just below
    // and reports its own size.
    EXPECT_EQ(producer.PrepareAll(nullptr, nullptr, nullptr), 0u);
    uint16_t own = 0;
    EXPECT_EQ(producer.PrepareAll(&own, nullptr, nullptr), 79u);
    EXPECT_EQ(own, 2332);
    DPM_VCD_AVTrack missing(false, (movie->dir.Path() / "none.mpg").c_str(), 2,
                            &movie->walked.info);
    // The size variable now holds 2332, which suits this mode, so the 0 can only come from the
    // absent file.
    EXPECT_EQ(missing.PrepareAll(&own, nullptr, nullptr), 0u);
}

TEST(AVTrack, NextBlocksChecksItsArgumentsAndTheBuffer) {
    const auto movie = MakeMovie(3, 1);
    Track track(movie->file, movie->walked.info);
    ASSERT_EQ(track.Prepare(), 79u);
    DPM_VCD_AVTrack& producer = track.Producer();
    std::vector<uint8_t> buffer(10 * 2332);
    uint32_t got = 99;
    EXPECT_EQ(producer.NextBlocks(nullptr, 2332, 1, &got), engine_error::kBadArgument);
    EXPECT_EQ(producer.NextBlocks(buffer.data(), 2332, 1, nullptr), engine_error::kBadArgument);
    // Never more than the buffer holds, nor more than remain.
    EXPECT_EQ(producer.NextBlocks(buffer.data(), 3 * 2332 + 100, 10, &got), 0);
    EXPECT_EQ(got, 3u);
    uint32_t done = got;
    while (done < 79) {
        ASSERT_EQ(
            producer.NextBlocks(buffer.data(), static_cast<uint32_t>(buffer.size()), 10, &got), 0);
        done += got;
    }
    EXPECT_EQ(done, 79u);
    // Reading past the end is not an error: the call succeeds and reports 0 blocks.
    EXPECT_EQ(producer.NextBlocks(buffer.data(), static_cast<uint32_t>(buffer.size()), 10, &got),
              0);
    EXPECT_EQ(got, 0u);
}

// A movie written to, or cut, while its packs are read (after the first call): the track keeps
// its planned length, and once its last block is out it tells how the file changed, named by
// its path.
TEST(AVTrack, AMovieThatChangesWhileItIsReadIsToldAndKeepsItsBlocks) {
    struct Case {
        const char* what;
        int64_t change;  // bytes added (or, below 0, cut) after the first call
        const char* problem;
    };
    const Case cases[] = {
        {"untouched", 0, nullptr},
        {"grows", 40'000, "grew"},
        {"shrinks", -int64_t{20 * mpegtest::kSectorPack}, "shrank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto movie = MakeMovie(40, 8);  // 48 packs: 123 blocks
        // Taken before the change, since the report is checked against the size the track was
        // planned with.
        const uint64_t planned = std::filesystem::file_size(movie->file);
        DPM_VCD_AVTrack producer(false, movie->file.c_str(), 2, &movie->walked.info);
        uint16_t size = 0;
        ASSERT_EQ(producer.PrepareAll(&size, nullptr, nullptr), 123u);
        std::vector<uint8_t> buffer(16 * 2332);
        uint32_t got = 0;
        // At most 16 blocks come out here, all among the 30 leading empty sectors, so the file
        // changes before any pack has been delivered.
        ASSERT_EQ(producer.NextBlocks(buffer.data(), uint32_t(buffer.size()), 16, &got), 0);
        EXPECT_TRUE(producer.SourceProblems().empty()) << "told once its last block is out";
        dpmtest::ChangeFile(movie->file, c.change);
        uint32_t done = got;
        // The second condition ends the loop if delivery stops early; the count check behind it
        // then fails instead of the test hanging.
        while (done < 123 && got != 0) {
            ASSERT_EQ(producer.NextBlocks(buffer.data(), uint32_t(buffer.size()), 16, &got), 0);
            done += got;
        }
        EXPECT_EQ(done, 123u);
        dpmtest::ExpectTold(producer, movie->file, planned, c.change, c.problem);
    }
}

}  // namespace
