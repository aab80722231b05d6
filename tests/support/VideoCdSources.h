#pragma once
// The Video CD source discs the copy tables share: Video CDs and Super Video CDs the program
// writes track at once and at once, and vcdimager's Video CD written at once by cdrdao; and
// vcd-info's reading of a disc, which every copy of one must give again.

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "tests/support/UnreadBlocks.h"
#include "tests/tools/interposer/ToolRun.h"

namespace videocdsources {

// A source: its name and what writes it into drive 0 (a blank CD-R); the path is empty (no
// data track's ISO to compare).
struct VideoCdSource {
    const char* name;
    std::filesystem::path (*write)(const tooltest::EmulatedDrives& drives);
    // No run-out ends its data track: a recorder that writes only track at once would move
    // the movie's pre-gap and start.
    bool movedTrackAtOnce = false;
};

// One movie of two seconds: track 1 the CD-XA data track, track 2 the movie in Form 2 blocks
// 152 blocks after it.
std::filesystem::path ProgramVideoCdTrackAtOnce(const tooltest::EmulatedDrives& drives);
std::filesystem::path ProgramVideoCdAtOnce(const tooltest::EmulatedDrives& drives);
std::filesystem::path ProgramSuperVideoCdTrackAtOnce(const tooltest::EmulatedDrives& drives);
std::filesystem::path ProgramSuperVideoCdAtOnce(const tooltest::EmulatedDrives& drives);
// vcdimager's disc (VcdimagerSheet) written at once by cdrdao.
std::filesystem::path VcdimagerVideoCd(const tooltest::EmulatedDrives& drives);

// Every source above, in that order.
std::span<const VideoCdSource> VideoCdSources();

// Blocks a Video CD's drive cannot read, placed by the disc's layout as on every source disc:
// one and both of the two blocks before the movie's pre-gap, the session's last block, and 40
// over the data track's end and into the movie's pre-gap.
using VideoCdFault = testsupport::SourceFault;
inline std::span<const VideoCdFault> VideoCdFaults() {
    return testsupport::SourceFaults();
}

// A Video CD as a person makes one: vcdimager's bin/cue in `dir`, its track 2 pre-gap in the
// bin as Form 2 blocks with their sub-headers and EDC; the sheet's path. Its FLAGS DCP lines
// are left out: a copy's tracks take the control its cue sheet or write parameters give, not
// the source's copy permission.
std::filesystem::path VcdimagerSheet(const std::filesystem::path& dir);

// vcd-info's reading of an exported disc (its disc.cue): its tracks, entry points and the
// files' extents, without the lines naming the exported folder.
std::string VideoCdInfo(const std::filesystem::path& exported);

}  // namespace videocdsources
