#pragma once
// The grid of copies the copy driver and both copy windows share: every kind of source disc,
// each with every fault of SourceFaults or none, written and read once for a table; what each
// unread block is by the source's layout, and the check that a run named each once and every
// index point it moved.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Emulator/Media/Medium.h"
#include "tests/support/TempDir.h"
#include "tests/support/UnreadBlocks.h"
#include "tests/tools/interposer/ToolRun.h"

namespace copygrid {

using tooltest::EmulatedDrives;

// ---- source discs ----

// Three tones of 4, 5 and 6 seconds as WAVs in the drives' folder.
std::vector<std::filesystem::path> ThreeWavs(const EmulatedDrives& drives);
// cdrdao writes the table of contents `toc` at once into drive 0.
void CdrdaoWritesSource(const EmulatedDrives& drives, const std::string& toc);
// An audio disc of `wavs` for cdrdao; `starts` the START line of each track after the first
// ("" for none).
std::string SourceAudioToc(const std::vector<std::filesystem::path>& wavs,
                           const std::vector<std::string>& starts);
// ThreeWavs written at once without pauses; no data track's ISO.
std::filesystem::path Gapless(const EmulatedDrives& drives);
// ThreeWavs track at once with two seconds of pre-gap, then an ISO made for where wodim says
// the second session starts, written as `dataKind` (-data for Mode 1, -xa for XA); the ISO.
std::filesystem::path CdExtraOf(const EmulatedDrives& drives, const std::string& dataKind);
// The CD Extra of CdExtraOf with a Mode 1 session: its track 3 ends at 1428, the first
// session's lead-out is at 1429.
std::filesystem::path CdExtra(const EmulatedDrives& drives);
// Written at once by cdrdao with a catalogue number and ISRCs: track 1 0-299 (INDEX 02 at
// 160), track 2's pre-gap 300-384, track 2 385-749 (INDEX 02 at 535, 03 at 610), track 3
// 750-1049, track 4's pre-gap 1050-1134, track 4 1135-1434.
void IndexedSource(const EmulatedDrives& drives);
// ThreeWavs written track at once by wodim with its pauses of silence.
void TrackAtOnceSource(const EmulatedDrives& drives);
// The program's mixed-mode project (a data track, then audio with pauses) written into drive
// 0 at once or track at once.
void ProgramMixedMode(const EmulatedDrives& drives, bool sao);
// wodim's table of contents of drive `drive`: every session's tracks and the lead-out.
std::string TrackStarts(const EmulatedDrives& drives, size_t drive);

struct GridSource {
    const char* name;
    std::function<void(const EmulatedDrives&)> write;
    // Its audio tracks were written track at once: one followed by a pre-gap ends in the
    // recorder's run-out.
    bool audioTrackAtOnce = false;
    // What an outside reader finds on every copy (vcd-info): null for none.
    std::string (*readBack)(const std::filesystem::path& exported) = nullptr;
    bool laterSession = false;
};

// Gapless, wodim's audio written track at once, the indexed disc.
std::vector<GridSource> AudioGridSources();
// The program's mixed-mode CD track at once and at once, the CD Extra.
std::vector<GridSource> DataGridSources();
// The Video CDs of VideoCdSources.
std::vector<GridSource> VideoCdGridSources();

// A cell's source and the blocks its drive cannot read (null: every block reads).
struct GridRow {
    GridSource source;
    const testsupport::SourceFault* fault;
};
void PrintTo(const GridRow& row, std::ostream* os);
// Every fault on each of `sources`, after the source without one where `withoutFault`.
std::vector<GridRow> GridRows(const std::vector<GridSource>& sources, bool withoutFault = false);
// A window's grid: every source without a fault and with each, a suite per group of sources
// (gapless, wodim's and the indexed audio; the mixed-mode CDs; the CD Extra; the program's
// Video CDs; its Super Video CDs and vcdimager's), each run beside the others.
enum class WindowGroup { kAudio, kMixedMode, kCdExtra, kVideoCd, kSuperVideoCd };
std::vector<GridRow> WindowGridRows(WindowGroup group);
std::string RowName(const ::testing::TestParamInfo<GridRow>& info);
#define QM_WINDOW_GRID_SUITE(prefix, group, Table)                                      \
    INSTANTIATE_TEST_SUITE_P(                                                           \
        prefix##group, Table,                                                           \
        ::testing::ValuesIn(copygrid::WindowGridRows(copygrid::WindowGroup::k##group)), \
        copygrid::RowName)
#define QM_WINDOW_GRID_SUITES(prefix, Table)        \
    QM_WINDOW_GRID_SUITE(prefix, Audio, Table);     \
    QM_WINDOW_GRID_SUITE(prefix, MixedMode, Table); \
    QM_WINDOW_GRID_SUITE(prefix, CdExtra, Table);   \
    QM_WINDOW_GRID_SUITE(prefix, VideoCd, Table);   \
    QM_WINDOW_GRID_SUITE(prefix, SuperVideoCd, Table)

// A source disc as every copy must give it again, and its layout.
struct GridReading {
    std::filesystem::path state;
    std::string toc;  // cdrdao read-toc
    std::filesystem::path blocks;
    std::string readBack;
    std::string starts;  // wodim's, for a disc of two sessions
    std::shared_ptr<platform::emulator::Medium> layout;
};

// Each source written once (a DiscShelf) and read once, the drives that read it kept for its
// export.
class GridShelf {
  public:
    // Null when writing or reading it failed.
    const GridReading* Read(const GridSource& source);
    // A copy of the source's disc of its own (its blocks too), to put in a drive.
    std::shared_ptr<platform::emulator::Medium> Medium(const GridSource& source);

  private:
    struct Kept {
        std::unique_ptr<EmulatedDrives> drives;
        GridReading reading;
    };
    tooltest::DiscShelf written_;
    testsupport::TempDir copies_;
    int copied_ = 0;
    std::map<std::string, Kept> read_;
};

// ---- what an unread block is ----

enum class Hit {
    Sound,        // an audio track's
    AudioRunOut,  // one of the two an audio track written track at once ends in before a pre-gap
    RunOut,       // one of a data track's last two blocks before what follows it
    Own,          // any other of a data track's
};

struct HitBlock {
    uint32_t block;
    uint8_t track;
    Hit hit;
};

// The unread blocks of a cell, by the source's layout.
struct GridCell {
    std::vector<uint32_t> unread;
    std::vector<uint32_t> binUnread;  // their places in an exported disc.bin
    std::vector<HitBlock> hits;
    // The first data block of a track's own that does not read: it ends every reading.
    std::optional<HitBlock> own;
};
GridCell CellOf(const GridRow& row, const platform::emulator::Medium& layout);

// What a run named of the unread blocks and of the index points beside them.
struct Named {
    std::map<unsigned, unsigned> runOut;       // blocks named as each track's run-out
    std::map<unsigned, uint32_t> runOutBlock;  // the block, where one alone was
    // The sound blocks copied as silence: count and first block, a sentence each.
    std::vector<std::pair<unsigned, uint32_t>> sound;
    std::set<std::pair<unsigned, unsigned>> points;  // (track, index) unsure or lost
};

// Each unread block named once: a data track's run-out blocks as its run-out, an audio
// track's as run-out only where it ends in one, the rest as sound. `told` for failures.
void ExpectEachNamed(const Named& named, const std::vector<HitBlock>& hits,
                     const std::string& told);
// Every index point in which the copy's cdrdao table of contents differs from the source's is
// named, and every catalogue number and ISRC is the source's.
void ExpectMovedPointsNamed(const std::string& sourceToc, const std::string& copyToc,
                            const Named& named);

// The index points (track, index; 0 for START) in which two cdrdao tables of contents differ,
// and whether their codes do.
std::vector<std::pair<size_t, size_t>> DifferingPoints(const std::string& source,
                                                       const std::string& copy, bool* codes);

}  // namespace copygrid
