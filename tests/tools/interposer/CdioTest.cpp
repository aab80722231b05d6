// libcdio's cd-info and cd-paranoia read an emulated audio CD made from sox WAVs.

#include <gtest/gtest.h>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

// Each test gets its own described disc, and samples keeps the audio of both tracks in disc order
// to compare a rip against.
class Cdio : public ::testing::Test {
  protected:
    void SetUp() override {
        // The WAVs go into the drives' own folder, so the drives are constructed empty first and
        // described once the paths exist.
        const TwoTracks tracks = MakeTwoTracks(drives.Dir());
        samples = tracks.samples;
        drives.Describe({{"cd-recorder", "audio-track " + tracks.first.string() + "\naudio-track " +
                                             tracks.second.string()}});
    }

    EmulatedDrives drives;
    std::string samples;
};

TEST_F(Cdio, CdInfoReadsTheToc) {
    const auto run = drives.Run({"cd-info", "--no-device-info", "--no-cddb", kDrive});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    // Track 2 starts at frame 300, which is 4 seconds of 75 frames; the MSF column adds the
    // 2-second offset of the first track, hence 00:06:00.
    for (const char* expected : {"Disc mode is listed as: CD-DA", "CD-ROM Track List (1 - 2)",
                                 "  1: 00:02:00  000000 audio", "  2: 00:06:00  000300 audio",
                                 "170: 00:11:00  000675 leadout"}) {
        EXPECT_NE(run.output.find(expected), std::string::npos) << expected << "\n" << run.output;
    }
}

TEST_F(Cdio, CdParanoiaRipsBitExactly) {
    const auto out = drives.Dir() / "ripped.raw";
    // -r: raw little-endian samples, no header; both tracks as one span.
    const auto run = drives.Run({"cd-paranoia", "-d", kDrive, "-r", "--", "1-2", out.string()});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    // A plain truth check keeps a mismatch from printing the whole audio.
    EXPECT_TRUE(testsupport::ReadFile(out) == samples);
}

}  // namespace
}  // namespace tooltest
