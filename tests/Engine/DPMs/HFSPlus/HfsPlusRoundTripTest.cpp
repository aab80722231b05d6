// HFS+ images made by imagetool from a fixture tree, read back by 7z and the hfsplus tools.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "tests/Engine/DPMs/AppleVolume/BTreeChecker.h"
#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using byteorder::LoadBE16;
using byteorder::LoadBE32;
using isotest::RunTool;
using testsupport::ReadFile;

// Sector 9 of 2048 bytes. The volume header follows 1024 bytes further on, at 0x4C00.
constexpr size_t kPartitionAt = 0x4800;

// One image serves every test here: it is built once for the suite and kept in static members. The
// tests only read it, so they can run alone or in any order.
class HfsPlusRoundTrip : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        // Tool() points HOME at this folder, so it has to exist before the first hfsplus command
        // runs.
        fs::create_directories(dir_->Path() / "home");
        auto r = macvolumetest::MakeFixtureImage(*dir_, "2", Image());
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        image_ = new std::string(ReadFile(Image()));
        // The volume is cut out with substr(kPartitionAt), so the image must reach past that
        // offset or there would be no volume to write.
        ASSERT_GT(image_->size(), kPartitionAt);
        // The volume alone, as a reader that cannot follow the partition map sees it.
        std::ofstream(Partition(), std::ios::binary) << image_->substr(kPartitionAt);
        ::chmod(Partition().c_str(), 0444);
    }
    // Either pointer may still be null when set-up stopped at a failed assertion; deleting null
    // does nothing.
    static void TearDownTestSuite() {
        delete image_;
        delete dir_;
    }

    static fs::path Image() { return dir_->Path() / "image.hfsp"; }
    static fs::path Partition() { return dir_->Path() / "partition.hfsp"; }
    static const uint8_t* Bytes() { return reinterpret_cast<const uint8_t*>(image_->data()); }
    // The hfsplus tools run as separate processes and find the volume mounted by hpmount again
    // through HOME. A HOME inside the temporary folder keeps that state away from the user's own.
    static isotest::ToolResult Tool(const std::vector<std::string>& argv) {
        return RunTool(argv, {"HOME=" + (dir_->Path() / "home").string()});
    }
    // Written by whichever test asks first and reused afterwards, so no test depends on another
    // having run.
    static fs::path PartitionForHfsplus() {
        const fs::path p = dir_->Path() / "hfsplus.hfsp";
        if (!fs::exists(p))
            std::ofstream(p, std::ios::binary) << macvolumetest::VolumeForHfsplus(*image_);
        return p;
    }

    static testsupport::TempDir* dir_;
    static std::string* image_;
};

testsupport::TempDir* HfsPlusRoundTrip::dir_ = nullptr;
std::string* HfsPlusRoundTrip::image_ = nullptr;

TEST_F(HfsPlusRoundTrip, SevenZipExtractsTheSameTree) {
    for (const fs::path& source : {Partition(), Image()}) {
        const fs::path out = dir_->Path() / ("x-" + source.filename().string());
        // The type is forced: the whole image is opened as a partition map, the cut-out volume as
        // HFS. 7z is not left to pick a format by itself.
        const char* type = source == Image() ? "-tAPM" : "-tHFS";
        auto r = RunTool({"7z", "x", type, "-y", "-o" + out.string(), source.string()});
        ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
        fs::path root = out;
        if (source == Image()) {
            // The map's HFS partition comes out as a file of its own: the volume.
            bool found = false;
            // The extracted name is not relied on; a file counts as the volume only if its whole
            // content equals the image from 0x4800 to the end.
            for (const auto& e : fs::recursive_directory_iterator(out))
                found |= e.is_regular_file() && ReadFile(e.path()) == image_->substr(kPartitionAt);
            EXPECT_TRUE(found) << r.output;
            continue;
        }
        root /= "Round Trip";
        auto found = macvolumetest::FilesBelow(root);
        for (const auto& f : macvolumetest::FixtureFiles()) {
            ASSERT_TRUE(found.count(f.path)) << f.path;
            EXPECT_TRUE(found[f.path] == f.content) << f.path;
        }
        // 7z writes a resource fork as a separate file, named after its owner with ":rsrc"
        // appended.
        const std::string fork = std::string(macvolumetest::kForkFile) + ":rsrc";
        EXPECT_TRUE(found[fork] == macvolumetest::FixtureResourceFork()) << fork;
        // The extra one is the resource fork. The exact count also catches files that do not
        // belong to the fixture.
        EXPECT_EQ(found.size(), macvolumetest::FixtureFiles().size() + 1);
        EXPECT_TRUE(fs::is_directory(root / "emptydir"));
    }
}

TEST_F(HfsPlusRoundTrip, HplsListsTheTreeWithForkSizesAndTypeCreator) {
    ASSERT_EQ(Tool({"hpmount", "-r", PartitionForHfsplus().string()}).exitCode, 0);
    const auto r = Tool({"hpls", "-la"});
    // Unmounting comes before the assertion on the listing, because a failed ASSERT returns at
    // once and would leave the volume mounted for the next test.
    Tool({"hpumount"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    for (const char* name :
         {"docs", "emptydir", "empty.txt", "big.bin", "A file name of exactly forty bytes...txt"})
        EXPECT_NE(r.output.find(name), std::string::npos) << name << "\n" << r.output;
    // hpls prints type and creator with their bytes swapped on little-endian hosts.
    EXPECT_NE(r.output.find("TXET/txtt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("5000"), std::string::npos) << r.output;  // the resource fork
    // 3145728 is 3 x 1048576, the full length of a 3 MiB fork.
    EXPECT_NE(r.output.find("3145728"), std::string::npos) << r.output;
}

TEST_F(HfsPlusRoundTrip, HpcopyGivesBackDataForksAndBothForksAsMacBinary) {
    macvolumetest::ExpectHpcopyGivesBackFixture(PartitionForHfsplus(), Tool,
                                                dir_->Path() / "copy.out");
}

TEST_F(HfsPlusRoundTrip, CatalogFoundThroughTheVolumeHeaderIsSound) {
    const uint8_t* vh = Bytes() + 0x4C00;
    ASSERT_EQ(LoadBE16(vh), 0x482B);
    const uint32_t block = LoadBE32(vh + 40);
    // The catalog's fork data starts at byte 272 of the header; its first extent has the start
    // block at +16 and the block count at +20. HFS+ counts blocks from the volume's start, hence
    // kPartitionAt. Only this first extent is read, so the catalog has to lie in one piece.
    const size_t catalogAt = kPartitionAt + size_t(LoadBE32(vh + 272 + 16)) * block;
    const size_t catalogBytes = size_t(LoadBE32(vh + 272 + 20)) * block;
    ASSERT_LE(catalogAt + catalogBytes, image_->size());
    const auto report = macvolumetest::CheckCatalog(Bytes() + catalogAt, catalogBytes, 4096,
                                                    macvolumetest::Flavor::kHFSPlus);
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(report.attributes, 6u);
    // HFS+ keeps a second volume header 1024 bytes before the end of the volume; here it must
    // match the first byte for byte.
    EXPECT_EQ(0, std::memcmp(Bytes() + image_->size() - 1024, vh, 512));
    // Total blocks times block size must give exactly the bytes after the partition map, with no
    // tail left over and nothing cut off.
    EXPECT_EQ(uint64_t(LoadBE32(vh + 44)) * block, image_->size() - kPartitionAt);
}

}  // namespace
