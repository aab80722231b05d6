// Sessions appended to overwritable DVDs, read back by independent readers: the start of the
// disc rewritten for each first session a disc can hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/Engine/Rewritable/AppendFixture.h"

namespace {

using namespace appendtest;  // with the names the fixture uses

// Also on a recorder that takes the smallest transfer the emulator allows: one block a command.
TEST_F(AppendTest, JolietSessionOnAnIsoDiscRewritesItsDescriptors) {
    for (const uint32_t largest : {0u, 2048u}) {
        SCOPED_TRACE(largest);
        const Drive d = DvdPlusRwWith(256, "old.txt", largest);
        const std::vector<char> before = DiscStart(d);
        TreePtr second = ImportedWith(d, "new.txt");
        ClearLog(d);
        BurnWell({d}, second.get(), 512, kAppendAt);

        const auto writes = Writes(LogOf(d));
        ASSERT_FALSE(writes.empty());
        EXPECT_EQ(writes.back(), largest == 0 ? std::make_pair(0u, 32u) : std::make_pair(31u, 1u))
            << "the disc start, after the data";
        const std::filesystem::path disc = Disc(d, "after" + std::to_string(largest));
        const std::vector<char> image = ReadAll(disc);
        ASSERT_GT(image.size(), size_t{kAppendAt + 19} * kSectorBytes);
        const char* start = image.data();
        EXPECT_TRUE(std::equal(start, start + 16 * kSectorBytes, before.begin()));
        // Primary, Joliet and terminator of the new session replace those of the first.
        const char* appended = start + size_t{kAppendAt + 16} * kSectorBytes;
        EXPECT_EQ(std::memcmp(start + 16 * kSectorBytes, appended, 3 * kSectorBytes), 0);
        EXPECT_NE(
            std::memcmp(start + 16 * kSectorBytes, before.data() + 16 * kSectorBytes, kSectorBytes),
            0);
        EXPECT_TRUE(std::equal(start + 19 * kSectorBytes, start + kDiscStartBytes,
                               before.begin() + 19 * kSectorBytes));

        const std::string joliet = Listing({"isoinfo", "-l", "-J", "-i", disc.string()});
        EXPECT_NE(joliet.find("OLD.TXT"), std::string::npos) << joliet;
        EXPECT_NE(joliet.find("new.txt"), std::string::npos) << joliet;
        const std::string found =
            Listing({"xorriso", "-indev", disc.string(), "-find", "/", "-type", "f"});
        EXPECT_NE(found.find("/OLD.TXT"), std::string::npos) << found;
        EXPECT_NE(found.find("/new.txt"), std::string::npos) << found;
    }
}

// A layout whose session in `format` has `blocks` blocks, or as close as the generator's
// allocation steps come; *got the session's blocks.
TreePtr TreeOfBlocks(DataDiscFormat format, uint32_t blocks, deviceRef ref, uint32_t* got) {
    int64_t bytes = int64_t{blocks} * 2048;
    TreePtr closest;
    uint32_t closestBlocks = 0;
    for (int attempt = 0; attempt < 6 && closestBlocks != blocks; ++attempt) {
        TreePtr tree = MakeTree("Second", "new.bin", static_cast<uint64_t>(bytes));
        Burn burn(kRouteToRecorders, kLayoutData);
        BP_SetDataTree(burn.ref, tree.get());
        BP_SetDataDiscFormat(burn.ref, format);
        BP_SetDstDevice(burn.ref, ref);
        BP_SetDVDPlusRWUsedBlocks(burn.ref, kAppendAt);
        EXPECT_EQ(BP_PrepareBurn(burn.ref, nullptr, nullptr), kNone);
        const uint32_t measured = burn.Session().blocks;
        const auto distance = [&](uint32_t b) { return std::abs(int64_t{b} - blocks); };
        if (!closest || distance(measured) < distance(closestBlocks))
            closest = std::move(tree), closestBlocks = measured;
        bytes += (int64_t{blocks} - measured) * 2048 + (attempt % 2 == 1 ? 1024 : 0);
    }
    *got = closestBlocks;
    return closest;
}

TEST_F(AppendTest, HfsPlusHybridOnAMappedDiscGetsAPartitionOfItsOwn) {
    const Drive d = DvdPlusRwWith(2, "old.bin");
    const std::vector<char> before = DiscStart(d);
    ASSERT_EQ(byteorder::LoadBE32(reinterpret_cast<const uint8_t*>(before.data()) + 512 + 4), 2u);
    uint32_t blocks = 0;
    TreePtr second = TreeOfBlocks(258, 20000, d.ref, &blocks);
    DC_LockDevice(d.ref, 0);
    BurnWell({d}, second.get(), 258, kAppendAt);

    const std::vector<char> image = ReadAll(Disc(d, "after"));
    ASSERT_GT(image.size(), size_t{kAppendAt} * kSectorBytes);
    const auto* start = reinterpret_cast<const uint8_t*>(image.data());
    EXPECT_EQ(byteorder::LoadBE32(start + 4), (kAppendAt + blocks) * 4);
    for (int entry = 1; entry <= 3; ++entry)
        EXPECT_EQ(byteorder::LoadBE32(start + 512 * entry + 4), 3u) << entry;
    const uint8_t* third = start + 1536;
    const uint32_t partitionStart = byteorder::LoadBE32(third + 8);
    const uint32_t partitionBlocks = byteorder::LoadBE32(third + 12);
    EXPECT_EQ(partitionStart, kAppendAt * 4 + 36);
    EXPECT_EQ(partitionBlocks, blocks * 4 - 36);
    // With 4 KB allocation blocks behind the session's 18 KB map, an HFS+ session has an odd
    // number of blocks, so this one lands on 20,001; the disc-start tests check the figures
    // of an even 20,000 on a built map.
    EXPECT_EQ(blocks, 20001u);
    // The new volume as a reader that follows the third entry finds it; this reader looks
    // for the backup volume header at its sector 1.
    std::string volume(image.data() + size_t{partitionStart} * 512, size_t{partitionBlocks} * 512);
    volume.replace(512, 512, volume.substr(1024, 512));
    const auto cut = dir.WriteFile("partition.hfsp", volume);
    std::filesystem::create_directories(dir.Path() / "home");
    const std::vector<std::string> env = {"HOME=" + (dir.Path() / "home").string()};
    ASSERT_EQ(RunTool({"hpmount", "-r", cut.string()}, env).exitCode, 0);
    const auto listing = RunTool({"hpls"}, env);
    RunTool({"hpumount"}, env);
    EXPECT_NE(listing.output.find("new.bin"), std::string::npos) << listing.output;
}

TEST_F(AppendTest, UdfSessionOnAUdfDiscWritesOnlyTheAnchor) {
    const Drive d = DvdPlusRwWith(16, "old.bin");
    const std::vector<char> before = Sectors(d, 0, 256);
    TreePtr second = MakeTree("Second", "new.bin", 300 * 1024);
    AddFile(second.get(), "other.bin", 5000);
    ClearLog(d);
    BurnWell({d}, second.get(), 16, kAppendAt);

    EXPECT_FALSE(WritesBelow(LogOf(d), engine::rewritable::kUdfAnchorSector));
    const auto writes = Writes(LogOf(d));
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.back(), std::make_pair(256u, 1u));
    EXPECT_EQ(
        std::count_if(writes.begin(), writes.end(), [](auto w) { return w.first < kAppendAt; }), 1);
    const std::filesystem::path disc = Disc(d, "after");
    const std::vector<char> image = ReadAll(disc);
    ASSERT_GT(image.size(), size_t{kAppendAt} * kSectorBytes);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 256 * kSectorBytes, before.begin()));
    const auto* anchor = reinterpret_cast<const uint8_t*>(image.data()) + 256 * kSectorBytes;
    EXPECT_EQ(byteorder::LoadLE16(anchor), 2u);
    EXPECT_EQ(byteorder::LoadLE32(anchor + 12), 256u);
    uint8_t sum = 0;
    for (int i = 0; i < 16; ++i)
        sum = static_cast<uint8_t>(sum + (i == 4 ? 0 : anchor[i]));
    EXPECT_EQ(anchor[4], sum);
    EXPECT_GE(byteorder::LoadLE32(anchor + 20), kAppendAt) << "the new session's sequence";

    const auto info = RunTool({"udfinfo", disc.string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    for (const char* line : {"\nvid=Second\n", "\nlvid=Second\n"})
        EXPECT_NE(info.output.find(line), std::string::npos) << line << info.output;
}

}  // namespace
