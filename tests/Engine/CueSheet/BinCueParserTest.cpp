/*
 * Checks how BinCue_Parser turns a cue sheet and the size of its data file into a track table, and
 * how it refuses sheets it cannot use. Tests write a sheet and usually a zero-filled data file
 * into a temporary folder, run init or parse on the sheet's path, and then read the result through
 * getSessionInfo, layout or dataPath. Most layouts and refusals are rows of one table run by the
 * parameterised fixture, while separate tests cover paths, refusal messages, catalogue and ISRC
 * codes, gaps and time entries. A session table is asked for after the sheet is parsed, and the
 * test that receives one releases it with free.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/CueSheet/BinCue_Parser.h"
#include "tests/support/TempDir.h"

namespace {

using namespace engine_error;

// Bytes in one block of the 2352-byte modes. It is 64 bits wide so that sizes and offsets written
// as blocks * kRaw are computed in 64 bits.
constexpr uint64_t kRaw = 2352;

// One row of the expected table. The start is counted in blocks on the disc and the offset in
// bytes in the data file; the two part ways as soon as a sheet has a PREGAP or POSTGAP, because
// those take up disc blocks but no bytes of the file.
struct Expected {
    uint16_t mode;
    uint16_t blockSize;
    uint32_t start;
    uint32_t length;
    uint64_t offset;
};

// A sheet, the data file to put beside it and the outcome. The code is what init must return. An
// empty track list means that no session table may be had, and the total is then not looked at, so
// refused cases leave it out.
struct Case {
    const char* name;
    std::string sheet;
    // Size of the data file in bytes; UINT64_MAX means that no data file is written at all, which
    // differs from 0, an existing but empty file.
    uint64_t binBytes;
    int code;
    std::vector<Expected> tracks;
    uint32_t total = 0;
    const char* binName = "disc.bin";  // the data file written beside the sheet
};

// GoogleTest finds this overload through the namespace of Case and uses it to show the parameter;
// without it a failing case would be shown as a dump of bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

const std::string kFile = "FILE \"disc.bin\" BINARY\n";

// The extra lines go between a track's TRACK line and its INDEX 01, where PREGAP and INDEX 00
// belong. Track 2 begins at 02:00:00 in the file, which is 120 * 75 = 9000 blocks or 9000 * 2352 =
// 21,168,000 bytes, so a data file of 12000 blocks leaves it 3000.
std::string TwoAudio(const std::string& track1Extra, const std::string& track2Extra) {
    return kFile + "  TRACK 01 AUDIO\n" + track1Extra + "    INDEX 01 00:00:00\n" +
           "  TRACK 02 AUDIO\n" + track2Extra + "    INDEX 01 02:00:00\n";
}

// Track i + 1 begins at second i, so 99 tracks end with an INDEX 01 at 01:38:00. Track numbers are
// written without a leading zero, so the 99-track case also shows that a single digit is accepted.
std::string Tracks(int count) {
    std::string sheet = kFile;
    for (int i = 0; i < count; ++i) {
        char time[16];
        std::snprintf(time, sizeof time, "%02d:%02d:00", i / 60, i % 60);
        sheet += "TRACK " + std::to_string(i + 1) + " AUDIO\nINDEX 01 " + time + "\n";
    }
    return sheet;
}

// Track i starts at second i; the data file holds one more second than the last start.
std::vector<Expected> SecondLongTracks(int count) {
    std::vector<Expected> tracks;
    // The counter is unsigned because a plain int would be a narrowing conversion inside the
    // braces and would not compile. For 99 tracks the last one, i = 98, starts at block 7350 and
    // takes the remaining 150 blocks, which brings the total to 7500.
    for (uint32_t i = 0; i < uint32_t(count); ++i)
        tracks.push_back({0, 2352, i * 75, i + 1 == uint32_t(count) ? 150u : 75u, i * 75 * kRaw});
    return tracks;
}

// Track 1 of the TwoAudio sheet wherever nothing moves or shortens it: audio, from block 0 up to
// track 2's INDEX 01 at block 9000.
const Expected kTrack1Of2{0, 2352, 0, 9000, 0};

// Gaps act in different ways. INDEX 00 at 01:58:00 cuts track 1 to 8850 blocks but leaves track 2
// at block 9000. A PREGAP of two seconds on track 2 moves its start to 9150 while its byte offset
// stays 21,168,000. On track 1 only the part beyond the disc's own 150 blocks counts: 00:03:00 is
// 225 blocks and moves everything by 75, and 14:33:61 is 65,536 blocks and moves everything by
// 65,386.
std::vector<Case> Cases() {
    // A refused case should break one rule only, so the rest of its sheet and its file size must
    // be good: a hundred tracks get data for 101 seconds, which leaves their number as the reason.
    // A sheet without tracks is the odd one: init accepts it, yet there is no table to hand out. A
    // partial block at the end is dropped, so 2048 * 7 + 100 bytes make 7 blocks.
    return {
        {"one_mode1_track",
         kFile + "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n",
         kRaw * 1000,
         kNone,
         {{1, 2352, 0, 1000, 0}},
         1000},
        {"two_audio_tracks",
         TwoAudio("", ""),
         kRaw * 12000,
         kNone,
         {kTrack1Of2, {0, 2352, 9000, 3000, 21'168'000}},
         12000},
        {"index_00_gap_counts_on_disc",
         TwoAudio("", "    INDEX 00 01:58:00\n"),
         kRaw * 12000,
         kNone,
         {{0, 2352, 0, 8850, 0}, {0, 2352, 9000, 3000, 21'168'000}},
         12000},
        {"pregap_on_track_2",
         TwoAudio("", "    PREGAP 00:02:00\n"),
         kRaw * 12000,
         kNone,
         {kTrack1Of2, {0, 2352, 9150, 3000, 21'168'000}},
         12150},
        {"pregap_on_track_1_adds_nothing",
         TwoAudio("    PREGAP 00:02:00\n", ""),
         kRaw * 12000,
         kNone,
         {kTrack1Of2, {0, 2352, 9000, 3000, 21'168'000}},
         12000},
        // A longer first PREGAP than the disc's own two seconds moves every track.
        {"pregap_on_track_1_beyond_two_seconds",
         TwoAudio("    PREGAP 00:03:00\n", ""),
         kRaw * 12000,
         kNone,
         {{0, 2352, 75, 9000, 0}, {0, 2352, 9075, 3000, 21'168'000}},
         12075},
        {"pregap_on_track_1_of_65536_blocks",
         TwoAudio("    PREGAP 14:33:61\n", ""),
         kRaw * 12000,
         kNone,
         {{0, 2352, 65'386, 9000, 0}, {0, 2352, 74'386, 3000, 21'168'000}},
         77'386},
        {"postgap_on_track_1",
         TwoAudio("    POSTGAP 00:02:00\n", ""),
         kRaw * 12000,
         kNone,
         {kTrack1Of2, {0, 2352, 9150, 3000, 21'168'000}},
         12150},
        {"pregap_above_255_blocks_kept_whole",
         TwoAudio("", "    PREGAP 00:04:00\n"),
         kRaw * 12000,
         kNone,
         {kTrack1Of2, {0, 2352, 9300, 3000, 21'168'000}},
         12300},
        {"lower_case_keywords",
         "file disc.bin binary\ntrack 01 audio\nindex 01 00:00:00\n",
         kRaw * 10,
         kNone,
         {{0, 2352, 0, 10, 0}},
         10},
        {"crlf_line_ends",
         "FILE \"a b.bin\" BINARY\r\nTRACK 01 MODE1/2048\r\nINDEX 01 00:00:00\r\n",
         2048 * 7 + 100,
         kNone,
         {{1, 2048, 0, 7, 0}},
         7,
         "a b.bin"},
        {"mode2_2352_accepted",
         kFile + "TRACK 01 MODE2/2352\nINDEX 01 00:00:00\n",
         kRaw * 5,
         kNone,
         {{2, 2352, 0, 5, 0}},
         5},
        {"title_holding_keywords",
         kFile + "TRACK 01 AUDIO\n  TITLE \"SOUNDTRACK INDEX\"\n" +
             "  PERFORMER \"MODE1/2048 TRACK\"\nINDEX 01 00:00:00\n",
         kRaw * 10,
         kNone,
         {{0, 2352, 0, 10, 0}},
         10},
        {"ninety_nine_tracks", Tracks(99), kRaw * 75 * 100, kNone, SecondLongTracks(99), 7500},
        {"mode2_2336_refused",
         kFile + "TRACK 01 MODE2/2336\nINDEX 01 00:00:00\n",
         kRaw * 5,
         kCueSheetInvalid,
         {}},
        {"unknown_mode_refused",
         kFile + "TRACK 01 CDG\nINDEX 01 00:00:00\n",
         kRaw * 5,
         kCueSheetInvalid,
         {}},
        {"seconds_60_refused",
         kFile + "TRACK 01 AUDIO\nINDEX 01 12:60:00\n",
         kRaw * 5,
         kCueSheetInvalid,
         {}},
        {"frames_75_refused",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:75\n",
         kRaw * 5,
         kCueSheetInvalid,
         {}},
        {"first_index_not_zero_with_more_tracks",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:01\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"hundred_tracks_refused", Tracks(100), kRaw * 75 * 101, kCueSheetInvalid, {}},
        {"no_index_01",
         kFile + "TRACK 01 AUDIO\nINDEX 00 00:00:00\n",
         kRaw * 5,
         kCueSheetInvalid,
         {}},
        {"index_00_after_index_01",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:02:00\n" +
             "INDEX 00 00:03:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"tracks_out_of_order",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"track_beyond_data_file",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:10:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"no_file_line", "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", kRaw * 5, kCueSheetInvalid, {}},
        {"second_file_line",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n" + kFile,
         kRaw * 5,
         kCueSheetInvalid,
         {}},
        {"empty_sheet", "", kRaw * 5, kCueSheetInvalid, {}},
        {"missing_bin",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         UINT64_MAX,
         kCueDataFileMissing,
         {}},
        {"empty_bin", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", 0, kCueDataFileMissing, {}},
        {"no_tracks_no_table", kFile + "REM nothing\n", kRaw, kNone, {}},
        {"file_line_names_the_data_file",
         "FILE \"Other Name.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         kRaw * 4,
         kNone,
         {{0, 2352, 0, 4, 0}},
         4,
         "Other Name.BIN"},
        {"unquoted_file_name_keeps_its_case",
         "file Mixed.Bin binary\ntrack 01 audio\nindex 01 00:00:00\n",
         kRaw * 4,
         kNone,
         {{0, 2352, 0, 4, 0}},
         4,
         "Mixed.Bin"},
        {"file_named_by_the_sheet_missing",
         "FILE \"named.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         kRaw * 4,
         kCueDataFileMissing,
         {}},
        {"wave_file_refused",
         "FILE \"disc.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         kRaw * 4,
         kCueSheetInvalid,
         {}},
        {"single_track_starting_late_refused",
         kFile + "TRACK 01 AUDIO\nINDEX 00 00:00:00\nINDEX 01 00:02:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"track_numbers_doubled",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"track_numbers_out_of_order",
         kFile + "TRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"track_number_left_out",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\nINDEX 01 00:01:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"index_02_inside_the_track",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:30:00\nINDEX 03 01:00:00\n" +
             "TRACK 02 AUDIO\nINDEX 01 02:00:00\n",
         kRaw * 12000,
         kNone,
         {kTrack1Of2, {0, 2352, 9000, 3000, 21'168'000}},
         12000},
        {"index_02_before_index_01",
         kFile + "TRACK 01 AUDIO\nINDEX 02 00:00:00\nINDEX 01 00:01:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"index_03_without_index_02",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 03 00:01:00\n",
         kRaw * 500,
         kCueSheetInvalid,
         {}},
        {"index_02_beyond_the_track",
         kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 02:00:00\n" +
             "TRACK 02 AUDIO\nINDEX 01 02:00:00\n",
         kRaw * 12000,
         kCueSheetInvalid,
         {}},
    };
}

// GoogleTest builds a new fixture object for each case, so no case sees the sheet or data file of
// another through these members.
class CueSheet : public ::testing::TestWithParam<Case> {
  protected:
    // Declared before the folder, so it is in force from before the folder is made until after it
    // is gone.
    engine::ScopedDiagSink quiet{nullptr};
    testsupport::TempDir dir;
};

// Reads only the sheet, the size and the data file's name from the case, so callers outside the
// table may leave the name, code and tracks blank. It returns the path of the sheet, not of the
// data file.
std::filesystem::path WriteImage(const testsupport::TempDir& dir, const Case& c,
                                 const char* cueName = "disc.cue") {
    const auto cue = dir.WriteFile(cueName, c.sheet);
    if (c.binBytes != UINT64_MAX) {
        // The name comes from the case and not from the sheet's FILE line, so a case can make the
        // two disagree and expect the data file to be missing.
        const auto bin = dir.WriteFile(c.binName, "");
        // Growing an empty file fills it with zeros without writing them out here, which matters
        // for sizes such as 12000 * 2352 = 28,224,000 bytes. The expected tables depend on the
        // size, not on the contents.
        std::filesystem::resize_file(bin, c.binBytes);
    }
    return cue;
}

TEST_P(CueSheet, ParsesIntoTracks) {
    const Case& c = GetParam();
    BinCue_Parser parser;
    // The temporary path lives until the whole expression ends, so the pointer from c_str() stays
    // valid while init runs.
    ASSERT_EQ(parser.init(WriteImage(dir, c).c_str()), c.code);
    BinQ_Session* session = nullptr;
    const int info = parser.getSessionInfo(&session);
    // Covers refused sheets, missing data files and the accepted sheet without tracks alike:
    // whatever init returned, asking for the table then gives kCueSheetInvalid.
    if (c.tracks.empty()) {
        EXPECT_EQ(info, kCueSheetInvalid);
        return;
    }
    // Must stop the test on failure, since the session pointer may still be null and is followed
    // on the next line.
    ASSERT_EQ(info, kNone);
    // Also has to stop the test: the loop below indexes the session's tracks by the expected
    // count.
    ASSERT_EQ(session->trackCount, c.tracks.size());
    // One counter per mode: 0 for audio, 1 and 2 for the data modes. An expected mode above 2
    // would write past the end.
    uint16_t counts[3] = {};
    for (size_t i = 0; i < c.tracks.size(); ++i) {
        const BinQ_Track& t = session->tracks[i];
        const Expected& e = c.tracks[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(t.mode, e.mode);
        EXPECT_EQ(t.blockSize, e.blockSize);
        EXPECT_EQ(t.startBlock, e.start);
        EXPECT_EQ(t.length, e.length);
        EXPECT_EQ(t.byteOffset, e.offset);
        // Counts the expected mode rather than the parsed one, so a wrong mode from the parser is
        // reported above and cannot index outside the array.
        ++counts[e.mode];
    }
    EXPECT_EQ(session->audioTracks, counts[0]);
    EXPECT_EQ(session->mode1Tracks, counts[1]);
    EXPECT_EQ(session->mode2Tracks, counts[2]);
    EXPECT_EQ(session->totalBlocks, c.total);
    // The caller owns the table and releases it with free, not delete.
    std::free(session);
}

// The case name becomes part of the test name, so a new case needs a name that is unique in the
// table and made of letters, digits and underscores; GoogleTest rejects others.
INSTANTIATE_TEST_SUITE_P(Sheets, CueSheet, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CueSheetPaths, UpperCaseExtensionReadsBinBesideIt) {
    testsupport::TempDir dir;
    // The blank name and empty track list are not read here, as WriteImage needs only the sheet
    // and the size; the data file keeps its default name, disc.bin.
    Case c{"", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n", kRaw * 3, kNone, {}};
    BinCue_Parser parser;
    // Goes through parse where the table cases use init; the session is then read in the same way.
    EXPECT_EQ(parser.parse(WriteImage(dir, c, "disc.CUE").c_str()), kNone);
    BinQ_Session* session = nullptr;
    ASSERT_EQ(parser.getSessionInfo(&session), kNone);
    EXPECT_EQ(session->tracks[0].length, 3u);
    std::free(session);
}

// A null, empty or two-character path is a bad argument and not a missing file. The last check
// runs on a parser that holds no sheet and still expects kBadArgument, so the null pointer is
// reported ahead of the lack of a table.
TEST(CueSheetPaths, MissingOrShortPathsAreArguments) {
    BinCue_Parser parser;
    EXPECT_EQ(parser.parse(nullptr), kBadArgument);
    EXPECT_EQ(parser.parse(""), kBadArgument);
    EXPECT_EQ(parser.parse("ab"), kBadArgument);
    EXPECT_EQ(parser.getSessionInfo(nullptr), kBadArgument);
}

// The FILE line names the data file beside the sheet, in a folder of its own, above it, or at
// an absolute path; only a regular file with bytes is a data file.
TEST(CueSheetPaths, TheFileLineNamesTheDataFile) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.Path() / "sheets" / "data");
    std::filesystem::create_directories(dir.Path() / "folder.bin");
    // Opening a FIFO for reading normally waits for a writer, so a parser that did so before
    // looking at the file type would hang here instead of refusing it.
    ASSERT_EQ(::mkfifo((dir.Path() / "pipe.bin").c_str(), 0600), 0);
    // The two usable files differ in size, 3 and 5 blocks, so the track length tells which of them
    // was found.
    std::filesystem::resize_file(dir.WriteFile("sheets/data/inner.bin", ""), kRaw * 3);
    std::filesystem::resize_file(dir.WriteFile("outer.bin", ""), kRaw * 5);
    dir.WriteFile("sheets/empty.bin", "");
    // The block count is compared only when the code is kNone; refused names leave it at 0.
    struct PathCase {
        std::string name;
        int code;
        uint32_t blocks;
    };
    // Relative names start from the sheets folder, where the sheet is written: one goes down into
    // data, others go up with "..", and the absolute path stands by itself.
    const PathCase cases[] = {
        {"data/inner.bin", kNone, 3},
        {"../outer.bin", kNone, 5},
        {(dir.Path() / "outer.bin").string(), kNone, 5},
        {"inner.bin", kCueDataFileMissing, 0},
        {"empty.bin", kCueDataFileMissing, 0},
        {"../folder.bin", kCueDataFileMissing, 0},
        {"../pipe.bin", kCueDataFileMissing, 0},
    };
    // The working folder is not the sheet's: a name is never looked up there.
    const auto here = std::filesystem::current_path();
    // This folder does hold an inner.bin, so the case naming plain "inner.bin" would wrongly
    // succeed if the parser looked in the working folder.
    std::filesystem::current_path(dir.Path() / "sheets" / "data");
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto cue = dir.WriteFile("sheets/disc.cue", "FILE \"" + c.name +
                                                               "\" BINARY\nTRACK 01 MODE1/2352\n"
                                                               "INDEX 01 00:00:00\n");
        // Declared inside the loop, so it holds the messages of one case only, and before the
        // capture that points at it, so it outlives that capture.
        std::string said;
        const engine::ScopedDiagCapture capture(&said);
        BinCue_Parser parser;
        ASSERT_EQ(parser.init(cue.c_str()), c.code);
        if (c.code != kNone) {
            // The refusal names the sheet's line and the file it names.
            EXPECT_NE(said.find("line 1:"), std::string::npos) << said;
            // Looks for the last part of the name only: for "../folder.bin" it is enough that the
            // message holds "folder.bin", however the folders before it are written.
            EXPECT_NE(said.find(std::filesystem::path(c.name).filename().string()),
                      std::string::npos)
                << said;
            continue;
        }
        BinQ_Session* session = nullptr;
        ASSERT_EQ(parser.getSessionInfo(&session), kNone);
        EXPECT_EQ(session->tracks[0].length, c.blocks);
        std::free(session);
    }
    // The working folder belongs to the whole process, so it is put back for the tests that follow
    // and before the temporary folder goes away.
    std::filesystem::current_path(here);
}

// Every refusal of a sheet says which of its lines is at fault.
TEST(CueSheetReasons, RefusalsNameTheirLine) {
    // The expected line is a piece of the message, not all of it, so each case fixes just as much
    // wording as it spells out.
    struct ReasonCase {
        const char* name;
        std::string sheet;
        std::string line;
    };
    const std::string kTrack1 = kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    // Lines count from 1, starting at the top of the sheet. A quoted line loses its outer blanks,
    // as the bad time case shows. A track that starts late is reported at its TRACK line, 2, and
    // not at the INDEX line below it. In the long line, "INDEX 01 " is 9 characters and 51 more
    // follow, so the quote stops at 60 and ends in dots, with each escape character shown as a
    // question mark.
    const ReasonCase cases[] = {
        {"doubled track", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\n",
         "line 4: \"TRACK 01 AUDIO\": TRACK 01 is out of order"},
        {"bad mode", kFile + "REM x\nTRACK 01 CDG\nINDEX 01 00:00:00\n",
         "line 3: \"TRACK 01 CDG\": a track mode other than"},
        {"bad time", kFile + "TRACK 01 AUDIO\n  INDEX 01 00:61:00  \n",
         "line 3: \"INDEX 01 00:61:00\": a malformed INDEX"},
        {"index out of order",
         kFile + "TRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\nINDEX 03 00:01:00\r\n", "line 4:"},
        {"second file", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\n" + kFile, "line 4:"},
        {"wave file", "FILE \"disc.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n", "line 1:"},
        {"late start", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:10\n", "line 2:"},
        // The codes a disc carries: each of its form, once, where it belongs.
        {"catalogue of 12 digits", "CATALOG 012345678901\n" + kTrack1,
         "line 1: \"CATALOG 012345678901\": a CATALOG that is no catalogue number of 13 digits"},
        {"catalogue with a letter", kTrack1 + "CATALOG 012345678901A\n", "line 4: \"CATALOG"},
        {"second catalogue", "CATALOG 0123456789012\n" + kTrack1 + "CATALOG 0123456789012\n",
         "line 5: \"CATALOG 0123456789012\": a second CATALOG line"},
        {"isrc of 11 characters", kFile + "TRACK 01 AUDIO\nISRC DEABC260000\nINDEX 01 00:00:00\n",
         "line 3: \"ISRC DEABC260000\": an ISRC that is not 12 capital letters and digits"},
        {"isrc with dashes", kFile + "TRACK 01 AUDIO\nISRC DE-AB-C26-00001\nINDEX 01 00:00:00\n",
         "line 3: \"ISRC DE-AB-C26-00001\": an ISRC that is not"},
        {"isrc in a data track",
         kFile + "TRACK 01 MODE1/2352\nISRC DEABC2600001\nINDEX 01 00:00:00\n",
         "line 3: \"ISRC DEABC2600001\": an ISRC in a data track"},
        {"second isrc in a track",
         kFile + "TRACK 01 AUDIO\nISRC DEABC2600001\nISRC DEABC2600002\nINDEX 01 00:00:00\n",
         "line 4: \"ISRC DEABC2600002\": a second ISRC in one track"},
        {"isrc before the first track",
         kFile + "ISRC DEABC2600001\nTRACK 01 AUDIO\n" + "INDEX 01 00:00:00\n",
         "line 2: \"ISRC DEABC2600001\": an ISRC before the first TRACK"},
        // A hostile line is named short and in plain characters.
        {"long line", kFile + "TRACK 01 AUDIO\nINDEX 01 " + std::string(200, '\x1b') + "\n",
         "line 3: \"INDEX 01 " + std::string(51, '?') + "...\""},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        // 500 blocks are more than any of these sheets needs, so the refusal comes from the
        // sheet's text and not from the data file. The code and the tracks are not read.
        const auto cue = WriteImage(dir, Case{"", c.sheet, kRaw * 500, 0, {}});
        std::string said;
        const engine::ScopedDiagCapture capture(&said);
        BinCue_Parser parser;
        // Does not stop the case on failure, so the captured message is still checked and printed.
        EXPECT_EQ(parser.init(cue.c_str()), kCueSheetInvalid);
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
    }
}

// The disc's catalogue number and each audio track's ISRC, quoted or not, in any case.
TEST(CueSheetCodes, CatalogueAndIsrcsAreKept) {
    testsupport::TempDir dir;
    // Varies the form on purpose: a lower-case keyword with a quoted number ahead of the FILE
    // line, a lower-case ISRC before INDEX 01 in track 1, and a quoted one after INDEX 01 in track
    // 3.
    const auto cue =
        WriteImage(dir, Case{"",
                             "REM COMMENT x\ncatalog \"0123456789012\"\n" + kFile +
                                 "TRACK 01 AUDIO\n  ISRC deabc2600001\nINDEX 01 00:00:00\n" +
                                 "TRACK 02 AUDIO\nINDEX 01 00:01:00\nTRACK 03 AUDIO\n" +
                                 "INDEX 01 00:02:00\n  ISRC \"DEABC2600003\"\n",
                             kRaw * 500,
                             0,
                             {}});
    BinCue_Parser parser;
    ASSERT_EQ(parser.init(cue.c_str()), kNone);
    // The quotes are not part of the value that is kept.
    EXPECT_EQ(parser.layout().catalogue, "0123456789012");
    const auto& places = parser.layout().places;
    ASSERT_EQ(places.size(), 3u);
    // Written in lower case in the sheet but kept in capitals.
    EXPECT_EQ(places[0].isrc, "DEABC2600001");
    // A track without an ISRC keeps its entry with an empty code, so an entry's position still
    // matches its track.
    EXPECT_EQ(places[1].isrc, "");
    EXPECT_EQ(places[2].isrc, "DEABC2600003");
}

// What a copy needs beside the table: each track's pre-gap, split into the silence the sheet
// asks for and the blocks the data file holds, its POSTGAP and its later index points.
TEST(CueSheetPlaces, GapsAndIndexPointsAreKept) {
    testsupport::TempDir dir;
    const auto cue = WriteImage(
        dir, Case{"", kFile + "TRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 02 00:10:00\n" +
                          "POSTGAP 00:01:00\nTRACK 02 AUDIO\nPREGAP 00:00:30\n" +
                          "INDEX 00 00:58:00\nINDEX 01 01:00:00\nINDEX 02 01:05:00\n" +
                          "INDEX 03 01:06:00\n",
                  kRaw * 6000, 0, {}});
    BinCue_Parser parser;
    ASSERT_EQ(parser.init(cue.c_str()), kNone);
    const auto& places = parser.layout().places;
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].line, 2u);
    // 00:10:00 is 10 * 75 = 750 blocks. Later index points are counted from the track's own INDEX
    // 01, which the second track shows better, as its INDEX 01 is not at zero.
    EXPECT_EQ(places[0].laterIndexes, std::vector<uint32_t>{750});
    EXPECT_EQ(places[0].laterIndexLine, 4u);
    EXPECT_EQ(places[0].postGap, 75u);
    // The two parts of the pre-gap stay apart: 30 blocks from the PREGAP line, which the data file
    // does not hold, and 150 from INDEX 00 at 00:58:00 up to INDEX 01 at 01:00:00, which it does.
    EXPECT_EQ(places[1].silentPreGap, 30u);
    EXPECT_EQ(places[1].filePreGap, 150u);
    EXPECT_EQ(places[1].preGapLine, 8u);
    // Distances from INDEX 01 at 01:00:00: 01:05:00 is 5 seconds or 375 blocks later, and 01:06:00
    // is 6 seconds or 450 blocks later.
    EXPECT_EQ(places[1].laterIndexes, (std::vector<uint32_t>{375, 450}));
    EXPECT_EQ(parser.dataPath(), (dir.Path() / "disc.bin").string());
    const BinQ_Track& second = parser.layout().tracks[1];
    // Track 1's 4,350 blocks, its POSTGAP, the PREGAP and the file's pre-gap.
    EXPECT_EQ(second.startBlock, 4350u + 75 + 30 + 150);
    // INDEX 01 at 01:00:00 is block 4500 of the file, while the track starts at block 4605 of the
    // disc; the difference is the 75 blocks of POSTGAP and 30 of PREGAP that take no bytes.
    EXPECT_EQ(second.byteOffset, 4500 * kRaw);
}

// The return value is the index number for an INDEX entry, 0 for PREGAP and POSTGAP, and -1 for
// anything malformed.
TEST(CueSheetTimes, EntriesReadAsBlocks) {
    struct TimeCase {
        const char* text;
        int result;
        unsigned long blocks;
    };
    // Blocks are (minutes * 60 + seconds) * 75 + frames: 35:10:20 gives 2110 * 75 + 20 = 158,270,
    // and 99:59:74, the largest time with two digits in each field, gives 449,999. Tabs and runs
    // of blanks may separate the parts, but the index number needs both its digits.
    const TimeCase cases[] = {
        {"INDEX 01 35:10:20", 1, 158'270}, {"INDEX\t\t07   00:02:00", 7, 150},
        {"PREGAP 00:02:00", 0, 150},       {"POSTGAP 99:59:74", 0, 449'999},
        {"INDEX 01 12:60:00", -1, 0},      {"INDEX 01 00:00:75", -1, 0},
        {"INDEX 1 00:00:00", -1, 0},       {"INDEX 01 00:00", -1, 0},
        {"TITLE 00:00:00", -1, 0},         {"PREGAP 0a:00:00", -1, 0},
    };
    // No sheet is loaded first, as reading a time entry does not depend on one.
    BinCue_Parser parser;
    for (const auto& c : cases) {
        // A copy is needed because data() on a non-const string gives a writable char pointer,
        // which the literals in the table must not be passed as.
        std::string text = c.text;
        // Reset for each case, so a refused entry is also checked to leave 0 here.
        unsigned long blocks = 0;
        EXPECT_EQ(parser.stringToLBA(text.data(), &blocks), c.result) << c.text;
        EXPECT_EQ(blocks, c.blocks) << c.text;
    }
    // Fixes the limit on blanks between keyword and time: 1001 are refused and the 1000 tried next
    // are accepted. Both calls pass a null output pointer, so the accepted one also shows that a
    // caller may ask for the result alone.
    std::string blanks = "PREGAP" + std::string(1001, ' ') + "00:00:01";
    EXPECT_EQ(parser.stringToLBA(blanks.data(), nullptr), -1);
    blanks = "PREGAP" + std::string(1000, ' ') + "00:00:01";
    EXPECT_EQ(parser.stringToLBA(blanks.data(), nullptr), 0);
}

}  // namespace
