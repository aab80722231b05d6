// An ISO image made by genisoimage, written as a Mode 1 track and read back, in the own
// format and raw.

#include <gtest/gtest.h>

#include <algorithm>

#include "Engine/DiscImage/CDImageFile.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own directory and freshly made ISO, with iso holding its bytes and blocks its
// length in 2048-byte blocks. A fatal failure in SetUp keeps the test body from running.
class IsoTrack : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_.WriteFile("tree/readme.txt", "written as a track\n");
        // 70000 bytes need 35 blocks of 2048, the last one partly filled, so the file data spans
        // several of the runs WriteTrack uses.
        dir_.WriteFile("tree/sub/data.bin", std::string(70000, '\x5A'));
        const auto made = isotest::RunTool({"genisoimage", "-quiet", "-R", "-J", "-V", "QRZTRACK",
                                            "-o", iso_.string(), (dir_.Path() / "tree").string()});
        ASSERT_EQ(made.exitCode, 0) << made.errors;
        iso = testsupport::ReadFile(iso_);
        ASSERT_EQ(iso.size() % 2048, 0u);
        blocks = iso.size() / 2048;
    }

    // Writes the ISO as the one track of a session, in runs of 7 blocks and a remainder.
    void WriteTrack(CDImageFile& image) {
        QRZSESSION s;
        s.discAtOnce = 1;
        s.reserved8 = 1;
        s.sessionFormat = 1;
        ASSERT_EQ(image.NewSession(&s), 0);
        QRZTRACK t;
        t.modeCode = 1;
        t.blockSize = 2048;
        ASSERT_EQ(image.NewTrack(&t), 0);
        for (size_t at = 0; at < blocks; at += 7) {
            // The last run takes what is left: 200 blocks would go as 28 runs of 7 and one of 4.
            const size_t n = std::min<size_t>(7, blocks - at);
            ASSERT_EQ(image.WriteData(iso.data() + at * 2048, n), 0);
        }
        ASSERT_EQ(image.CloseTrack(), 0);
        ASSERT_EQ(image.CloseSession(), 0);
        ASSERT_EQ(image.Close(), 0);
    }

    // Must stay ahead of iso_, whose initialiser asks it for the path.
    testsupport::TempDir dir_;
    fs::path iso_ = dir_.Path() / "source.iso";
    std::string iso;
    size_t blocks = 0;
};

// Writes and reads through two separate CDImageFile objects, so what comes back has gone through
// the file. The inner scope ends the writer before the reader opens.
TEST_F(IsoTrack, ReadsBackByteIdentical) {
    const fs::path path = dir_.Path() / "track.qrz";
    {
        CDImageFile image(false);
        ASSERT_EQ(image.Open(path.c_str(), true), 0);
        WriteTrack(image);
    }
    CDImageFile image(false);
    ASSERT_EQ(image.Open(path.c_str(), false), 0);
    QRZTRACK info;
    ASSERT_EQ(image.GetTrackInfo(1, &info), 0);
    EXPECT_EQ(info.modeCode, 1);
    unsigned long blockSize = 0;
    // OpenTrack returns the number of blocks and passes their size back through the pointer.
    ASSERT_EQ(image.OpenTrack(1, &blockSize), blocks);
    EXPECT_EQ(blockSize, 2048u);
    std::string back(iso.size(), '\0');
    ASSERT_EQ(image.ReadData(back.data(), blocks), blocks);
    // Compared as a plain bool, so a mismatch doesn't print both images.
    EXPECT_TRUE(back == iso);
}

// With the flag true the file must be the ISO itself, with no header or trailer: its size, its
// bytes and what isoinfo reads from it are checked.
TEST_F(IsoTrack, RawFormIsThePlainImage) {
    const fs::path path = dir_.Path() / "plain.iso";
    {
        CDImageFile image(true);
        ASSERT_EQ(image.Open(path.c_str(), true), 0);
        WriteTrack(image);
    }
    EXPECT_EQ(fs::file_size(path), blocks * 2048);
    EXPECT_TRUE(testsupport::ReadFile(path) == iso);
    const auto info = isotest::RunTool({"isoinfo", "-d", "-i", path.string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    // This is the name SetUp gave genisoimage with -V.
    EXPECT_NE(info.output.find("Volume id: QRZTRACK"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Volume size is: " + std::to_string(blocks)), std::string::npos);
}

}  // namespace
