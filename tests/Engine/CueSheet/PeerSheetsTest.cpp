// Sheets that other tools make parse into the tracks that independent readers report.

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/CueSheet/BinCue_Parser.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

using isotest::RunTool;

// The start block of each track in order, with the lead-out as `total`. The parser's result and
// the listings of the outside readers are brought into this one form, so a single comparison
// covers track count, starts and disc length.
struct Layout {
    std::vector<uint32_t> starts;
    uint32_t total = 0;

    bool operator==(const Layout&) const = default;
};

void PrintTo(const Layout& l, std::ostream* os) {
    for (uint32_t s : l.starts)
        *os << s << " ";
    *os << "end " << l.total;
}

// The track list of cd-info or vcd-info: "  n: mm:ss:ff  LSN ...", track 170 the lead-out.
Layout ListedLayout(const std::string& output) {
    // Only rows with a track number, an MSF time and an LSN match, so titles and analysis text
    // around the table drop out. The MSF is matched but not captured; the LSN is group 2.
    static const std::regex kLine(R"(^\s*(\d+): \d\d:\d\d:\d\d\s+(\d+))");
    Layout layout;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, kLine))
            continue;
        const auto lsn = static_cast<uint32_t>(std::stoul(m[2]));
        if (m[1] == "170")
            layout.total = lsn;
        else
            layout.starts.push_back(lsn);
    }
    return layout;
}

// `mode` is what every track on the sheet must have. Where the parser gives no session, an empty
// layout comes back after the recorded checks, and the caller's comparison then fails as well.
Layout ParsedLayout(const std::filesystem::path& cue, uint16_t mode) {
    BinCue_Parser parser;
    Layout layout;
    EXPECT_EQ(parser.init(cue.c_str()), engine_error::kNone);
    BinQ_Session* session = nullptr;
    if (parser.getSessionInfo(&session) != engine_error::kNone)
        return layout;
    for (uint16_t i = 0; i < session->trackCount; ++i) {
        EXPECT_EQ(session->tracks[i].mode, mode);
        EXPECT_EQ(session->tracks[i].blockSize, 2352);
        layout.starts.push_back(session->tracks[i].startBlock);
    }
    layout.total = session->totalBlocks;
    // The session is released here with free, so the starts and the total have to be copied into
    // `layout` first.
    std::free(session);
    return layout;
}

Layout CdInfoLayout(const std::filesystem::path& cue) {
    const auto r =
        RunTool({"cd-info", "--no-header", "--no-device-info", "--cue-file", cue.string()});
    EXPECT_EQ(r.exitCode, 0) << r.errors;
    return ListedLayout(r.output);
}

// Returns void because ASSERT_EQ needs that; the tool's error text goes into the failure message.
void Make(const std::vector<std::string>& argv) {
    const auto r = RunTool(argv);
    ASSERT_EQ(r.exitCode, 0) << argv[0] << ": " << r.errors;
}

TEST(PeerCueSheets, VideoCdFromVcdimager) {
    testsupport::TempDir dir;
    const auto movie = dir.Path() / "movie.mpg";
    const auto cue = dir.Path() / "disc.cue";
    Make({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
          "testsrc=size=352x288:rate=25", "-f", "lavfi", "-i",
          "sine=frequency=440:sample_rate=44100", "-t", "2", "-target", "pal-vcd", movie.string()});
    Make({"vcdimager", "-t", "vcd2", "-c", cue.string(), "-b", (dir.Path() / "disc.bin").string(),
          movie.string()});
    const Layout parsed = ParsedLayout(cue, 2);
    // One movie gives two tracks: the file system track and the MPEG track.
    ASSERT_EQ(parsed.starts.size(), 2u);
    EXPECT_EQ(parsed, CdInfoLayout(cue));
    const auto vcd = RunTool({"vcd-info", "--no-banner", "--cue-file", cue.string()});
    ASSERT_EQ(vcd.exitCode, 0) << vcd.errors;
    EXPECT_EQ(parsed, ListedLayout(vcd.output));
}

TEST(PeerCueSheets, HandWrittenAudioSheetOverSoxPcm) {
    testsupport::TempDir dir;
    const auto first = dir.Path() / "a.raw";
    const auto second = dir.Path() / "b.raw";
    for (const auto& [path, seconds] : {std::pair{first, "3"}, std::pair{second, "2.5"}})
        Make({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", "-e", "signed-integer", "-t",
              "raw", path.string(), "synth", seconds, "sine", "440"});
    // The two recordings lie back to back in one file, so the second begins exactly where the
    // first ends.
    dir.WriteFile("disc.bin", testsupport::ReadFile(first) + testsupport::ReadFile(second));
    const auto cue =
        dir.WriteFile("disc.cue",
                      "FILE \"disc.bin\" BINARY\n"
                      "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    INDEX 00 00:02:50\n    INDEX 01 00:03:00\n");
    // At 75 sectors a second, 00:03:00 is block 225, where track 2 starts; its INDEX 00 at
    // 00:02:50 is block 200 and does not count as the start. The PCM is 529200 + 441000 = 970200
    // bytes, or 412.5 sectors of 2352, and the half sector is dropped from the total.
    const Layout parsed = ParsedLayout(cue, 0);
    EXPECT_EQ(parsed, (Layout{{0, 225}, 412}));
    EXPECT_EQ(parsed, CdInfoLayout(cue));
}

}  // namespace
