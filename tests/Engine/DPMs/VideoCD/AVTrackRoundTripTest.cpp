// imagetool avtrack on ffmpeg-made streams: the packs taken back out of the sectors are the
// source file, and ffprobe reads them.

#include <gtest/gtest.h>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/Engine/MPEG/ScannerHelpers.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char* target;
    bool sao;
    size_t blockSize;
};

// GoogleTest picks this up to print the parameter in readable form when a case fails.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.target << (c.sao ? " session at once" : " track at once");
}

class AVTrackRoundTrip : public testing::TestWithParam<Case> {};

// Wraps a stream with the tool, strips the framing by hand and compares the result with the
// source, so the expected layout is spelled out here independently of the producer.
TEST_P(AVTrackRoundTrip, PacksComeBackUnchanged) {
    const Case c = GetParam();
    const fs::path source = mpegtest::FfmpegStream(c.target, 3);
    testsupport::TempDir dir;
    const fs::path track = dir.Path() / "track.bin";
    std::vector<std::string> argv = {isotest::ImagetoolPath().string(),
                                     "avtrack",
                                     "--track",
                                     "2",
                                     source.string(),
                                     track.string()};
    // Index 2 is just behind the subcommand, ahead of the track option.
    if (c.sao)
        argv.insert(argv.begin() + 2, "--sao");
    const auto run = isotest::RunTool(argv);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    const std::string sectors = testsupport::ReadFile(track);
    const std::string original = testsupport::ReadFile(source);
    ASSERT_EQ(sectors.size() % c.blockSize, 0u);
    const size_t blocks = sectors.size() / c.blockSize;
    // 30 leading and 45 trailing empty sectors make the 75; each sector between them carries one
    // 2324-byte pack.
    ASSERT_EQ(blocks, 75 + original.size() / 2324);
    std::string joined;
    // The 8 bytes skipped in each block are the subheader, stored twice. Bytes behind the pack, if
    // the block size has them, are dropped too.
    for (size_t i = 30; i < blocks - 45; ++i)
        joined += sectors.substr(i * c.blockSize + 8, 2324);
    // Compared as a bool so that a failure does not print both streams in full.
    EXPECT_TRUE(joined == original);

    const fs::path back = dir.WriteFile("joined.mpg", joined);
    const auto probed = isotest::RunTool({"ffprobe", "-v", "error", "-show_entries",
                                          "stream=codec_name", "-of", "csv=p=0", back.string()});
    EXPECT_EQ(probed.exitCode, 0) << probed.errors;
    EXPECT_NE(probed.output.find("mp2"), std::string::npos) << probed.output;
    // Matches the codec name of MPEG-1 as well as MPEG-2 video, so one check serves both targets.
    EXPECT_NE(probed.output.find("mpeg"), std::string::npos) << probed.output;
}

INSTANTIATE_TEST_SUITE_P(Targets, AVTrackRoundTrip,
                         testing::Values(Case{"pal-vcd", false, 2332},
                                         Case{"ntsc-svcd", true, 2336}),
                         [](const auto& info) {
                             // Test names allow no hyphens, which the target names contain; this
                             // gives tao0 and sao1.
                             return std::string(info.param.sao ? "sao" : "tao") +
                                    std::to_string(info.index);
                         });

}  // namespace
