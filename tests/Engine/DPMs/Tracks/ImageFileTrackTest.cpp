#include "Engine/DPMs/Tracks/DPM_ImageFileTrack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DiscImage/CDImageFile.h"
#include "tests/Engine/DPMs/SourceChanges.h"
#include "tests/Engine/DPMs/Tracks/Deliveries.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;

std::string Stored(uint16_t track, uint32_t blocks, uint32_t blockSize) {
    const auto bytes = qrztest::TrackBlocks(track, blocks, blockSize);
    return std::string(bytes.begin(), bytes.end());
}

class ImageFileTrack : public ::testing::Test {
  protected:
    // Track 1: 1,000 audio blocks; track 2: 20 Mode 2 blocks of 2336 bytes.
    void SetUp() override {
        path = dir.Path() / "image.qrz";
        qrztest::WriteImage(path, {{{0, 2352, 1000}, {5, 2336, 20}}});
        ASSERT_EQ(image.Open(path.c_str(), false), 0);
    }

    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
    std::filesystem::path path;
    CDImageFile image{false};
};

TEST_F(ImageFileTrack, TotalRaisedOrCutAfterPreparing) {
    struct Case {
        uint32_t total;
        uint32_t stored;
        uint32_t zeros;
    };
    for (const Case c : {Case{1150, 1000, 150}, Case{900, 900, 0}, Case{1000, 1000, 0}}) {
        SCOPED_TRACE(c.total);
        DPM_ImageFileTrack track(&image, 1);
        uint16_t size = 0;
        ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), 1000u);
        EXPECT_EQ(size, 2352);
        track.SetTotalBlocks(c.total);
        // Odd-sized requests straddle the end of the stored blocks.
        const tracktest::Delivery all = tracktest::Drain(track, c.total, 37);
        ASSERT_EQ(all.result, kNone);
        ASSERT_EQ(all.blocks, c.total);
        EXPECT_TRUE(all.bytes.substr(0, size_t{c.stored} * 2352) == Stored(1, c.stored, 2352));
        EXPECT_TRUE(all.bytes.substr(size_t{c.stored} * 2352) ==
                    std::string(size_t{c.zeros} * 2352, '\0'));
        EXPECT_EQ(tracktest::Next(track, 10, 10 * 2352).blocks, 0u);
    }
}

TEST_F(ImageFileTrack, FiltersStripStoredBlocks) {
    struct Case {
        bool to2048;
        uint32_t size;
        size_t from;
    };
    const std::string stored = Stored(2, 20, 2336);
    for (const Case c : {Case{true, 2048, 8}, Case{false, 2332, 0}}) {
        SCOPED_TRACE(c.size);
        DPM_ImageFileTrack track(&image, 2);
        uint16_t size = 0;
        ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), 20u);
        EXPECT_EQ(size, 2336);
        if (c.to2048)
            track.SetFilterTo2048(false);
        else
            track.SetFilterTo2332(false);
        EXPECT_EQ(track.BlockSize(), c.size);
        const tracktest::Delivery all = tracktest::Drain(track, 20, 7);
        ASSERT_EQ(all.blocks, 20u);
        for (size_t i = 0; i < 20; ++i)
            ASSERT_TRUE(all.bytes.substr(i * c.size, c.size) ==
                        stored.substr(i * 2336 + c.from, c.size))
                << "block " << i;
    }
}

// Preparing the second track moves the shared position; each producer still reads its own.
TEST_F(ImageFileTrack, ProducersSharingAnImageReadTheirOwnTracks) {
    DPM_ImageFileTrack first(&image, 1);
    DPM_ImageFileTrack second(&image, 2);
    uint16_t size = 0;
    ASSERT_EQ(first.PrepareAll(&size, nullptr, nullptr), 1000u);
    ASSERT_EQ(second.PrepareAll(&size, nullptr, nullptr), 20u);
    EXPECT_TRUE(tracktest::Drain(first, 1000, 64).bytes == Stored(1, 1000, 2352));
    EXPECT_TRUE(tracktest::Drain(second, 20, 3).bytes == Stored(2, 20, 2336));
}

TEST_F(ImageFileTrack, MissingArgumentsAndTracks) {
    DPM_ImageFileTrack track(&image, 1);
    uint16_t size = 0;
    ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), 1000u);
    std::vector<uint8_t> buffer(2352);
    uint32_t got = 7;
    EXPECT_EQ(track.NextBlocks(nullptr, 2352, 1, &got), kBadArgument);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(track.NextBlocks(buffer.data(), 2352, 0, &got), kBadArgument);
    EXPECT_EQ(track.NextBlocks(buffer.data(), 2352, 1, nullptr), kBadArgument);
    DPM_ImageFileTrack none(nullptr, 1);
    EXPECT_EQ(none.PrepareAll(&size, nullptr, nullptr), 0u);
    EXPECT_EQ(none.NextBlocks(buffer.data(), 2352, 1, &got), kBadArgument);
    DPM_ImageFileTrack absent(&image, 3);
    EXPECT_EQ(absent.PrepareAll(&size, nullptr, nullptr), 0u);
    // Only what fits in the buffer comes.
    EXPECT_EQ(tracktest::Next(track, 5, 2 * 2352 + 100).blocks, 2u);
}

// A stored block that cannot be read is not passed off as the zeros of a raised total.
TEST_F(ImageFileTrack, UnreadableStoredBlocksAreNotPadded) {
    DPM_ImageFileTrack track(&image, 1);
    uint16_t size = 0;
    ASSERT_EQ(track.PrepareAll(&size, nullptr, nullptr), 1000u);
    track.SetTotalBlocks(1150);
    ASSERT_EQ(tracktest::Drain(track, 990, 99).blocks, 990u);
    // Cut away track 2 behind it and the last five blocks of track 1.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20 * 2336 - 5 * 2352);
    const tracktest::Delivery d = tracktest::Next(track, 20, 20 * 2352);
    EXPECT_EQ(d.result, kNone);
    EXPECT_EQ(d.blocks, 0u);
}

// The image file written to, or cut, while track 1 is read (after its first call): each track
// tells the change once its last block is out, a track whose blocks were cut away where its
// delivery ends; a track read before the change tells nothing.
TEST_F(ImageFileTrack, AnImageThatChangesWhileItIsReadIsTold) {
    const uint64_t planned = std::filesystem::file_size(path);
    const struct {
        const char* what;
        int64_t change;
        const char* problem;
        uint32_t track1Blocks;  // delivered in all
    } cases[] = {
        {"untouched", 0, nullptr, 1000},
        {"grows", 40'000, "grew", 1000},
        {"loses track 2 only", -10 * 2336, "shrank", 1000},
        {"loses the end of track 1", -20 * 2336 - 5 * 2352, "shrank", 990},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qrztest::WriteImage(path, {{{0, 2352, 1000}, {5, 2336, 20}}});
        ASSERT_EQ(image.Open(path.c_str(), false), 0);
        DPM_ImageFileTrack before(&image, 2);
        DPM_ImageFileTrack first(&image, 1);
        DPM_ImageFileTrack second(&image, 2);
        uint16_t size = 0;
        ASSERT_EQ(before.PrepareAll(&size, nullptr, nullptr), 20u);
        ASSERT_EQ(first.PrepareAll(&size, nullptr, nullptr), 1000u);
        ASSERT_EQ(second.PrepareAll(&size, nullptr, nullptr), 20u);
        ASSERT_EQ(tracktest::Drain(before, 20, 7).blocks, 20u);
        ASSERT_EQ(tracktest::Drain(first, 990, 99).blocks, 990u);
        EXPECT_TRUE(first.SourceProblems().empty()) << "told once its last block is out";
        dpmtest::ChangeFile(path, c.change);
        EXPECT_EQ(tracktest::Drain(first, 10, 10).blocks, c.track1Blocks - 990);
        tracktest::Drain(second, 20, 7);
        dpmtest::ExpectTold(before, path, planned, 0, nullptr);
        dpmtest::ExpectTold(first, path, planned, c.change, c.problem);
        dpmtest::ExpectTold(second, path, planned, c.change, c.problem);
    }
}

}  // namespace
