// A folder spread over several discs by imagetool span, each disc read back by xorriso: every
// file on exactly one disc, byte for byte, and every image within the disc's capacity.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;

// 3800 blocks are 7,782,400 bytes. The capacity is passed to imagetool in blocks and compared with
// the block counts it prints.
constexpr uint32_t kCapacity = 3800;  // 2048-byte blocks

// Length and seed fix the content, so a failing run can be repeated. Each step wraps modulo 2^32,
// and the top byte is taken because the low bits of such a generator repeat after short cycles.
std::string Bytes(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (auto& c : s) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return s;
}

// About two thousand files of up to 12 KB in nested folders, and an empty folder.
void MakeSource(const testsupport::TempDir& dir) {
    uint32_t seed = 7;
    for (int d = 0; d < 25; ++d) {
        for (int s = 0; s < 4; ++s) {
            for (int f = 0; f < 20; ++f) {
                // One seed gives both size and content. The first step is 7 * 69069 + 1 = 483484,
                // so file0 gets 483484 % 12000 = 3484 bytes. A size may be anything from 0 to
                // 11999.
                seed = seed * 69069u + 1;
                const std::string path = "src/Folder " + std::to_string(d) + "/sub" +
                                         std::to_string(s) + "/file" + std::to_string(f) + ".dat";
                dir.WriteFile(path, Bytes(seed % 12000, seed));
            }
        }
    }
    // Made separately because the other folders come into being with their files. No file path
    // would reveal the loss of this one.
    fs::create_directories(dir.Path() / "src/Empty folder");
}

// Relative paths below `root`: files and folders apart.
struct Listing {
    std::set<std::string> files;
    std::set<std::string> folders;
};

// Relative paths let a listing of the source equal one of an extracted disc although their roots
// differ. Whatever is not a directory counts as a file.
Listing List(const fs::path& root) {
    Listing listing;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(entry.path(), root).string();
        (entry.is_directory() ? listing.folders : listing.files).insert(rel);
    }
    return listing;
}

TEST(SpanningRoundTrip, EveryFileLandsOnExactlyOneDisc) {
    testsupport::TempDir dir;
    MakeSource(dir);
    const fs::path source = dir.Path() / "src";
    const fs::path prefix = dir.Path() / "disc";
    auto span =
        RunTool({isotest::ImagetoolPath().string(), "span", "--capacity", std::to_string(kCapacity),
                 "--format", "512", source.string(), prefix.string()});
    ASSERT_EQ(span.exitCode, 0) << span.errors;

    std::vector<fs::path> images;
    std::istringstream lines(span.output);
    // The output is read as pairs of path and block count. Since >> splits at white space, the
    // scratch folder's path must hold none.
    for (std::string path; lines >> path;) {
        uint32_t blocks = 0;
        lines >> blocks;
        images.push_back(path);
        EXPECT_LE(blocks, kCapacity) << path;
        EXPECT_EQ(fs::file_size(path), uint64_t{blocks} * 2048) << path;
    }
    ASSERT_EQ(images.size(), 3u) << span.output;
    EXPECT_EQ(images[2], prefix.string() + "-3.iso");

    const Listing want = List(source);
    EXPECT_GT(want.files.size(), 1999u);
    std::map<std::string, size_t> discOf;
    std::set<std::string> folders;
    for (size_t i = 0; i < images.size(); ++i) {
        const fs::path out = dir.Path() / ("read" + std::to_string(i + 1));
        auto x = RunTool({"xorriso", "-osirrox", "on", "-indev", images[i].string(), "-extract",
                          "/", out.string()});
        ASSERT_EQ(x.exitCode, 0) << x.errors;
        const Listing got = List(out);
        EXPECT_FALSE(got.files.empty()) << images[i];
        // A folder split between discs appears on each of them, so folders are merged, while a
        // file may appear once only.
        folders.insert(got.folders.begin(), got.folders.end());
        for (const auto& file : got.files) {
            // emplace refuses a key already present, so a false second means an earlier disc also
            // held the file.
            EXPECT_TRUE(discOf.emplace(file, i).second) << file << " on two discs";
            EXPECT_EQ(ReadFile(out / file), ReadFile(source / file)) << file;
        }
    }
    std::set<std::string> files;
    for (const auto& [file, disc] : discOf)
        files.insert(file);
    EXPECT_EQ(files, want.files);
    EXPECT_EQ(folders, want.folders);
}

TEST(SpanningRoundTrip, ItemsNoDiscCanTakeAreNamedAndFailTheRun) {
    testsupport::TempDir dir;
    dir.WriteFile("src/small.txt", "small\n");
    // 3 << 20 bytes are 1536 blocks of 2048, above the capacity of 1100. As the only item left
    // over, the file supplies both the total and the largest size in the message.
    dir.WriteFile("src/big/huge.bin", Bytes(3u << 20, 1));
    const fs::path prefix = dir.Path() / "disc";
    auto span = RunTool({isotest::ImagetoolPath().string(), "span", "--capacity", "1100",
                         "--format", "256", (dir.Path() / "src").string(), prefix.string()});
    EXPECT_EQ(span.exitCode, 1);
    EXPECT_NE(span.errors.find("too big for one disc: big/huge.bin"), std::string::npos)
        << span.errors;
    EXPECT_NE(span.errors.find("1 items (1536 blocks, the largest 1536)"), std::string::npos)
        << span.errors;
    // The small file still gets its disc, though the run reports failure.
    EXPECT_TRUE(fs::exists(prefix.string() + "-1.iso"));
    EXPECT_FALSE(fs::exists(prefix.string() + "-2.iso"));
}

TEST(SpanningRoundTrip, ItemsTheFolderReaderLeavesOutFailTheRun) {
    testsupport::TempDir dir;
    dir.WriteFile("src/inner/file.txt", "kept\n");
    fs::create_directory_symlink("..", dir.Path() / "src/inner/loop");  // back to src
    const fs::path prefix = dir.Path() / "disc";
    auto span = RunTool({isotest::ImagetoolPath().string(), "span", "--capacity", "1100",
                         "--format", "256", (dir.Path() / "src").string(), prefix.string()});
    // file.txt gets its image, yet the status is 1 because the link is on no disc.
    EXPECT_EQ(span.exitCode, 1);
    EXPECT_NE(span.errors.find("1 item(s) of the folder are on no disc"), std::string::npos)
        << span.errors;
    EXPECT_TRUE(fs::exists(prefix.string() + "-1.iso"));
}

}  // namespace
