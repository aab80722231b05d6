// wodim writes, blanks and inspects the emulated recorder as it would a real one; cdrskin
// writes its audio track at once alike.

#include <gtest/gtest.h>

#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

struct WriteCase {
    const char* mode;
    const char* medium;
};
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.mode << " " << c.medium;
}

class WodimWrites : public ::testing::TestWithParam<WriteCase> {};

// cmp also fails when one file is merely longer, so the export must hold the image's blocks and
// nothing after them, in track-at-once mode too.
TEST_P(WodimWrites, ExportedTrackEqualsTheIso) {
    EmulatedDrives drives({{"cd-recorder", GetParam().medium}});
    const auto iso = MakeIso(drives.Dir(), "WODIM", 3 * 1024 * 1024);
    const auto run =
        drives.Run({"wodim", "dev=" + kDrive, "gracetime=2", GetParam().mode, iso.string()});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    EXPECT_TRUE(SameFiles(exported / "disc.iso", iso));
}

INSTANTIATE_TEST_SUITE_P(Modes, WodimWrites,
                         ::testing::Values(WriteCase{"-tao", "medium blank cd-r"},
                                           WriteCase{"-dao", "medium blank cd-r"},
                                           WriteCase{"-tao", "medium blank cd-rw"}),
                         [](const auto& info) {
                             // Test names take no dashes, so the option's first character is
                             // skipped. The medium comes from the row's position, giving tao_cdr,
                             // dao_cdr and tao_cdrw; a row put before the third would shift that.
                             return std::string(info.param.mode + 1) + "_" +
                                    (info.index == 2 ? "cdrw" : "cdr");
                         });

struct QueryCase {
    const char* option;
    std::vector<std::string> expected;
};
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.option;
}

class WodimQueries : public ::testing::TestWithParam<QueryCase> {};

TEST_P(WodimQueries, PrintTheDrivesOwnAnswers) {
    EmulatedDrives drives({{"cd-recorder", "medium blank cd-r"}});
    const auto run = drives.Run({"wodim", "dev=" + kDrive, GetParam().option});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    // The texts are looked for one by one in both streams, so their order does not matter but
    // their spacing does.
    for (const auto& text : GetParam().expected)
        EXPECT_NE(Output(run).find(text), std::string::npos) << text << "\n" << Output(run);
}

// The ATIP pairs agree with each other: 79:59/74 is 359,999 frames, less the 150 before block 0
// gives 359,849. Lead-in times count back from 100 minutes: 97:26/66 is 438,516 frames, less
// 450,150 gives -11,634.
INSTANTIATE_TEST_SUITE_P(
    Options, WodimQueries,
    ::testing::Values(QueryCase{"-atip",
                                {"ATIP start of lead in:  -11634 (97:26/66)",
                                 "ATIP start of lead out: 359849 (79:59/74)", "Is not erasable"}},
                      QueryCase{"-prcap",
                                {"Vendor_info    : 'QUILLMAR'", "Does write CD-R media",
                                 "Does write CD-RW media", "Buffer size in KB: 2048",
                                 "Does support Buffer-Underrun-Free recording"}}),
    [](const auto& info) { return std::string(info.param.option + 1); });

// Written track at once by either tool, each audio track after the first starts behind the two
// run-out blocks of the one before and a two-second pre-gap of silence, its index 0.
class AudioAtOnce : public ::testing::TestWithParam<const char*> {};

TEST_P(AudioAtOnce, TracksAfterTheFirstGetTwoSecondsOfPreGap) {
    EmulatedDrives drives({{"cd-recorder", "medium blank cd-r"}});
    const TwoTracks tracks = MakeTwoTracks(drives.Dir());
    const auto run = drives.Run({GetParam(), "dev=" + kDrive, "gracetime=2", "-tao", "-audio",
                                 tracks.first.string(), tracks.second.string()});
    ASSERT_EQ(run.exitCode, 0) << Output(run);
    const auto exported = drives.Export(0);
    ASSERT_FALSE(exported.empty());
    const std::string cue = testsupport::ReadFile(exported / "disc.cue");
    // At 75 sectors a second, 00:04:02 is sector 302, the 300 of the first track and two run-out
    // blocks; 150 more reach 00:06:02.
    EXPECT_NE(cue.find("  TRACK 02 AUDIO\n    INDEX 00 00:04:02\n    INDEX 01 00:06:02\n"),
              std::string::npos)
        << cue;
    const std::string bin = testsupport::ReadFile(exported / "disc.bin");
    constexpr size_t kFirst = 300 * 2352, kGap = 152 * 2352;
    // The sum leaves no room for run-out blocks after the last track. Stopping here on a wrong
    // size also keeps the offsets below within the file.
    ASSERT_EQ(bin.size(), tracks.samples.size() + kGap);
    EXPECT_EQ(bin.compare(0, kFirst, tracks.samples, 0, kFirst), 0);
    // Holds only if all 152 gap sectors are zero and the first byte after them is not, so the
    // second track's samples must not open with a zero byte.
    EXPECT_EQ(bin.find_first_not_of('\0', kFirst), kFirst + kGap) << "silence in the gap";
    EXPECT_EQ(bin.compare(kFirst + kGap, std::string::npos, tracks.samples, kFirst), 0);
}

// The parameter is both the command to run and the test's name, so it has to be letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tools, AudioAtOnce, ::testing::Values("wodim", "cdrskin"),
                         [](const auto& info) { return std::string(info.param); });

TEST(Wodim, FastBlankEmptiesACdRw) {
    EmulatedDrives drives({{"cd-recorder", "medium blank cd-rw"}});
    const auto iso = MakeIso(drives.Dir(), "BLANK", 1024 * 1024);
    // The write must succeed first, or a disc that was blank all along would pass the check at the
    // end.
    ASSERT_EQ(drives.Run({"wodim", "dev=" + kDrive, "gracetime=2", "-tao", iso.string()}).exitCode,
              0);
    const auto blank = drives.Run({"wodim", "dev=" + kDrive, "gracetime=2", "blank=fast"});
    ASSERT_EQ(blank.exitCode, 0) << Output(blank);
    // A different tool judges the result. The runs are separate processes that meet only in the
    // drive's state file, so the blanking has to have been kept there.
    const auto info = drives.Run({"cdrdao", "disk-info", "--device", kDrive});
    EXPECT_NE(Output(info).find("CD-R empty           : yes"), std::string::npos) << Output(info);
}

}  // namespace
}  // namespace tooltest
