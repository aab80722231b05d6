// HFS images made by imagetool from a fixture tree, read back by hfsutils.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "tests/Engine/DPMs/AppleVolume/BTreeChecker.h"
#include "tests/Engine/DPMs/AppleVolume/RoundTripFixture.h"
#include "tests/Engine/DPMs/AppleVolume/VolumeTestSupport.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using byteorder::LoadBE16;
using byteorder::LoadBE32;
using isotest::RunTool;
using testsupport::ReadFile;

// Reads a generated image back with hfsutils, an independent reader, and compares names, types and
// fork contents with the fixture. The image is built and mounted once for the suite, and the tests
// share that mount through static members. The mount must come first, because the tools take their
// current volume from a state file in $HOME, which points into the suite's own directory. The last
// test goes round the tools and follows the MDB itself.
class HfsRoundTrip : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Created before anything else, since Image(), Out() and Hfs() all dereference it.
        dir_ = new testsupport::TempDir;
        fs::create_directories(dir_->Path() / "home");
        auto r = macvolumetest::MakeFixtureImage(*dir_, "1", Image());
        ASSERT_EQ(r.exitCode, 0) << r.errors;
        // Recorded and not asserted here, so that a failed mount makes each test fail in SetUp.
        // The same happens if the image could not be made, as mounted_ then stays false.
        mounted_ = Hfs({"hmount", Image().string(), "1"}).exitCode == 0;
    }
    static void TearDownTestSuite() {
        // Has to run before the directory is deleted, because both the image and the tools' state
        // file are in it.
        Hfs({"humount"});
        delete dir_;
    }
    void SetUp() override { ASSERT_TRUE(mounted_); }

    static fs::path Image() { return dir_->Path() / "image.hfs"; }
    static fs::path Out(const std::string& name) { return dir_->Path() / name; }
    // hfsutils keep their current volume in $HOME.
    static isotest::ToolResult Hfs(const std::vector<std::string>& argv) {
        return RunTool(argv, {"HOME=" + (dir_->Path() / "home").string()});
    }

    static testsupport::TempDir* dir_;
    static bool mounted_;
};

testsupport::TempDir* HfsRoundTrip::dir_ = nullptr;
bool HfsRoundTrip::mounted_ = false;

TEST_F(HfsRoundTrip, HvolNamesTheVolume) {
    const auto r = Hfs({"hvol"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    EXPECT_NE(r.output.find("Volume name is \"Round Trip\""), std::string::npos) << r.output;
}

TEST_F(HfsRoundTrip, HlsListsEveryItemWithTypeAndCreator) {
    const auto r = Hfs({"hls", "-laRi"});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    // Some names appear as converted: "__.txt" has replaced letters, and "A file name of exactly
    // fort.txt" is cut to 31 characters with its extension kept.
    for (const char* name : {"readme.txt", "leaf.txt", "emptydir", "deeper", "__.txt",
                             "A file name of exactly fort.txt", "big.bin"})
        EXPECT_NE(r.output.find(name), std::string::npos) << name << "\n" << r.output;
    EXPECT_NE(r.output.find("TEXT/ttxt"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("0 items"), std::string::npos);  // the empty folder
}

TEST_F(HfsRoundTrip, HcopyRawGivesBackEveryDataFork) {
    for (const auto& [path, content] : macvolumetest::FixtureFiles()) {
        const std::string& hfs = macvolumetest::FixtureHfsPaths().at(path);
        const auto out = Out("raw.out");
        // The output name is reused, so a copy that wrote nothing could otherwise pass on the
        // previous file's bytes.
        fs::remove(out);
        const auto r = Hfs({"hcopy", "-r", hfs, out.string()});
        ASSERT_EQ(r.exitCode, 0) << hfs << ": " << r.errors;
        EXPECT_EQ(ReadFile(out), content) << hfs;
    }
}

TEST_F(HfsRoundTrip, HcopyMacBinaryCarriesBothForksAndTypeCreator) {
    const auto out = Out("fork.bin");
    const auto r = Hfs({"hcopy", "-m", ":with fork", out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.errors;
    macvolumetest::ExpectForkFileMacBinary(ReadFile(out));
}

// Locates the catalog as a reader would, using only MDB fields: block size at 20, first allocation
// sector at 28, catalog length at 146 and its first block at 150. Only the first extent is
// followed, so the catalog must be contiguous.
TEST_F(HfsRoundTrip, CatalogFoundThroughTheMdbIsSound) {
    const std::string image = ReadFile(Image());
    ASSERT_GT(image.size(), 0x4C00u + 512);
    const auto* img = reinterpret_cast<const uint8_t*>(image.data());
    const uint8_t* mdb = img + 0x4C00;
    ASSERT_EQ(LoadBE16(mdb), 0x4244);
    const uint32_t ab = LoadBE32(mdb + 20);
    // The sector is relative to the partition at 0x4800, so a value of 19 gives 0x6E00.
    const size_t allocStart = 0x4800 + size_t(LoadBE16(mdb + 28)) * 512;
    const size_t catalogAt = allocStart + size_t(LoadBE16(mdb + 150)) * ab;
    const size_t catalogBytes = LoadBE32(mdb + 146);
    // Keeps a bad MDB from sending the checker past the end of the image.
    ASSERT_LE(catalogAt + catalogBytes, image.size());
    const auto report = macvolumetest::CheckCatalog(img + catalogAt, catalogBytes, 512,
                                                    macvolumetest::Flavor::kHFS);
    EXPECT_TRUE(report.problems.empty()) << report.problems.front();
    EXPECT_EQ(0, std::memcmp(img + image.size() - 1024, mdb, 512));
}

}  // namespace
