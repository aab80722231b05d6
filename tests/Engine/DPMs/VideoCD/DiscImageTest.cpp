// A whole Video CD or Super Video CD assembled from our producers (data track, pregap, one AV
// track) as a bin/cue of full Mode 2 sectors, read back by vcd-info and cd-info.

#include <gtest/gtest.h>

#include "Engine/DPMs/VideoCD/DPM_VCD_AVTrack.h"
#include "Engine/DPMs/VideoCD/DPM_VCD_DataTrack.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/DPMs/VideoCD/DataTrackHelpers.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/support/TempDir.h"

namespace {

// Builds a complete small disc for each kind and lets independent tools judge it. Assemble makes a
// test stream, parses it, prepares the AV track and then the data track, and has both written as a
// bin/cue. The order matters, because the data track describes a movie whose start and length must
// be known first. One test compares what vcd-info and cd-info report, the other takes the movie
// and the stills out again with vcdxrip.
constexpr uint32_t kPregap = 150;

struct Disc {
    std::filesystem::path cue;
    uint32_t movieStart;
};

struct Case {
    const char* target;
    bool videoCD;
    bool menus;
    const char* format;
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter in
// failure messages.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.target << (c.menus ? " with menus" : "");
}

class DiscImage : public testing::TestWithParam<Case> {
  protected:
    Disc Assemble(const Case& c) {
        vcdtest::UseSourceResources();
        const auto source = mpegtest::FfmpegStream(c.target, 3);
        EXPECT_EQ(mpegtest::FullParseFile(source, parsed_), 1);
        DPM_VCD_AVTrack av(true, source.c_str(), 2, &parsed_.info);
        uint16_t blockSize = 0;
        const uint32_t avTotal = av.PrepareAll(&blockSize, nullptr, nullptr);
        EXPECT_GT(avTotal, 75u);
        // The size of the data track is known before its producer exists, which is what allows the
        // movie's start to be set. With one movie, 528 blocks and the gap of 150 give 678.
        const uint32_t dataTotal = DPM_VCD_DataTrack::DataTrackSectors(1, c.menus, c.videoCD);
        const uint32_t start = dataTotal + kPregap;
        MPEG_TrackInfo movie = vcdtest::Movie(
            start, avTotal, parsed_.info.duration, "Test picture",
            parsed_.info.width == 352 && parsed_.info.height == 288, parsed_.info.iFrameIndex);
        DPM_VCD_DataTrack data("TESTDISC", true, 1, &movie, start + avTotal, c.videoCD, c.menus);
        // The block count announced beforehand has to match, or the movie would not lie where the
        // data track says.
        EXPECT_EQ(data.PrepareAll(&blockSize, nullptr, nullptr), dataTotal);

        // Both producers are prepared by now and live only until this function returns, so the
        // image has to be written here.
        return {vcdtest::WriteBinCue(dir_, {{0, &data, dataTotal}, {start, &av, avTotal}}), start};
    }

    // Members rather than locals of Assemble, since the tests read the disc after it returns and
    // the movie borrows its I-frame index from the parsed info.
    testsupport::TempDir dir_;
    mpegtest::OwnedInfo parsed_;
};

TEST_P(DiscImage, VcdInfoAndCdInfoReadTheStructures) {
    const Case c = GetParam();
    const Disc disc = Assemble(c);
    const auto info = isotest::RunTool({"vcd-info", "-B", "-c", disc.cue.string(), "--show-format",
                                        "--show-info-all", "--show-entries-all", "--show-psd",
                                        "--show-lot", "--show-filesystem"});
    EXPECT_EQ(info.exitCode, 0) << info.errors;
    // The spacing fits a start of three digits, which holds for the cases below: 450, 678 and 728.
    const std::string entry =
        "ENTRY[00]: track#  1 (SEQUENCE[0]), LSN    " + std::to_string(disc.movieStart);
    // Only a 352 x 288 stream counts as PAL for the flags.
    vcdtest::ExpectHas(
        info.output, {c.format, "entries: 1", entry, c.videoCD ? "pal flags: 1" : "pal flags: 0"});
    if (c.menus) {
        vcdtest::ExpectHas(info.output,
                           {"psd size: 72", "first segment addr: 00:05:00", "number of segments: 2",
                            "LID[1]: offset = 0", "play list descriptor",
                            "play-item: SEGMENT[1] (0x03e9)", "[LSN    225]", "[LSN    375]"});
    } else {
        // Only a Super Video CD has these files, and the one case without menus is of that kind. A
        // Video CD case without menus would need other expectations.
        vcdtest::ExpectHas(info.output, {"[LSN    152]    100352  SEARCH.DAT;1",
                                         "[LSN    201]      2048  TRACKS.SVD;1"});
    }

    const auto cdInfo =
        isotest::RunTool({"cd-info", "--no-header", "--cue-file", disc.cue.string()});
    EXPECT_EQ(cdInfo.exitCode, 0) << cdInfo.errors;
    vcdtest::ExpectHas(cdInfo.output, {c.videoCD ? "Video CD" : "Super Video CD (SVCD)"});
}

TEST_P(DiscImage, VcdxripTakesBackTheMovieAndTheMenus) {
    const Case c = GetParam();
    const Disc disc = Assemble(c);
    // The tool writes into its current folder, so it is started in the disc's folder and given the
    // cue by its bare name.
    const auto rip = isotest::RunTool(
        {"env", "-C", disc.cue.parent_path().string(), "vcdxrip", "-q", "-c", "disc.cue"});
    EXPECT_EQ(rip.exitCode, 0) << rip.errors;
    const auto folder = disc.cue.parent_path();
    const std::string movie = testsupport::ReadFile(folder / "avseq01.mpg");
    // Compared inside EXPECT_TRUE so that a difference does not print two whole movies.
    EXPECT_TRUE(movie == testsupport::ReadFile(mpegtest::FfmpegStream(c.target, 3)));
    const std::string xml = testsupport::ReadFile(folder / "videocd.xml");
    size_t selections = 0;
    // The space after the tag name keeps longer names that begin the same way out of the count.
    for (size_t at = xml.find("<selection "); at != std::string::npos;
         at = xml.find("<selection ", at + 1))
        ++selections;
    // Each movie has its menu page and its activated still as selections.
    EXPECT_EQ(selections, c.menus ? 2u : 0u) << xml;
    EXPECT_EQ(xml.find("<playlist ") != std::string::npos, c.menus) << xml;
    if (c.menus)
        vcdtest::ExpectStillItems(folder, c.videoCD, 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DiscImage,
                         testing::Values(Case{"pal-vcd", true, true, "VCD 2.0"},
                                         Case{"pal-svcd", false, false, "SVCD"},
                                         Case{"pal-svcd", false, true, "SVCD"}),
                         [](const auto& info) {
                             // GoogleTest allows no hyphen or space in these names, so the target
                             // cannot serve as one. The suffix keeps the two Super Video CD cases
                             // apart.
                             return std::string(info.param.videoCD ? "VideoCD" : "SuperVideoCD") +
                                    (info.param.menus ? "WithMenus" : "");
                         });

}  // namespace
