// The copy table of imagetool burn --copy: a gapless audio CD, one whose tracks have INDEX 00
// pre-gaps holding sound, one whose sound runs up to each pause, mixed-mode CDs written at once
// by cdrdao and track at once by wodim, a CD Extra written track at once by wodim, its ISO
// made for the second session's start, and Video CDs and Super Video CDs the program wrote
// track at once and at once and vcdimager's Video CD written by cdrdao, each copied directly
// and through an image on the hard disk, track at once and session at once. Every copy is the
// source again (cdrdao read-toc with its START lines and lead-out, every exported block): what
// a recorder writing track at once cannot keep where the source has it is written at once. The
// CD Extra's files are read by xorriso, the Video CDs' tracks, entries and extents by vcd-info.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/TrackRunOut.h"
#include "Engine/Errors/ErrorStrings.h"
#include "Platform/Emulator/State/MediumState.h"
#include "tests/Engine/DiscImage/ImageFixtures.h"
#include "tests/support/CopyGrid.h"
#include "tests/support/UnreadBlocks.h"
#include "tests/support/VideoCdSources.h"
#include "tests/tools/interposer/ProjectKinds.h"
#include "tests/tools/interposer/ToolRun.h"

namespace tooltest {
namespace {

using copygrid::CdExtra;
using copygrid::CdExtraOf;
using copygrid::CdrdaoWritesSource;
using copygrid::DifferingPoints;
using copygrid::Gapless;
using copygrid::GridReading;
using copygrid::GridRow;
using copygrid::GridShelf;
using copygrid::IndexedSource;
using copygrid::SourceAudioToc;
using copygrid::ThreeWavs;
using copygrid::TrackAtOnceSource;
using copygrid::TrackStarts;
using testsupport::BlocksFrom;
using testsupport::SameExportedBlocks;
using videocdsources::ProgramSuperVideoCdAtOnce;
using videocdsources::ProgramSuperVideoCdTrackAtOnce;
using videocdsources::ProgramVideoCdAtOnce;
using videocdsources::ProgramVideoCdTrackAtOnce;
using videocdsources::VcdimagerSheet;
using videocdsources::VcdimagerVideoCd;
using videocdsources::VideoCdInfo;

constexpr size_t kAudioBlockBytes = 2352;

struct Route {
    bool throughImage;
    bool sao;
};

constexpr Route kRoutes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string RouteName(const Route& r) {
    return std::string(r.throughImage ? "hard disk first" : "direct") + (r.sao ? " SAO" : " TAO");
}

struct Source {
    const char* name;
    // Writes the source into drive 0; the data track's ISO (empty when there is none).
    std::filesystem::path (*write)(const EmulatedDrives& drives);
    bool laterSession;
    // The engine code of a refusal track at once, before anything is written (0: copied).
    int taoRefusal = 0;
    // What the exported description of the source and of each copy shows (null: nothing).
    const char* shows = nullptr;
    // What an outside reader finds on an exported disc, the same on every copy (null: its
    // audio tracks' sound, which must be there).
    std::string (*readBack)(const std::filesystem::path& exported) = nullptr;
};
void PrintTo(const Source& s, std::ostream* os) {
    *os << s.name;
}

std::filesystem::path SoundInPreGaps(const EmulatedDrives& drives) {
    CdrdaoWritesSource(drives, SourceAudioToc(ThreeWavs(drives), {"00:01:00", "00:00:40"}));
    return {};
}

// Written at once, each track's sound running up to the two seconds of silence before the next.
std::filesystem::path SoundUpToEachPause(const EmulatedDrives& drives) {
    const auto wavs = ThreeWavs(drives);
    CdrdaoWritesSource(
        drives, "CD_DA\nTRACK AUDIO\nFILE \"" + wavs[0].string() +
                    "\" 0\nTRACK AUDIO\nPREGAP 00:02:00\nFILE \"" + wavs[1].string() +
                    "\" 0\nTRACK AUDIO\nPREGAP 00:02:00\nFILE \"" + wavs[2].string() + "\" 0\n");
    return {};
}

// A data track, then audio, written track at once by wodim in one session.
std::filesystem::path MixedModeTrackAtOnce(const EmulatedDrives& drives) {
    const auto iso = MakeIso(drives.Dir(), "MIXED", 700 * 1024);
    std::vector<std::string> run = {"wodim", "dev=" + kDrive, "gracetime=2", "-tao",
                                    "-data", iso.string(),    "-audio"};
    for (const auto& wav : ThreeWavs(drives))
        run.push_back(wav.string());
    const auto written = drives.Run(run);
    EXPECT_EQ(written.exitCode, 0) << Output(written);
    return iso;
}

std::filesystem::path MixedMode(const EmulatedDrives& drives) {
    const auto iso = MakeIso(drives.Dir(), "MIXED", 700 * 1024);
    const auto wavs = ThreeWavs(drives);
    CdrdaoWritesSource(drives, "CD_ROM\nTRACK MODE1\nDATAFILE \"" + iso.string() +
                                   "\"\nTRACK AUDIO\nPREGAP 00:02:00\nFILE \"" + wavs[0].string() +
                                   "\" 0\nTRACK AUDIO\nFILE \"" + wavs[1].string() + "\" 0\n");
    return iso;
}

// Index points after the first, which only a copy written at once can place: cdrdao writes
// them at once, an INDEX line each.
std::filesystem::path IndexPoints(const EmulatedDrives& drives) {
    const auto wavs = ThreeWavs(drives);
    CdrdaoWritesSource(drives, "CD_DA\nTRACK AUDIO\nFILE \"" + wavs[0].string() +
                                   "\" 0\nTRACK AUDIO\nFILE \"" + wavs[1].string() +
                                   "\" 0\nINDEX 00:02:10\nTRACK AUDIO\nFILE \"" + wavs[2].string() +
                                   "\" 0\nINDEX 00:01:00\nINDEX 00:03:00\n");
    return {};
}

// A CD Extra whose data session is CD-ROM XA (Mode 2 Form 1), as wodim -xa writes it.
std::filesystem::path CdExtraXa(const EmulatedDrives& drives) {
    return CdExtraOf(drives, "-xa");
}

std::string CopyReadToc(const EmulatedDrives& drives, size_t drive) {
    const auto toc = drives.Dir() / ("read" + std::to_string(drive) + ".toc");
    const auto run =
        drives.Run({"cdrdao", "read-toc", "--device", EmulatedDrives::DevicePath(drive),
                    "--datafile", "data.bin", toc.string()});
    EXPECT_EQ(run.exitCode, 0) << Output(run);
    // Comment lines name the drive's node.
    return std::regex_replace(testsupport::ReadFile(toc), std::regex("//[^\n]*\n"), "");
}

// The sound blocks of every audio track of an exported disc, in order, but those at `left`:
// what a copy written track at once must keep, whatever gaps it adds.
std::string SoundOfTracks(const std::filesystem::path& exported,
                          const std::vector<uint32_t>& left = {}) {
    const std::string bin = testsupport::ReadFile(exported / "disc.bin");
    const std::string toc = testsupport::ReadFile(exported / "disc.toc");
    static const std::regex track(R"re(TRACK AUDIO[^#]*#(\d+) 0 (\d+):(\d+):(\d+))re");
    std::string sound;
    for (std::sregex_iterator it(toc.begin(), toc.end(), track), end; it != end; ++it) {
        const size_t offset = std::stoul((*it)[1]);
        const size_t blocks =
            std::stoul((*it)[2]) * 4500 + std::stoul((*it)[3]) * 75 + std::stoul((*it)[4]);
        for (size_t b = 0; b < blocks; ++b) {
            if (std::find(left.begin(), left.end(), offset / kAudioBlockBytes + b) != left.end())
                continue;
            const std::string block = bin.substr(offset + b * kAudioBlockBytes, kAudioBlockBytes);
            if (block.find_first_not_of('\0') != std::string::npos)
                sound += block;
        }
    }
    return sound;
}

// Every block of two exported discs. (The description files differ where a session written at
// once has the pre-gap before its first track that one written track at once leaves out.)
bool SameExportedDiscs(const std::filesystem::path& a, const std::filesystem::path& b) {
    for (const char* file : {"disc.bin", "disc.iso"}) {
        if (std::filesystem::exists(a / file) != std::filesystem::exists(b / file) ||
            (std::filesystem::exists(a / file) && !SameFiles(a / file, b / file)))
            return false;
    }
    return true;
}

class CopyTable : public ::testing::TestWithParam<Source> {};

TEST_P(CopyTable, EveryRouteKeepsTheSource) {
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"}};
    const auto iso = GetParam().write(drives);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string sourceToc = CopyReadToc(drives, 0);
    const auto sourceBlocks = drives.Export(0);
    ASSERT_FALSE(sourceBlocks.empty());
    const std::string sourceSound = SoundOfTracks(sourceBlocks);
    const auto readBack = GetParam().readBack;
    const std::string sourceRead = readBack != nullptr ? readBack(sourceBlocks) : "";
    ASSERT_FALSE(readBack == nullptr ? sourceSound.empty() : sourceRead.empty());
    const std::string sourceStarts = GetParam().laterSession ? TrackStarts(drives, 0) : "";
    const auto expectShown = [](const std::filesystem::path& exported) {
        if (GetParam().shows == nullptr)
            return;
        const std::string toc = testsupport::ReadFile(exported / "disc.toc");
        EXPECT_NE(toc.find(GetParam().shows), std::string::npos) << toc;
    };
    expectShown(sourceBlocks);
    // The hard-disk route's first pass, as the window makes it: the source read into an image.
    const auto image = drives.Dir() / "source.qrz";
    const auto read = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy", "emulated:0",
                                  "--to", "image:" + image.string()});
    ASSERT_EQ(read.exitCode, 0) << Output(read);
    for (size_t r = 0; r < std::size(kRoutes); ++r) {
        const Route& route = kRoutes[r];
        const size_t to = r + 1;
        SCOPED_TRACE(RouteName(route));
        const std::string from =
            route.throughImage ? "qrz:" + image.string() : "drive:" + drives.StatePath(0).string();
        std::vector<std::string> burn = {isotest::ImagetoolPath().string(), "burn", "--copy", from};
        if (route.sao)
            burn.push_back("--sao");
        burn.insert(burn.end(), {"--to", "emulated:" + std::to_string(to)});
        const auto copy = drives.Run(burn);
        if (!route.sao && GetParam().taoRefusal != 0) {
            EXPECT_NE(copy.exitCode, 0) << Output(copy);
            EXPECT_NE(Output(copy).find("engine code " + std::to_string(GetParam().taoRefusal)),
                      std::string::npos)
                << Output(copy);
            EXPECT_TRUE(drives.Export(to).empty()) << "written before the refusal";
            continue;
        }
        ASSERT_EQ(copy.exitCode, 0) << Output(copy);
        const auto copied = drives.Export(to);
        ASSERT_FALSE(copied.empty());
        expectShown(copied);
        // Track at once too: what a recorder writing so cannot keep is written at once.
        EXPECT_EQ(CopyReadToc(drives, to), sourceToc);
        EXPECT_TRUE(SameExportedDiscs(copied, sourceBlocks)) << "blocks differ";
        EXPECT_TRUE(SoundOfTracks(copied) == sourceSound) << "sound blocks differ";
        if (readBack != nullptr)
            EXPECT_EQ(readBack(copied), sourceRead);
        if (!iso.empty() && !GetParam().laterSession) {
            const std::string data = testsupport::ReadFile(iso);
            EXPECT_TRUE(testsupport::ReadFile(copied / "disc.iso").compare(0, data.size(), data) ==
                        0)
                << "data track differs";
        }
        if (GetParam().laterSession) {
            EXPECT_EQ(TrackStarts(drives, to), sourceStarts);
            const auto out = drives.Dir() / ("files" + std::to_string(to));
            const auto extract =
                drives.Run({"xorriso", "-indev", "mmc:" + EmulatedDrives::DevicePath(to),
                            "-osirrox", "on", "-extract", "/", out.string()});
            EXPECT_TRUE(testsupport::ReadFile(out / "numbers.txt") == std::string(300000, '7'))
                << Output(extract);
        }
    }
}

// ---- source blocks that do not read ----
// A gapless disc written at once whose drive cannot read a track's last two blocks, and a CD
// Extra written track at once whose first session ends in two blocks of sound that do not
// read, each copied on every route: they are the track's own, copied as silence and counted.
// A mixed-mode CD written track at once one of whose data track's run-out blocks does not
// read: on every route the run-out is counted as the one block it is, and the copy is the
// source again, its tracks where the source has them. Every run that reads the drive says so
// (the read pass for the hard-disk route), and each copy keeps every block that reads.

struct UnreadSource {
    const char* name;
    std::vector<uint32_t> blocks;
    const char* line;  // what a run that reads them prints
    std::filesystem::path (*write)(const EmulatedDrives& drives) = Gapless;
    // What no run that reads them may print (null: nothing checked).
    const char* notLine = nullptr;
    // Every copy is the source again: cdrdao read-toc and every block but the unread ones.
    bool everyBlock = false;
};
void PrintTo(const UnreadSource& s, std::ostream* os) {
    *os << s.name;
}

// Drive 0 from now on cannot read `blocks` of its disc.
void DescribeUnreadable(EmulatedDrives& drives, const std::vector<uint32_t>& blocks) {
    std::string faults = "medium blank cd-r";
    for (uint32_t block : blocks)
        faults += "\nread-error " + std::to_string(block);
    drives.Describe({{"cd-recorder", faults},
                     {"cd-recorder", "medium blank cd-r"},
                     {"cd-recorder", "medium blank cd-r"},
                     {"cd-recorder", "medium blank cd-r"},
                     {"cd-recorder", "medium blank cd-r"}});
}

class UnreadCopyTable : public ::testing::TestWithParam<UnreadSource> {};

TEST_P(UnreadCopyTable, EveryRouteNamesWhatItCouldNotRead) {
    EmulatedDrives drives;
    DescribeUnreadable(drives, {});
    GetParam().write(drives);
    if (::testing::Test::HasFatalFailure())
        return;
    const std::string sourceToc = CopyReadToc(drives, 0);
    const std::string kept = SoundOfTracks(drives.Export(0), GetParam().blocks);
    const auto sourceBlocks = drives.Export(0);
    DescribeUnreadable(drives, GetParam().blocks);
    const auto expectTold = [](const isotest::ToolResult& run) {
        EXPECT_NE(run.output.find(GetParam().line), std::string::npos) << Output(run);
        if (GetParam().notLine != nullptr)
            EXPECT_EQ(run.output.find(GetParam().notLine), std::string::npos) << Output(run);
    };
    const auto image = drives.Dir() / "source.qrz";
    const auto read = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy", "emulated:0",
                                  "--to", "image:" + image.string()});
    ASSERT_EQ(read.exitCode, 0) << Output(read);
    expectTold(read);
    for (size_t r = 0; r < std::size(kRoutes); ++r) {
        const Route& route = kRoutes[r];
        const size_t to = r + 1;
        SCOPED_TRACE(RouteName(route));
        // Directly from the described drive: one made from the state file reads every block.
        const std::string from = route.throughImage ? "qrz:" + image.string() : "emulated:0";
        std::vector<std::string> burn = {
            isotest::ImagetoolPath().string(), "burn", "--copy", from, "--to",
            "emulated:" + std::to_string(to)};
        if (route.sao)
            burn.push_back("--sao");
        const auto copy = drives.Run(burn);
        ASSERT_EQ(copy.exitCode, 0) << Output(copy);
        if (!route.throughImage)
            expectTold(copy);
        if (route.sao || GetParam().everyBlock)
            EXPECT_EQ(CopyReadToc(drives, to), sourceToc);
        const auto copied = drives.Export(to);
        EXPECT_TRUE(SoundOfTracks(copied) == kept) << "sound blocks differ";
        if (GetParam().everyBlock)
            EXPECT_TRUE(SameExportedBlocks(copied, sourceBlocks, GetParam().blocks))
                << "blocks differ";
    }
}

INSTANTIATE_TEST_SUITE_P(
    UnreadLastBlocks, UnreadCopyTable,
    ::testing::Values(
        UnreadSource{
            "gapless_track_end", {298, 299}, "unreadable audio blocks 2 first 298 track 1"},
        // Gapless tracks are written at once: the session ends in sound, not run-out.
        UnreadSource{"session_end", {1123, 1124}, "unreadable audio blocks 2 first 1123 track 3"},
        // The data track ends at 524, its run-out is 525-526; either of its blocks alone does
        // not read: on every route it is run-out, counted as one block, never the track's own.
        UnreadSource{"one_run_out_block_of_a_data_track",
                     {526},
                     "unreadable run-out track 1 blocks 1\nunreadable run-out block 526 track 1",
                     MixedModeTrackAtOnce,
                     "run-out track 1 blocks 2",
                     true},
        UnreadSource{"first_run_out_block_of_a_data_track",
                     {525},
                     "unreadable run-out track 1 blocks 1\nunreadable run-out block 525 track 1",
                     MixedModeTrackAtOnce,
                     "run-out track 1 blocks 2",
                     true},
        // Track 3 ends at 1428, right before the first session's lead-out: the table of
        // contents leaves no run-out there, so the two blocks are sound, counted as such.
        UnreadSource{"cd_extra_first_session_end",
                     {1427, 1428},
                     "unreadable audio blocks 2 first 1427 track 3",
                     CdExtra,
                     "unreadable run-out"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- index points beside source blocks that do not read ----
// A disc written at once by cdrdao with a catalogue number, ISRCs, INDEX 02 in track 1,
// INDEX 00 (holding sound), 02 and 03 in track 2 and a pre-gap of silence before track 4,
// whose drive cannot read some blocks; and a disc wodim wrote track at once. Each is copied at
// once directly and through the own image: every index point and code of the copy is the
// source's, or the run that read the source names the point ("unsure index" or "lost index");
// every block that reads is the source's; unread sound is counted.

// The "unsure index" and "lost index" lines of a run's output, in order.
std::vector<std::string> IndexLines(const std::string& output) {
    std::vector<std::string> lines;
    static const std::regex line("(unsure|lost) index \\d+ track \\d+");
    for (std::sregex_iterator it(output.begin(), output.end(), line), end; it != end; ++it)
        lines.push_back(it->str());
    return lines;
}

// Every block of two exported discs but those at `left`.
bool SameBlocksBut(const std::filesystem::path& a, const std::filesystem::path& b,
                   const std::vector<uint32_t>& left) {
    std::string x = testsupport::ReadFile(a / "disc.bin"),
                y = testsupport::ReadFile(b / "disc.bin");
    if (x.size() != y.size())
        return false;
    for (const uint32_t block : left) {
        if (size_t{block + 1} * kAudioBlockBytes <= x.size()) {
            x.replace(block * kAudioBlockBytes, kAudioBlockBytes, kAudioBlockBytes, '\0');
            y.replace(block * kAudioBlockBytes, kAudioBlockBytes, kAudioBlockBytes, '\0');
        }
    }
    return x == y;
}

// A source disc the rows share, written once for the table.
struct IndexSource {
    const char* name;
    void (*write)(const EmulatedDrives& drives);
};
constexpr IndexSource kIndexed{"indexed", IndexedSource};
constexpr IndexSource kTrackAtOnce{"track_at_once", TrackAtOnceSource};
constexpr IndexSource kCdExtra{"cd_extra", [](const EmulatedDrives& d) { CdExtra(d); }};

struct IndexRow {
    const char* name;
    IndexSource source;
    std::vector<uint32_t> blocks;
    std::vector<std::string> indexLines;  // exactly these, in order
    const char* countLine;                // what the run says of the blocks
    bool lastTwo = false;                 // the disc's last two blocks do not read either
    // Copied track at once (else at once), with the whole table of contents the source's.
    bool trackAtOnce = false;
    const char* directLine = nullptr;  // what the direct copy says, when not `countLine`
    // Copied track at once, the whole table of contents is the source's (else only the points
    // not named differ).
    bool tocKept = true;
};
void PrintTo(const IndexRow& r, std::ostream* os) {
    *os << r.name;
}

class IndexCopyTable : public SharingTable<IndexRow, DiscShelf> {};

TEST_P(IndexCopyTable, EveryPointIsKeptOrNamed) {
    EmulatedDrives drives;
    DescribeUnreadable(drives, {});
    const auto source = Shared().Disc(GetParam().source.name, GetParam().source.write);
    ASSERT_FALSE(source.empty());
    drives.LoadMedium(0, source);
    const std::string sourceToc = CopyReadToc(drives, 0);
    const auto sourceBlocks = drives.Export(0);
    ASSERT_FALSE(sourceBlocks.empty());
    std::vector<uint32_t> blocks = GetParam().blocks;
    const bool startsKept = GetParam().trackAtOnce && GetParam().tocKept;
    const std::string starts =
        GetParam().lastTwo || startsKept ? TrackStarts(drives, 0) : std::string();
    if (GetParam().lastTwo) {
        std::smatch leadOut;
        ASSERT_TRUE(std::regex_search(starts, leadOut, std::regex(R"(lout lba:\s*(\d+))")))
            << starts;
        const auto end = static_cast<uint32_t>(std::stoul(leadOut[1]));
        blocks.insert(blocks.end(), {end - 2, end - 1});
    }
    DescribeUnreadable(drives, blocks);
    const auto image = drives.Dir() / "source.qrz";
    const std::string tool = isotest::ImagetoolPath().string();
    const auto read =
        drives.Run({tool, "burn", "--copy", "emulated:0", "--to", "image:" + image.string()});
    ASSERT_EQ(read.exitCode, 0) << Output(read);
    const auto copyTo = [&](const std::string& from, const char* to) {
        std::vector<std::string> burn = {tool, "burn", "--copy", from, "--to", to};
        if (!GetParam().trackAtOnce)
            burn.push_back("--sao");
        return drives.Run(burn);
    };
    const auto direct = copyTo("emulated:0", "emulated:1");
    ASSERT_EQ(direct.exitCode, 0) << Output(direct);
    const auto throughImage = copyTo("qrz:" + image.string(), "emulated:2");
    ASSERT_EQ(throughImage.exitCode, 0) << Output(throughImage);
    for (const auto& [to, run] : {std::pair{size_t{1}, direct}, std::pair{size_t{2}, read}}) {
        SCOPED_TRACE(to == 1 ? "direct" : "through the own image");
        EXPECT_EQ(IndexLines(run.output), GetParam().indexLines) << Output(run);
        const char* line = to == 1 && GetParam().directLine != nullptr ? GetParam().directLine
                                                                       : GetParam().countLine;
        EXPECT_NE(run.output.find(line), std::string::npos) << Output(run);
        bool codes = false;
        const std::string copyToc = CopyReadToc(drives, to);
        if (startsKept) {
            EXPECT_EQ(copyToc, sourceToc);
            // Every session's tracks, a later session's included.
            EXPECT_EQ(TrackStarts(drives, to), starts);
        }
        for (const auto& [track, index] : DifferingPoints(sourceToc, copyToc, &codes)) {
            const std::string named =
                " index " + std::to_string(index) + " track " + std::to_string(track);
            EXPECT_NE(run.output.find(named), std::string::npos)
                << "index " << index << " of track " << track << " moved unnamed\n"
                << sourceToc << "\n----\n"
                << copyToc;
        }
        EXPECT_FALSE(codes) << sourceToc << "\n----\n" << copyToc;
        EXPECT_TRUE(SameBlocksBut(drives.Export(to), sourceBlocks, blocks)) << "blocks differ";
    }
}

INSTANTIATE_TEST_SUITE_P(
    IndexPoints, IndexCopyTable,
    ::testing::Values(
        // The block before each point: the point may begin there, the earliest it can.
        IndexRow{"before_each_point",
                 kIndexed,
                 {159, 299, 384, 534, 609, 1049},
                 {"unsure index 2 track 1", "unsure index 0 track 2", "unsure index 2 track 2",
                  "unsure index 3 track 2", "unsure index 0 track 4"},
                 "unreadable audio blocks 6 first 159 track 1"},
        IndexRow{"at_each_point",
                 kIndexed,
                 {160, 300, 385, 535, 610, 1050},
                 {"unsure index 2 track 1", "unsure index 0 track 2", "unsure index 2 track 2",
                  "unsure index 3 track 2", "unsure index 0 track 4"},
                 "unreadable audio blocks 6 first 160 track 1"},
        // The block after each point: the blocks before it pin it.
        IndexRow{"after_each_point",
                 kIndexed,
                 {161, 301, 386, 536, 611, 1051},
                 {},
                 "unreadable audio blocks 6 first 161 track 1"},
        IndexRow{"first_of_disc_and_of_a_track",
                 kIndexed,
                 {0, 750},
                 {},
                 "unreadable audio blocks 2 first 0 track 1"},
        // A pre-gap's blocks are its track's, though the track before reads them.
        IndexRow{"inside_pre_gaps",
                 kIndexed,
                 {340, 1100, 1134},
                 {},
                 "unreadable audio blocks 3 first 340 track 2"},
        IndexRow{"a_run_over_index_02",
                 kIndexed,
                 {533, 534, 535, 536},
                 {"unsure index 2 track 2"},
                 "unreadable audio blocks 4 first 533 track 2"},
        IndexRow{"session_end_at_once",
                 kIndexed,
                 {},
                 {},
                 "unreadable audio blocks 2 first 1433 track 4",
                 true},
        // The emulated recorder writing track at once puts the lead-out right behind the last
        // track's blocks: the table of contents leaves no run-out there, so they are sound.
        IndexRow{"session_end_track_at_once",
                 kTrackAtOnce,
                 {},
                 {},
                 "unreadable audio blocks 2 first 1427 track 3",
                 true},
        // Track 1 of the track-at-once source ends at 299, its run-out is 300-301, track 2's
        // pre-gap 302-451; the disc ends at 1428. A run-out block alone that does not read
        // moves nothing; the block beside it, whether run-out or sound, is kept.
        IndexRow{"run_out_first_at_once",
                 kTrackAtOnce,
                 {300},
                 {},
                 "unreadable audio blocks 1 first 300 track 1"},
        IndexRow{"run_out_second_at_once",
                 kTrackAtOnce,
                 {301},
                 {},
                 "unreadable audio blocks 1 first 301 track 1"},
        IndexRow{"run_out_both_at_once",
                 kTrackAtOnce,
                 {300, 301},
                 {},
                 "unreadable run-out track 1 blocks 2"},
        IndexRow{"disc_last_block_at_once",
                 kTrackAtOnce,
                 {1428},
                 {},
                 "unreadable audio blocks 1 first 1428 track 3"},
        IndexRow{"run_out_first_track_at_once",
                 kTrackAtOnce,
                 {300},
                 {},
                 "unreadable audio blocks 1 first 300 track 1",
                 false,
                 true,
                 "unreadable run-out block 300 track 1"},
        IndexRow{"run_out_second_track_at_once",
                 kTrackAtOnce,
                 {301},
                 {},
                 "unreadable audio blocks 1 first 301 track 1",
                 false,
                 true,
                 "unreadable run-out block 301 track 1"},
        IndexRow{"run_out_both_track_at_once",
                 kTrackAtOnce,
                 {300, 301},
                 {},
                 "unreadable run-out track 1 blocks 2",
                 false,
                 true},
        IndexRow{"disc_last_block_track_at_once",
                 kTrackAtOnce,
                 {1428},
                 {},
                 "unreadable audio blocks 1 first 1428 track 3",
                 false,
                 true},
        // A CD Extra's run-out blocks that do not read: still a disc written track at once.
        IndexRow{"cd_extra_run_out_first_track_at_once",
                 kCdExtra,
                 {300},
                 {},
                 "unreadable audio blocks 1 first 300 track 1",
                 false,
                 true,
                 "unreadable run-out block 300 track 1"},
        IndexRow{"cd_extra_run_out_both_track_at_once",
                 kCdExtra,
                 {300, 301},
                 {},
                 "unreadable run-out track 1 blocks 2",
                 false,
                 true},
        // The first session's last two blocks of sound, right before its lead-out: track at
        // once the recorder's run-out after them would move the data session, so the copy is
        // written at once, the blocks copied as silence and counted.
        IndexRow{"cd_extra_session_end_track_at_once",
                 kCdExtra,
                 {1427, 1428},
                 {},
                 "unreadable audio blocks 2 first 1427 track 3",
                 false,
                 true},
        // 40 blocks over track 1's end, its run-out and the start of track 2's pre-gap: track
        // at once every later point would move, so the copy is written at once, the pre-gap
        // from the earliest block it can begin at, and named.
        IndexRow{"forty_over_a_track_end_track_at_once",
                 kTrackAtOnce,
                 BlocksFrom(280, 40),
                 {"unsure index 0 track 2"},
                 "unreadable audio blocks 40 first 280 track 2",
                 false,
                 true,
                 nullptr,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the grid of source blocks that do not read ----
// Every kind of source disc, each with every fault of SourceFaults (one and both blocks before
// track 2's pre-gap, the last session's last block, 40 over track 1's end), read into an own
// image and copied track at once and at once, directly and through that image. What a run
// says follows from the kinds of block the fault hits, by the source's layout: a data track's
// last two blocks before what follows are its run-out, named as such; audio blocks are counted
// as sound, or named as run-out where a recorder writing track at once ended the track in its
// run-out; any other data block that does not read ends the reading before a blank is touched
// (-1129) and the image read leaves no image. Every unread block is named once. Every copy is
// the source again: cdrdao read-toc (an index point beside unread blocks moved only where the
// run names it), every block that reads, vcd-info's reading of a Video CD, wodim's table of
// contents of a disc of two sessions. Each source is written and read once for the table.

// What a run of imagetool named of the unread blocks and the index points beside them.
copygrid::Named NamedBy(const isotest::ToolResult& run) {
    copygrid::Named named;
    const std::string& out = run.output;
    static const std::regex runOutLine(R"(unreadable run-out track (\d+) blocks (\d+))");
    static const std::regex blockLine(R"(unreadable run-out block (\d+) track (\d+))");
    static const std::regex soundLine(R"(unreadable audio blocks (\d+) first (\d+) track )");
    static const std::regex pointLine(R"( index (\d+) track (\d+))");
    for (std::sregex_iterator it(out.begin(), out.end(), runOutLine), end; it != end; ++it)
        named.runOut[std::stoul((*it)[1])] += std::stoul((*it)[2]);
    for (std::sregex_iterator it(out.begin(), out.end(), blockLine), end; it != end; ++it)
        named.runOutBlock[std::stoul((*it)[2])] = std::stoul((*it)[1]);
    for (std::sregex_iterator it(out.begin(), out.end(), soundLine), end; it != end; ++it)
        named.sound.emplace_back(std::stoul((*it)[1]), std::stoul((*it)[2]));
    // Any other line of unread sound counts as one that names none of the blocks.
    if (named.sound.empty() && out.find("unreadable audio") != std::string::npos)
        named.sound.emplace_back(0, 0);
    for (std::sregex_iterator it(out.begin(), out.end(), pointLine), end; it != end; ++it)
        named.points.emplace(std::stoul((*it)[2]), std::stoul((*it)[1]));
    return named;
}

// Whether drive `drive` holds the blank it was given, nothing written.
bool StillBlank(const EmulatedDrives& drives, size_t drive) {
    if (!std::filesystem::exists(drives.StatePath(drive)))
        return true;
    std::string error;
    const auto medium =
        platform::emulator::LoadMediumState(drives.StatePath(drive).string(), &error);
    EXPECT_TRUE(medium) << error;
    return medium && medium->status == platform::emulator::DiscStatus::Blank &&
           medium->tracks.empty();
}

class UnreadGridTable : public SharingTable<GridRow, GridShelf> {};

TEST_P(UnreadGridTable, EveryCellIsTheSourceOrRefusedBeforeWriting) {
    const GridRow& row = GetParam();
    const GridReading* source = Shared().Read(row.source);
    ASSERT_NE(source, nullptr);
    const copygrid::GridCell cell = copygrid::CellOf(row, *source->layout);
    ASSERT_EQ(cell.hits.size(), cell.unread.size());
    const std::vector<uint32_t>& unread = cell.unread;
    const auto& own = cell.own;
    EmulatedDrives drives;
    DescribeUnreadable(drives, unread);
    drives.LoadMedium(0, source->state);
    const std::string tool = isotest::ImagetoolPath().string();
    const auto image = drives.Dir() / "source.qrz";
    const auto read =
        drives.Run({tool, "burn", "--copy", "emulated:0", "--to", "image:" + image.string()});
    // A data block of a track's own that does not read ends every run that reads it, named.
    const auto expectTold = [&](const isotest::ToolResult& run) {
        if (!own) {
            copygrid::ExpectEachNamed(NamedBy(run), cell.hits, Output(run));
            return;
        }
        EXPECT_NE(run.exitCode, 0) << Output(run);
        EXPECT_NE(run.output.find("read error -1129"), std::string::npos) << Output(run);
        EXPECT_NE(run.output.find("unreadable block " + std::to_string(own->block) + " track " +
                                  std::to_string(own->track)),
                  std::string::npos)
            << Output(run);
    };
    expectTold(read);
    if (own)
        EXPECT_FALSE(std::filesystem::exists(image)) << "an image left behind";
    else
        ASSERT_EQ(read.exitCode, 0) << Output(read);
    for (size_t r = 0; r < std::size(kRoutes); ++r) {
        const Route& route = kRoutes[r];
        const size_t to = r + 1;
        SCOPED_TRACE(RouteName(route));
        if (route.throughImage && own)
            continue;
        std::vector<std::string> burn = {
            tool,     "burn",
            "--copy", route.throughImage ? "qrz:" + image.string() : "emulated:0",
            "--to",   "emulated:" + std::to_string(to)};
        if (route.sao)
            burn.push_back("--sao");
        const auto copy = drives.Run(burn);
        if (!route.throughImage)
            expectTold(copy);
        if (own) {
            EXPECT_TRUE(StillBlank(drives, to)) << "written before the refusal";
            continue;
        }
        ASSERT_EQ(copy.exitCode, 0) << Output(copy);
        const auto copied = drives.Export(to);
        ASSERT_FALSE(copied.empty());
        copygrid::ExpectMovedPointsNamed(source->toc, CopyReadToc(drives, to),
                                         NamedBy(route.throughImage ? read : copy));
        EXPECT_TRUE(
            testsupport::SameExportedBlocks(copied, source->blocks, unread, &cell.binUnread))
            << "blocks differ";
        if (row.source.readBack != nullptr)
            EXPECT_EQ(row.source.readBack(copied), source->readBack);
        if (row.source.laterSession)
            EXPECT_EQ(TrackStarts(drives, to), source->starts);
    }
}

INSTANTIATE_TEST_SUITE_P(UnreadGridAudio, UnreadGridTable,
                         ::testing::ValuesIn(GridRows(copygrid::AudioGridSources())),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });
INSTANTIATE_TEST_SUITE_P(UnreadGridData, UnreadGridTable,
                         ::testing::ValuesIn(GridRows(copygrid::DataGridSources())),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });
INSTANTIATE_TEST_SUITE_P(UnreadGridVideoCd, UnreadGridTable,
                         ::testing::ValuesIn(GridRows(copygrid::VideoCdGridSources())),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

// ---- an image whose pre-gap cannot fit ----
// An own image whose track 2 says it has 65,535 blocks of pre-gap, more than lie between it
// and track 1's start: no copy can place it, so every destination refuses the image before
// writing with that reason.
TEST(CopyTableImages, AnImageWhosePreGapCannotFitIsRefusedOnEveryRoute) {
    constexpr uint64_t kPreGapField = 324;  // in a track entry of the image's header
    EmulatedDrives drives{{"cd-recorder", "medium blank cd-r"},
                          {"cd-recorder", "medium blank cd-r"}};
    Gapless(drives);
    const auto image = drives.Dir() / "source.qrz";
    const auto read = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy", "emulated:0",
                                  "--to", "image:" + image.string()});
    ASSERT_EQ(read.exitCode, 0) << Output(read);
    {
        std::fstream header(image, std::ios::binary | std::ios::in | std::ios::out);
        header.seekp(static_cast<std::streamoff>(qrztest::TrackField(2, kPreGapField)));
        header.write("\xFF\xFF", 2);  // little-endian 65,535
        ASSERT_TRUE(header.good());
    }
    std::string reason, sense;
    returnErrorStrings(engine_error::kCopyPreGapCannotFit, nullptr, &reason, &sense);
    const std::vector<std::vector<std::string>> routes = {
        {"--to", "emulated:1"},
        {"--to", "emulated:1", "--sao"},
        {"--to", "image:" + (drives.Dir() / "copy.qrz").string()}};
    for (const auto& route : routes) {
        std::vector<std::string> burn = {isotest::ImagetoolPath().string(), "burn", "--copy",
                                         "qrz:" + image.string()};
        burn.insert(burn.end(), route.begin(), route.end());
        const auto copy = drives.Run(burn);
        SCOPED_TRACE(route.back());
        EXPECT_NE(copy.exitCode, 0) << Output(copy);
        EXPECT_NE(Output(copy).find("engine code -1142"), std::string::npos) << Output(copy);
        // The reason is the driver's last word, as the windows tell it.
        EXPECT_TRUE(copy.errors.ends_with("imagetool: " + reason + "\n")) << Output(copy);
        EXPECT_EQ(copy.output.find("writer 1 phase"), std::string::npos) << Output(copy);
    }
    EXPECT_FALSE(std::filesystem::exists(drives.Dir() / "copy.qrz"));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CopyTable,
    ::testing::Values(
        Source{"gapless", Gapless, false},
        // Track at once its pre-gaps would go silent.
        Source{"pre_gaps_with_sound", SoundInPreGaps, false},
        Source{"sound_up_to_each_pause", SoundUpToEachPause, false},
        Source{"mixed_mode", MixedMode, false},
        Source{"mixed_mode_track_at_once", MixedModeTrackAtOnce, false},
        Source{"cd_extra_track_at_once", CdExtra, true},
        // Index points and an XA data session.
        Source{"index_points", IndexPoints, false, 0, "INDEX 00:02:10"},
        Source{"cd_extra_xa", CdExtraXa, true, 0, "CD_ROM_XA"},
        // A movie track 152 blocks after the data track, its pre-gap Form 2.
        Source{"video_cd_track_at_once", ProgramVideoCdTrackAtOnce, false, 0, nullptr, VideoCdInfo},
        Source{"video_cd_at_once", ProgramVideoCdAtOnce, false, 0, nullptr, VideoCdInfo},
        Source{"super_video_cd_track_at_once", ProgramSuperVideoCdTrackAtOnce, false, 0, nullptr,
               VideoCdInfo},
        Source{"super_video_cd_at_once", ProgramSuperVideoCdAtOnce, false, 0, nullptr, VideoCdInfo},
        Source{"vcdimager_video_cd", VcdimagerVideoCd, false, 0, nullptr, VideoCdInfo}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- cue sheets ----
// Bin/cue pairs copied directly and through an image on the hard disk, track at once and
// session at once. The source is the sheet's disc as the emulator lays it out from the sheet:
// a copy at once is that disc again (cdrdao read-toc with its START and INDEX lines, every
// exported block); one track at once keeps every sound block; what a route cannot keep is
// refused before anything is written, naming the sheet's line.

enum class Want { Equal, Sound, Refused };

struct CueSource {
    const char* name;
    // Writes the sheet and its data into the folder; the sheet's path.
    std::filesystem::path (*write)(const std::filesystem::path& dir);
    Want want[4];         // per route of kRoutes
    const char* refusal;  // what a refusal says
    const char* bin = "tones.bin";
    std::vector<std::string> tocHas = {};  // lines cdrdao reads back from every copy
    bool sound = true;                     // its data file holds audio tracks only
};
void PrintTo(const CueSource& s, std::ostream* os) {
    *os << s.name;
}

// Three tracks of 4, 5 and 6 seconds of tones, one after the other in `binName`; `lines`
// stands before the INDEX 01 line of tracks 2 and 3.
std::filesystem::path ToneSheet(const std::filesystem::path& dir, const std::string& binName,
                                const std::string& second, const std::string& third,
                                const std::string& firstTrack = "01") {
    std::string samples;
    for (const auto& [name, seconds, hertz] :
         {std::tuple{"t1", 4, 440}, {"t2", 5, 554}, {"t3", 6, 659}}) {
        std::string tone;
        MakeWav(dir, name, seconds, hertz, &tone);
        samples += tone;
    }
    std::ofstream(dir / binName, std::ios::binary) << samples;
    const auto cue = dir / "tones.cue";
    std::ofstream(cue) << "FILE \"" + binName + "\" BINARY\n  TRACK " + firstTrack +
                              " AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n" + second +
                              "    INDEX 01 00:04:00\n  TRACK 03 AUDIO\n" + third +
                              "    INDEX 01 00:09:00\n";
    return cue;
}

std::filesystem::path CuePreGapsWithSound(const std::filesystem::path& dir) {
    return ToneSheet(dir, "tones.bin", "    INDEX 00 00:03:00\n", "    INDEX 00 00:08:30\n");
}
std::filesystem::path CueNoPreGaps(const std::filesystem::path& dir) {
    return ToneSheet(dir, "tones.bin", "", "");
}
std::filesystem::path CueFileOfAnotherName(const std::filesystem::path& dir) {
    return ToneSheet(dir, "Other Name.raw", "", "");
}
std::filesystem::path CueMissingBin(const std::filesystem::path& dir) {
    const auto cue = ToneSheet(dir, "tones.bin", "", "");
    std::filesystem::rename(dir / "tones.bin", dir / "elsewhere.bin");
    return cue;
}
std::filesystem::path CueTracksOutOfOrder(const std::filesystem::path& dir) {
    return ToneSheet(dir, "tones.bin", "", "", "02");
}
std::filesystem::path CueIndex02(const std::filesystem::path& dir) {
    const auto cue = ToneSheet(dir, "tones.bin", "", "");
    std::ofstream(cue, std::ios::app) << "    INDEX 02 00:11:00\n";
    return cue;
}

// The disc's catalogue number, an ISRC on tracks 1 and 3, and a first PREGAP of three seconds.
std::filesystem::path CueCodesAndFirstPreGap(const std::filesystem::path& dir) {
    const auto cue = ToneSheet(dir, "tones.bin", "", "    ISRC DEABC2600003\n");
    std::string sheet = testsupport::ReadFile(cue);
    const std::string first = "  TRACK 01 AUDIO\n";
    sheet.replace(sheet.find(first), first.size(),
                  first + "    ISRC DEABC2600001\n    PREGAP 00:03:00\n");
    std::ofstream(cue) << "CATALOG 0123456789012\n" + sheet;
    return cue;
}

class CueSheetCopyTable : public ::testing::TestWithParam<CueSource> {};

TEST_P(CueSheetCopyTable, EveryRouteIsTheSheetOrRefusedBeforeWriting) {
    EmulatedDrives drives;
    const auto cue = GetParam().write(drives.Dir());
    const bool refusedAlways = GetParam().want[1] == Want::Refused;
    // The reference disc: the sheet as the emulator lays it out (none for a sheet refused).
    drives.Describe(
        {{"cd-recorder", refusedAlways ? "medium blank cd-r" : "medium cue " + cue.string()},
         {"cd-recorder", "medium blank cd-r"},
         {"cd-recorder", "medium blank cd-r"},
         {"cd-recorder", "medium blank cd-r"},
         {"cd-recorder", "medium blank cd-r"}});
    const std::string sourceToc = refusedAlways ? "" : CopyReadToc(drives, 0);
    const auto sourceBlocks = refusedAlways ? std::filesystem::path() : drives.Export(0);
    // The sound every route keeps: the data file's blocks that are not silence.
    std::string sourceSound;
    const std::string data =
        refusedAlways ? "" : testsupport::ReadFile(drives.Dir() / GetParam().bin);
    for (size_t at = 0; GetParam().sound && at + kAudioBlockBytes <= data.size();
         at += kAudioBlockBytes)
        if (data.find_first_not_of('\0', at) < at + kAudioBlockBytes)
            sourceSound.append(data, at, kAudioBlockBytes);
    const auto image = drives.Dir() / "sheet.qrz";
    const auto read = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy",
                                  "cue:" + cue.string(), "--to", "image:" + image.string()});
    for (size_t r = 0; r < std::size(kRoutes); ++r) {
        const Route& route = kRoutes[r];
        const size_t to = r + 1;
        SCOPED_TRACE(RouteName(route));
        const Want want = GetParam().want[r];
        std::vector<std::string> burn = {
            isotest::ImagetoolPath().string(), "burn", "--copy",
            route.throughImage ? "qrz:" + image.string() : "cue:" + cue.string()};
        if (route.sao)
            burn.push_back("--sao");
        burn.insert(burn.end(), {"--to", "emulated:" + std::to_string(to)});
        const auto copy = route.throughImage && read.exitCode != 0 ? read : drives.Run(burn);
        if (want == Want::Refused) {
            EXPECT_NE(copy.exitCode, 0) << Output(copy);
            EXPECT_NE(Output(copy).find(GetParam().refusal), std::string::npos) << Output(copy);
            // Nothing was written.
            EXPECT_TRUE(drives.Export(to).empty() || SoundOfTracks(drives.Export(to)).empty());
            continue;
        }
        ASSERT_EQ(copy.exitCode, 0) << Output(copy);
        const auto copied = drives.Export(to);
        ASSERT_FALSE(copied.empty());
        if (want == Want::Equal) {
            EXPECT_EQ(CopyReadToc(drives, to), sourceToc);
            EXPECT_TRUE(SameExportedDiscs(copied, sourceBlocks)) << "blocks differ";
        }
        const std::string toc = GetParam().tocHas.empty() ? "" : CopyReadToc(drives, to);
        for (const std::string& line : GetParam().tocHas)
            EXPECT_NE(toc.find(line), std::string::npos) << line << "\n" << toc;
        EXPECT_TRUE(SoundOfTracks(copied) == sourceSound) << "sound blocks differ";
    }
}

// A recorder taking WRITE CONTINUE writes only track at once: a sheet whose pre-gaps hold
// sound, or with an INDEX 02, cannot be copied to it, and the refusal names each point.
TEST(CueSheetCopyRefusals, ARecorderWritingOnlyTrackAtOnceNamesEachPoint) {
    const struct {
        const char* name;
        std::filesystem::path (*write)(const std::filesystem::path& dir);
        std::vector<std::string> points;
    } cases[] = {
        {"pre_gaps_with_sound",
         CuePreGapsWithSound,
         {"imagetool: track at once silences the pre-gap of track 2 at 225",
          "imagetool: track at once silences the pre-gap of track 3 at 630"}},
        {"index_02", CueIndex02, {"imagetool: track at once leaves out index 2 track 3 at 825"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EmulatedDrives drives;
        const auto cue = c.write(drives.Dir());
        drives.Describe({{"cd-recorder",
                          "vendor SONY\nproduct CD-RW  CRX140E\nwrite-continue yes\n"
                          "medium blank cd-r"}});
        const auto copy = drives.Run({isotest::ImagetoolPath().string(), "burn", "--copy",
                                      "cue:" + cue.string(), "--to", "emulated:0"});
        EXPECT_NE(copy.exitCode, 0) << Output(copy);
        EXPECT_NE(copy.errors.find("engine code -1140"), std::string::npos) << Output(copy);
        std::vector<std::string> named;
        static const std::regex line("imagetool: track at once [^\n]*");
        for (std::sregex_iterator it(copy.errors.begin(), copy.errors.end(), line), end; it != end;
             ++it)
            named.push_back(it->str());
        EXPECT_EQ(named, c.points) << Output(copy);
        EXPECT_TRUE(drives.Export(0).empty()) << "written before the refusal";
    }
}

constexpr Want E = Want::Equal, S = Want::Sound, R = Want::Refused;

INSTANTIATE_TEST_SUITE_P(
    CueSheets, CueSheetCopyTable,
    ::testing::Values(
        // kRoutes: direct TAO, direct SAO, hard disk first TAO, hard disk first SAO.
        // Track at once a pre-gap holding sound is refused, read from the sheet or its image.
        // What track at once cannot keep (sound in a pre-gap, gapless tracks, an INDEX 02) is
        // written at once.
        CueSource{"pre_gaps_with_sound", CuePreGapsWithSound, {E, E, E, E}, ""},
        CueSource{"no_pre_gaps", CueNoPreGaps, {E, E, E, E}, ""},
        CueSource{"file_of_another_name", CueFileOfAnotherName, {E, E, E, E}, "", "Other Name.raw"},
        CueSource{"missing_bin", CueMissingBin, {R, R, R, R}, "tones.bin"},
        CueSource{"tracks_out_of_order", CueTracksOutOfOrder, {R, R, R, R}, "line 2"},
        // The own image keeps the index points after the first, so through it too.
        CueSource{"index_02", CueIndex02, {E, E, E, E}, ""},
        // The codes and the first track's place reach every copy, track at once written at once.
        CueSource{"codes_and_first_pre_gap",
                  CueCodesAndFirstPreGap,
                  {S, S, S, S},
                  "",
                  "tones.bin",
                  {"CATALOG \"0123456789012\"", "ISRC \"DEABC2600001\"", "ISRC \"DEABC2600003\"",
                   "SILENCE 00:01:00\nFILE \"data.bin\" 0 00:04:00\nSTART 00:01:00\n"}},
        // Its movie track's pre-gap is written from the bin, sub-headers and EDC kept.
        CueSource{"vcdimager_video_cd", VcdimagerSheet, {E, E, E, E}, "", "vcd.bin", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tooltest
