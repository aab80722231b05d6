// cdrdao writes an audio CD with CD-Text at once, and reads it back in a second process.

#include <gtest/gtest.h>

#include <fstream>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

// The disc and both tracks each carry their own CD-Text block, since these titles are what the
// read-back test looks for. Offset 0 with no length takes the whole of each audio file.
std::string TocFile(const std::string& first, const std::string& second) {
    return "CD_DA\n"
           "CD_TEXT {\n"
           "  LANGUAGE_MAP { 0 : EN }\n"
           "  LANGUAGE 0 { TITLE \"Emulated Album\" PERFORMER \"Test Band\" }\n"
           "}\n"
           "TRACK AUDIO\n"
           "CD_TEXT { LANGUAGE 0 { TITLE \"First Tone\" PERFORMER \"Test Band\" } }\n"
           "FILE \"" +
           first +
           "\" 0\n"
           "TRACK AUDIO\n"
           "CD_TEXT { LANGUAGE 0 { TITLE \"Second Tone\" PERFORMER \"Test Band\" } }\n"
           "FILE \"" +
           second + "\" 0\n";
}

// Each test starts from a freshly written disc, because the burn is part of SetUp. A failed burn
// is a fatal failure there, so googletest skips the test body instead of reading a half-written
// disc.
class Cdrdao : public ::testing::Test {
  protected:
    void SetUp() override {
        const TwoTracks tracks = MakeTwoTracks(drives.Dir());
        samples = tracks.samples;
        toc = drives.Dir() / "disc.toc";
        // The temporary stream closes at the end of this statement, so the toc is complete on disk
        // before cdrdao opens it.
        std::ofstream(toc) << TocFile(tracks.first.string(), tracks.second.string());
        // CD-Text is written on drives the driver table does not know when asked for (0x10).
        const auto run = drives.Run({"cdrdao", "write", "-n", "--driver", "generic-mmc:0x10",
                                     "--device", kDrive, toc.string()});
        ASSERT_EQ(run.exitCode, 0) << Output(run);
    }

    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"}};
    std::filesystem::path toc;
    std::string samples;
};

TEST_F(Cdrdao, WrittenAudioIsBitExact) {
    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    EXPECT_EQ(testsupport::ReadFile(exported / "disc.bin"), samples);
}

TEST_F(Cdrdao, ReadTocGivesBackTracksAndCdText) {
    const auto back = drives.Dir() / "back.toc";
    // read-toc only names the data file in the toc and copies no audio; the name is given so that
    // the expected lines below can contain it.
    const auto run = drives.Run({"cdrdao", "read-toc", "--device", kDrive, "--datafile",
                                 (drives.Dir() / "back.bin").string(), back.string()});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const std::string text = testsupport::ReadFile(back);
    // The two FILE lines prove the track lengths: the first runs 4 seconds from 0, the second 5
    // seconds from 00:04:00, where the first ends.
    for (const char* expected :
         {"TITLE \"Emulated Album\"", "TITLE \"First Tone\"", "TITLE \"Second Tone\"",
          "PERFORMER \"Test Band\"", "back.bin\" 0 00:04:00", "back.bin\" 00:04:00 00:05:00"}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
}

TEST_F(Cdrdao, DiskInfoReportsTheClosedDisc) {
    const auto run = drives.Run({"cdrdao", "disk-info", "--device", kDrive});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    // The burn did not ask for multi-session, so cdrdao closes the disc and it must not be
    // appendable.
    for (const char* expected : {"CD-R empty           : no", "Sessions             : 1",
                                 "Last Track           : 2", "Appendable           : no"}) {
        EXPECT_NE(Output(run).find(expected), std::string::npos) << expected << "\n" << Output(run);
    }
}

}  // namespace
}  // namespace tooltest
