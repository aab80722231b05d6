// imagetool burn --copy end to end: own images, ISO files, bin/cue pairs and emulated source
// drives copied track at once and session at once to emulated CD-Rs; cd-info reads both discs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using isotest::RunTool;
using testsupport::ReadFile;

constexpr size_t kSector = 2352;
constexpr size_t kImageHeaderBytes = 93774;  // before an own image's track data

struct DiscTrack {
    unsigned number, start;
    std::string type;  // data, audio or leadout
};

// The track list cd-info gives for a cue sheet, lead-out included.
std::vector<DiscTrack> TracksOf(const fs::path& cue) {
    const auto r =
        RunTool({"cd-info", "--no-device-info", "--no-cddb", "--cue-file", cue.string()});
    std::vector<DiscTrack> tracks;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned number = 0, start = 0;
        char msf[16] = {}, type[16] = {};
        if (std::sscanf(line.c_str(), " %u: %15s %u %15s", &number, msf, &start, type) == 4)
            tracks.push_back({number, start, type});
    }
    return tracks;
}

// The copy's planned track lengths, from imagetool's plan lines.
std::vector<unsigned> PlannedLengths(const std::string& output) {
    std::vector<unsigned> lengths;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        unsigned n = 0, mode = 0, size = 0, preGap = 0, start = 0, length = 0;
        if (std::sscanf(line.c_str(), "track %u mode %u block %u pregap %u start %u length %u", &n,
                        &mode, &size, &preGap, &start, &length) == 6)
            lengths.push_back(length);
    }
    return lengths;
}

class CopyToolTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        std::string big(700'000, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 131 + i / 4099);
        dir_->WriteFile("src/readme.txt", "copied by the test\n");
        dir_->WriteFile("src/sub/big.dat", big);
        const std::string src = Out("src").string();
        ASSERT_EQ(Tool({"burn", "--format", "512", src, "--to", "image:" + Out("src.qrz").string()})
                      .exitCode,
                  0);
        ASSERT_EQ(Tool({"burn", "--format", "512", src, "--to", "iso:" + Out("src.iso").string()})
                      .exitCode,
                  0);
        ASSERT_EQ(Tool({"burn", "--format", "512", src, "--to", "drive:cd-r", "--export",
                        Out("direct").string()})
                      .exitCode,
                  0);
        // What each image holds, as a pressed CD: the discs their copies are compared with.
        dir_->WriteFile("qrz-data.iso", ReadFile(Out("src.qrz")).substr(kImageHeaderBytes));
        for (const char* image : {"src.iso", "qrz-data.iso"}) {
            const std::string state = Out(std::string(image) + ".state").string();
            ASSERT_EQ(Tool({"medium", "import", Out(image).string(), state}).exitCode, 0);
            ASSERT_EQ(Tool({"medium", "export", state, Out(std::string(image) + ".disc").string()})
                          .exitCode,
                      0);
        }
        // A mixed-mode CD as a recorder writes it: that data track, its two run-out blocks,
        // 150 blocks of pre-gap, two audio tracks.
        std::string bin = ReadFile(Out("direct") / "d1" / "disc.bin");
        const size_t dataBlocks = bin.size() / kSector + 2;
        bin.append(152 * kSector, '\0');
        for (size_t i = 0; i < 1800 * kSector; ++i)
            bin.push_back(static_cast<char>(i * 7 + i / 2352));
        dir_->WriteFile("mixed.bin", bin);
        char cue[400];
        std::snprintf(
            cue, sizeof cue,
            "FILE \"mixed.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
            "  TRACK 02 AUDIO\n    INDEX 00 %02zu:%02zu:%02zu\n    INDEX 01 %02zu:%02zu:%02zu\n"
            "  TRACK 03 AUDIO\n    INDEX 01 %02zu:%02zu:%02zu\n",
            dataBlocks / 4500, dataBlocks / 75 % 60, dataBlocks % 75, (dataBlocks + 150) / 4500,
            (dataBlocks + 150) / 75 % 60, (dataBlocks + 150) % 75, (dataBlocks + 1150) / 4500,
            (dataBlocks + 1150) / 75 % 60, (dataBlocks + 1150) % 75);
        dir_->WriteFile("mixed.cue", cue);
        ASSERT_EQ(Tool({"medium", "import", Out("mixed.cue").string(), Out("mixed.state").string()})
                      .exitCode,
                  0);
        ASSERT_EQ(
            Tool({"medium", "export", Out("mixed.state").string(), Out("mixed").string()}).exitCode,
            0);
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }

    static isotest::ToolResult Tool(std::vector<std::string> args) {
        args.insert(args.begin(), isotest::ImagetoolPath().string());
        return RunTool(args);
    }
    static fs::path Out(const std::string& name) { return dir_->Path() / name; }

    // Every copied sector equals the source's: whole audio sectors, the user data of data ones.
    static void ExpectEqualData(const fs::path& sourceDisc, const fs::path& copyDisc,
                                const std::vector<DiscTrack>& source,
                                const std::vector<DiscTrack>& copy,
                                const std::vector<unsigned>& lengths, const std::string& what) {
        const std::string a = ReadFile(sourceDisc / "disc.bin"),
                          b = ReadFile(copyDisc / "disc.bin");
        for (size_t i = 0; i + 1 < copy.size() && i < lengths.size(); ++i) {
            const bool data = copy[i].type == "data";
            const size_t offset = data ? 16 : 0, bytes = data ? 2048 : kSector;
            // A data track's last 152 blocks are run-out and the next track's pre-gap.
            const size_t blocks =
                data && i + 2 < copy.size()
                    ? std::min<size_t>(lengths[i], source[i + 1].start - source[i].start - 152)
                    : lengths[i];
            for (size_t k = 0; k < blocks; ++k) {
                const size_t from = (source[i].start + k) * kSector + offset;
                const size_t to = (copy[i].start + k) * kSector + offset;
                ASSERT_LE(to + bytes, b.size()) << what << " track " << i + 1;
                ASSERT_EQ(a.compare(from, bytes, b, to, bytes), 0)
                    << what << " track " << i + 1 << " block " << k;
            }
        }
    }

    static testsupport::TempDir* dir_;
};

testsupport::TempDir* CopyToolTest::dir_ = nullptr;

TEST_F(CopyToolTest, CopiesKeepTheSourcesTracksModesStartsAndData) {
    const struct {
        std::string source, reference;
    } sources[] = {
        {"qrz:" + Out("src.qrz").string(), "qrz-data.iso.disc"},
        {"iso:" + Out("src.iso").string(), "src.iso.disc"},
        {"cue:" + (Out("mixed") / "disc.cue").string(), "mixed"},
        {"drive:" + Out("mixed.state").string(), "mixed"},
    };
    int n = 0;
    for (const auto& s : sources) {
        for (const bool sao : {false, true}) {
            const std::string what = s.source + (sao ? " at once" : " track at once");
            const fs::path out = Out("copy" + std::to_string(++n));
            std::vector<std::string> args = {"burn",       "--copy",   s.source,    "--to",
                                             "drive:cd-r", "--export", out.string()};
            if (sao)
                args.push_back("--sao");
            const auto r = Tool(args);
            ASSERT_EQ(r.exitCode, 0) << what << r.output << r.errors;
            ASSERT_NE(r.output.find("result completed"), std::string::npos) << what;
            const auto source = TracksOf(Out(s.reference) / "disc.cue");
            const auto copy = TracksOf(out / "d1" / "disc.cue");
            ASSERT_EQ(copy.size(), source.size()) << what;
            for (size_t i = 0; i + 1 < copy.size(); ++i) {
                EXPECT_EQ(copy[i].number, source[i].number) << what;
                EXPECT_EQ(copy[i].type, source[i].type) << what;
                // In either mode every track starts on its source's block: track at once the
                // recorder's own run-out takes the place of the source's.
                EXPECT_EQ(copy[i].start, source[i].start) << what << " track " << i + 1;
            }
            ExpectEqualData(Out(s.reference), out / "d1", source, copy, PlannedLengths(r.output),
                            what);
        }
    }
}

// A disc written at once, here three audio tracks of 450, 375 and 489 blocks imported from a
// bin/cue into a source drive, ends its tracks in no run-out: copied track at once or at once,
// every track keeps each of its blocks and its audio.
TEST_F(CopyToolTest, TracksWithoutRunOutAreCopiedWhole) {
    const std::vector<unsigned> lengths = {450, 375, 489};
    std::string bin;
    for (size_t i = 0; i < (450 + 375 + 489) * kSector; ++i)
        bin.push_back(static_cast<char>(i * 11 + i / 2352));
    dir_->WriteFile("three.bin", bin);
    dir_->WriteFile("three.cue",
                    "FILE \"three.bin\" BINARY\n"
                    "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                    "  TRACK 02 AUDIO\n    INDEX 01 00:06:00\n"
                    "  TRACK 03 AUDIO\n    INDEX 01 00:11:00\n");
    const std::string state = Out("three.state").string();
    ASSERT_EQ(Tool({"medium", "import", Out("three.cue").string(), state}).exitCode, 0);
    ASSERT_EQ(Tool({"medium", "export", state, Out("three").string()}).exitCode, 0);
    const auto source = TracksOf(Out("three") / "disc.cue");
    ASSERT_EQ(source.size(), 4u);
    for (const bool sao : {false, true}) {
        const std::string what = sao ? "at once" : "track at once";
        const fs::path out = Out(sao ? "three-sao" : "three-tao");
        std::vector<std::string> args = {"burn",       "--copy",   "drive:" + state, "--to",
                                         "drive:cd-r", "--export", out.string()};
        if (sao)
            args.push_back("--sao");
        const auto r = Tool(args);
        ASSERT_EQ(r.exitCode, 0) << what << r.output << r.errors;
        EXPECT_EQ(PlannedLengths(r.output), lengths) << what;
        const auto copy = TracksOf(out / "d1" / "disc.cue");
        ASSERT_EQ(copy.size(), source.size()) << what;
        for (size_t i = 0; i + 1 < copy.size(); ++i)
            EXPECT_GE(copy[i + 1].start - copy[i].start, lengths[i]) << what << i;
        ExpectEqualData(Out("three"), out / "d1", source, copy, lengths, what);
    }
}

TEST_F(CopyToolTest, CopyToTwoRecordersGivesEqualMedia) {
    const auto r = Tool({"burn", "--copy", "drive:" + Out("mixed.state").string(), "--sao", "--to",
                         "drive:cd-r", "--to", "drive:cd-rw", "--export", Out("two").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
    const std::string first = ReadFile(Out("two") / "d1" / "disc.bin");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(ReadFile(Out("two") / "d2" / "disc.bin"), first);
    EXPECT_EQ(TracksOf(Out("two") / "d2" / "disc.cue").size(), 4u);
}

TEST_F(CopyToolTest, CopyToAnImageFileKeepsTheTracks) {
    const fs::path qrz = Out("copy.qrz");
    ASSERT_EQ(Tool({"burn", "--copy", "drive:" + Out("mixed.state").string(), "--to",
                    "image:" + qrz.string()})
                  .exitCode,
              0);
    const auto r = Tool({"burn", "--copy", "qrz:" + qrz.string(), "--sao", "--to", "drive:cd-r",
                         "--export", Out("again").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
    const auto source = TracksOf(Out("mixed") / "disc.cue");
    const auto copy = TracksOf(Out("again") / "d1" / "disc.cue");
    ASSERT_EQ(copy.size(), source.size());
    for (size_t i = 0; i + 1 < copy.size(); ++i) {
        EXPECT_EQ(copy[i].start, source[i].start) << i;
        EXPECT_EQ(copy[i].type, source[i].type) << i;
    }
}

TEST_F(CopyToolTest, DvdInASourceDriveIsCopiedWhole) {
    ASSERT_EQ(
        Tool({"medium", "import", "--dvd", Out("src.iso").string(), Out("dvd.state").string()})
            .exitCode,
        0);
    const std::string iso = ReadFile(Out("src.iso"));
    for (const char* kind : {"dvd+r", "cd-r"}) {
        const fs::path out = Out(std::string("from-dvd-") + kind);
        const auto r = Tool({"burn", "--copy", "drive:" + Out("dvd.state").string(), "--to",
                             std::string("drive:") + kind, "--export", out.string()});
        ASSERT_EQ(r.exitCode, 0) << kind << r.output << r.errors;
        EXPECT_EQ(ReadFile(out / "d1" / "disc.iso").substr(0, iso.size()), iso) << kind;
    }
}

TEST_F(CopyToolTest, BadSourcesEndWithAnEngineError) {
    dir_->WriteFile("garbage.qrz", std::string(200'000, 'g'));
    dir_->WriteFile("garbage.cue", "FILE \"x\" BINARY\nTRACK 99 WHAT\n");
    dir_->WriteFile("empty.iso", "");
    dir_->WriteFile("one-short.iso", std::string(2047, 'i'));
    // An own image's header (its magic, little-endian) that names no session.
    dir_->WriteFile("sessionless.qrz", std::string("\x88\xCD\x77\xCD") + std::string(93'770, '\0'));
    dir_->WriteFile("garbage.state", "quillmar-medium 1\ntrack 1 1 0 0 999999 9 9 9\n");
    // A good image whose catalogue number was edited by hand into one no disc can carry.
    std::string edited = ReadFile(Out("src.qrz"));
    edited.replace(14, 13, "12345678901ab");
    dir_->WriteFile("edited.qrz", edited);
    ASSERT_EQ(Tool({"medium", "new", "cd-r", Out("blank.state").string()}).exitCode, 0);
    const struct {
        std::string source;
        int exitCode;
        const char* error;
    } cases[] = {
        // An image its reader refuses is refused before any planning, in the reader's words.
        {"qrz:" + Out("garbage.qrz").string(), 1, "no header of this program's images"},
        {"qrz:" + Out("missing.qrz").string(), 1, "cannot be opened (engine code -1371)"},
        {"qrz:" + Out("sessionless.qrz").string(), 1, "holds no track to copy (engine code -1376)"},
        {"qrz:" + Out("edited.qrz").string(), 1, "its catalogue number is not 13 digits"},
        {"cue:" + Out("garbage.cue").string(), 1,
         "is missing or cannot be opened (engine code -1391)"},
        {"iso:" + Out("missing.iso").string(), 1, "no usable disk image"},
        {"iso:" + Out("empty.iso").string(), 1, "empty.iso is empty (engine code -1377)"},
        {"iso:" + Out("one-short.iso").string(), 1, "not a whole number of 2048-byte blocks"},
        {"drive:" + Out("garbage.state").string(), 1, "garbage.state"},
        {"reader:" + Out("garbage.state").string(), 1, "garbage.state"},
        // A blank disc in a reader that takes no commands: no TOC, no size.
        {"reader:" + Out("blank.state").string(), 1, "engine code -1123"},
        {"floppy:" + Out("src.iso").string(), 2, "usage"},
    };
    for (const auto& c : cases) {
        const auto r = Tool({"burn", "--copy", c.source, "--to", "drive:cd-r"});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.source << r.output << r.errors;
        EXPECT_NE(r.errors.find(c.error), std::string::npos) << c.source << r.errors;
    }
}

// Number, type and (for the first track, or all with `starts`) start of each track.
std::string Listing(const std::vector<DiscTrack>& tracks, bool starts) {
    std::string out;
    for (const DiscTrack& t : tracks) {
        out += std::to_string(t.number) + " " + t.type;
        if (starts || t.number == 1)
            out += " at " + std::to_string(t.start);
        out += "\n";
    }
    return out;
}

// A reader that takes no commands: its CD is planned from the block driver's TOC and read raw
// through its node, its DVD planned from the used size and read as 2048-byte blocks.
TEST_F(CopyToolTest, PlainReaderDiscsAreCopiedThroughTheirNode) {
    const auto source = TracksOf(Out("mixed") / "disc.cue");
    ASSERT_EQ(source.size(), 4u);
    // The TOC tells no pre-gaps: each audio track is taken to have one of 2 seconds.
    const std::vector<unsigned> lengths = {source[1].start - 152,
                                           source[2].start - source[1].start - 152,
                                           source[3].start - source[2].start - 2};
    for (const bool sao : {false, true}) {
        const std::string what = sao ? "reader at once" : "reader track at once";
        const fs::path out = Out(sao ? "reader-sao" : "reader-tao");
        std::vector<std::string> args = {
            "burn",     "--copy",    "reader:" + Out("mixed.state").string(), "--to", "drive:cd-r",
            "--export", out.string()};
        if (sao)
            args.push_back("--sao");
        const auto r = Tool(args);
        ASSERT_EQ(r.exitCode, 0) << what << r.output << r.errors;
        ASSERT_NE(r.output.find("result completed"), std::string::npos) << what;
        EXPECT_EQ(PlannedLengths(r.output), lengths) << what << r.output;
        const auto copy = TracksOf(out / "d1" / "disc.cue");
        // Track at once too, the recorder leaving each track's run-out and pre-gap; there the
        // source's last two blocks count as run-out, so only the lead-out moves.
        const auto starts = [sao](std::vector<DiscTrack> tracks) {
            if (!sao && !tracks.empty())
                tracks.pop_back();
            return Listing(tracks, true);
        };
        EXPECT_EQ(starts(copy), starts(source)) << what;
        ExpectEqualData(Out("mixed"), out / "d1", source, copy, lengths, what);
    }
    // A disc of two sessions: each keeps its start; each session's last two blocks count as
    // run-out.
    dir_->WriteFile("second/more.txt", "a second session\n");
    const std::string two = Out("two.state").string();
    ASSERT_EQ(Tool({"medium", "import", "--appendable", Out("src.iso").string(), two}).exitCode, 0);
    ASSERT_EQ(
        Tool({"burn", "--format", "512", Out("second").string(), "--to", "state:" + two}).exitCode,
        0);
    ASSERT_EQ(Tool({"medium", "export", two, Out("two").string()}).exitCode, 0);
    const auto r = Tool({"burn", "--copy", "reader:" + two, "--sao", "--to", "drive:cd-r",
                         "--export", Out("reader-two").string()});
    ASSERT_EQ(r.exitCode, 0) << r.output << r.errors;
    const auto sessions = TracksOf(Out("two") / "disc.cue");
    const auto copy = TracksOf(Out("reader-two") / "d1" / "disc.cue");
    ASSERT_EQ(sessions.size(), 3u);
    const std::vector<unsigned> cut = {sessions[1].start - 2,
                                       sessions[2].start - sessions[1].start - 2};
    // The last track, shorter than four seconds once its run-out is cut, is raised to 300
    // blocks, which moves the lead-out back by as much.
    std::vector<unsigned> planned = cut;
    planned.back() = std::max(planned.back(), 300u);
    auto moved = sessions;
    moved.back().start += planned.back() - cut.back();
    EXPECT_EQ(Listing(copy, true), Listing(moved, true));
    EXPECT_EQ(PlannedLengths(r.output), planned) << r.output;
    ExpectEqualData(Out("two"), Out("reader-two") / "d1", sessions, copy, cut, "two sessions");
    ASSERT_EQ(Tool({"medium", "import", "--dvd", Out("src.iso").string(),
                    Out("reader-dvd.state").string()})
                  .exitCode,
              0);
    const std::string iso = ReadFile(Out("src.iso"));
    const std::vector<unsigned> whole = {static_cast<unsigned>(iso.size() / 2048)};
    for (const char* kind : {"dvd+r", "cd-r"}) {
        const fs::path out = Out(std::string("reader-dvd-to-") + kind);
        const auto r = Tool({"burn", "--copy", "reader:" + Out("reader-dvd.state").string(), "--to",
                             std::string("drive:") + kind, "--export", out.string()});
        ASSERT_EQ(r.exitCode, 0) << kind << r.output << r.errors;
        EXPECT_EQ(PlannedLengths(r.output), whole) << kind << r.output;
        EXPECT_EQ(ReadFile(out / "d1" / "disc.iso").substr(0, iso.size()), iso) << kind;
    }
}

}  // namespace
