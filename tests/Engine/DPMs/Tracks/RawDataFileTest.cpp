/*
 * Builds small image files in a temporary folder and reads them back through DPM_RawDataFile,
 * comparing the delivered blocks with the bytes that were written. The tests first call
 * PrepareAll, which settles the block size and returns the planned block count, and then fetch
 * blocks through tracktest::Next or tracktest::Drain. Between them the tests cover padding, header
 * removal, offsets, counts past the end of the file, sources that cannot be opened and files that
 * change while being read. The fixture supplies the folder and mutes diagnostics, so tests share
 * no files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_RawDataFile.h"
#include "tests/Engine/DPMs/SourceChanges.h"
#include "tests/Engine/DPMs/Tracks/Deliveries.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;

// Byte i of the file is (i * 7 + i / 251) & 0xFF: no two nearby stretches alike.
std::string Pattern(size_t bytes) {
    std::string s(bytes, '\0');
    // The product i * 7 alone would repeat after 256 bytes. The i / 251 term shifts it, so byte 0
    // is 0 but byte 256 is 1793 & 0xFF = 1, and a block read from the wrong place shows up as a
    // mismatch.
    for (size_t i = 0; i < bytes; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

class RawDataFile : public ::testing::Test {
  protected:
    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
};

// 5000 bytes are two full blocks (4096) and 904 bytes more. The plan rounds up to three blocks,
// 6144 bytes, so the last 1144 must be zeros.
TEST_F(RawDataFile, LastPartialBlockEndsInZeros) {
    const std::string data = Pattern(5000);
    const auto path = dir.WriteFile("image.img", data);
    DPM_RawDataFile raw(path.c_str(), 2048, 0, 0, 2048);
    // A size of 0 leaves the choice to the generator, which writes back the size it will deliver.
    uint16_t size = 0;
    ASSERT_EQ(raw.PrepareAll(&size, nullptr, nullptr), 3u);
    EXPECT_EQ(size, 2048);
    const tracktest::Delivery r = tracktest::Next(raw, 3, 3 * 2048);
    ASSERT_EQ(r.result, kNone);
    ASSERT_EQ(r.blocks, 3u);
    EXPECT_EQ(r.bytes.substr(0, 5000), data);
    EXPECT_EQ(r.bytes.substr(5000), std::string(1144, '\0'));
    EXPECT_EQ(tracktest::Next(raw, 3, 3 * 2048).blocks, 0u);
}

TEST_F(RawDataFile, RawSectorsGiveWhatFollowsTheirHeader) {
    const std::string data = Pattern(3 * 2352);
    const auto path = dir.WriteFile("image.bin", data);
    // The largest size is the whole sector after its 16 header bytes: 16 + 2336 = 2352. The
    // smaller sizes drop the sector's tail as well, so at 2048 bytes 16 to 2063 are delivered.
    for (const uint16_t blockSize : {2048, 2332, 2336}) {
        SCOPED_TRACE(blockSize);
        DPM_RawDataFile raw(path.c_str(), 2048, 0, 0, 2352);
        uint16_t size = blockSize;
        // Three sectors are three blocks, whatever the size of a delivered block.
        ASSERT_EQ(raw.PrepareAll(&size, nullptr, nullptr), 3u);
        // Room for two raw sectors: two blocks come, the third on the next call.
        const tracktest::Delivery first = tracktest::Next(raw, 3, 2 * 2352 + 100);
        ASSERT_EQ(first.blocks, 2u);
        const tracktest::Delivery second = tracktest::Next(raw, 3, 2 * 2352);
        ASSERT_EQ(second.blocks, 1u);
        const std::string got =
            first.bytes.substr(0, 2u * blockSize) + second.bytes.substr(0, blockSize);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(got.substr(i * blockSize, blockSize), data.substr(i * 2352 + 16, blockSize))
                << "sector " << i;
    }
}

TEST_F(RawDataFile, StartOffsetSkipsTheFront) {
    const std::string data = Pattern(4 * 2352);
    const auto path = dir.WriteFile("image.bin", data);
    // A block as long as the source sector keeps the header, so here the bytes compare from the
    // offset on without a gap. Four sectors less the one skipped leave three.
    DPM_RawDataFile raw(path.c_str(), 2352, 0, 2352, 2352);
    uint16_t size = 0;
    ASSERT_EQ(raw.PrepareAll(&size, nullptr, nullptr), 3u);
    const tracktest::Delivery r = tracktest::Next(raw, 3, 3 * 2352);
    ASSERT_EQ(r.blocks, 3u);
    EXPECT_EQ(r.bytes, data.substr(2352));
}

TEST_F(RawDataFile, CountBeyondTheFileReadsZeros) {
    const auto path = dir.WriteFile("image.img", Pattern(2048));
    // The count of 3 fixes the plan although the file holds one block; a count of 0, as in the
    // tests above, takes the plan from the file's size.
    DPM_RawDataFile raw(path.c_str(), 2048, 3, 0, 2048);
    uint16_t size = 0;
    ASSERT_EQ(raw.PrepareAll(&size, nullptr, nullptr), 3u);
    EXPECT_EQ(tracktest::Next(raw, 1, 2048).bytes, Pattern(2048));
    const tracktest::Delivery rest = tracktest::Next(raw, 2, 2 * 2048);
    ASSERT_EQ(rest.blocks, 2u);
    EXPECT_EQ(rest.bytes, std::string(2 * 2048, '\0'));
}

// A device node of the machine, if it has one (loop devices usually exist).
std::string AnyBlockDevice() {
    std::error_code ec;
    // With the error code, a /dev that cannot be opened gives an empty loop instead of an
    // exception, and the test is then skipped.
    for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode))
            return entry.path();
    }
    return {};
}

TEST_F(RawDataFile, BlockDeviceOpensOnlyWholeAndCounted) {
    const std::string device = AnyBlockDevice();
    if (device.empty())
        GTEST_SKIP() << "no block device node";
    // The two rows break one condition each: a start offset with a count, then offset 0 without a
    // count. A device node reports no file size from which a count could be worked out.
    for (const auto& [offset, count] : {std::pair<uint64_t, uint32_t>{2048, 10}, {0, 0}}) {
        DPM_RawDataFile raw(device.c_str(), 2048, count, offset, 2048);
        uint16_t size = 0;
        EXPECT_EQ(raw.PrepareAll(&size, nullptr, nullptr), 0u) << offset << " " << count;
    }
}

TEST_F(RawDataFile, NothingOpenIsReported) {
    const auto fifo = dir.Path() / "pipe";
    // Opening a FIFO for plain blocking reading waits until a writer appears, so a generator that
    // did this would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string missing = (dir.Path() / "missing.img").string();
    for (const std::string& path : {fifo.string(), missing, dir.Path().string()}) {
        SCOPED_TRACE(path);
        DPM_RawDataFile raw(path.c_str(), 2048, 5, 0, 2048);
        uint16_t size = 0;
        EXPECT_EQ(raw.PrepareAll(&size, nullptr, nullptr), 0u);
        const tracktest::Delivery r = tracktest::Next(raw, 1, 2048);
        EXPECT_EQ(r.result, kGeneratorNoSource);
        EXPECT_EQ(r.blocks, 0u);
    }
    DPM_RawDataFile raw(missing.c_str(), 2048, 5, 0, 2048);
    // Starting at 7 shows that the call itself sets the count to 0. The null buffer is reported
    // ahead of the missing source, which gave kGeneratorNoSource above.
    uint32_t delivered = 7;
    EXPECT_EQ(raw.NextBlocks(nullptr, 2048, 1, &delivered), kNoMemory);
    EXPECT_EQ(delivered, 0u);
}

// An image written to, or cut, while its blocks are read (after the first call): the track
// keeps its planned blocks (what was cut reads as zeros), and once its last block is out it
// tells how the file changed, named by its path.
TEST_F(RawDataFile, AFileThatChangesWhileItIsReadIsToldAndKeepsItsBlocks) {
    // Here change is the number of bytes added or, when negative, cut off, and a null problem
    // means that nothing may be reported.
    const struct {
        const char* what;
        uint32_t sourceSectorSize;
        int64_t change;
        const char* problem;
    } cases[] = {
        {"plain untouched", 2048, 0, nullptr},      {"plain grows", 2048, 40'000, "grew"},
        {"plain shrinks", 2048, -10'000, "shrank"}, {"raw grows", 2352, 40'000, "grew"},
        {"raw shrinks", 2352, -10'000, "shrank"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Twenty sectors are 40960 or 47040 bytes. Cutting 10000 leaves 30960 or 37040, which ends
        // inside sector 15 counted from 0, well after the four blocks already delivered.
        const std::string data = Pattern(size_t{20} * c.sourceSectorSize);
        const auto path = dir.WriteFile("changing.img", data);
        DPM_RawDataFile raw(path.c_str(), 2048, 0, 0, c.sourceSectorSize);
        uint16_t size = 2048;
        ASSERT_EQ(raw.PrepareAll(&size, nullptr, nullptr), 20u);
        ASSERT_EQ(tracktest::Next(raw, 4, 4 * 2352).blocks, 4u);
        EXPECT_TRUE(raw.SourceProblems().empty()) << "told once its last block is out";
        dpmtest::ChangeFile(path, c.change);
        const tracktest::Delivery rest = tracktest::Drain(raw, 16, 4);
        EXPECT_EQ(rest.result, kNone);
        EXPECT_EQ(rest.blocks, 16u);
        dpmtest::ExpectTold(raw, path, data.size(), c.change, c.problem);
    }
}

}  // namespace
