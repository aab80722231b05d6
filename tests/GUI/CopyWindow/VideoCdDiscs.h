#pragma once
// The Video CD sources of the copy windows' tables, each written once per table and read once
// (cdrdao read-toc, its exported blocks, vcd-info), and the check that a copy is its source.

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/Medium.h"
#include "tests/support/TempDir.h"
#include "tests/support/VideoCdSources.h"
#include "tests/tools/interposer/ToolRun.h"

namespace copywindowtest {

// A row of a window's table: a source copied on a route, directly or through the hard disk,
// at once or track at once.
struct VideoCdRoute {
    const char* name;
    bool throughDisk;
    bool trackAtOnce;
    bool ownImage = false;  // read into an own image, which is then copied
};
struct VideoCdRow {
    videocdsources::VideoCdSource source;
    VideoCdRoute route;
    bool sheet = false;             // vcdimager's bin/cue chosen as the source, not a drive's disc
    const char* refusal = nullptr;  // the code of the job's refusal before writing; null: copied
    bool writeContinue = false;     // to a recorder that writes only track at once
    // Blocks the source's drive cannot read (null: none).
    const videocdsources::VideoCdFault* fault = nullptr;
};
// What the refusal's alert says of vcdimager's Video CD, in the strings of
// UseTrackAtOncePointStrings: its movie would move track at once (through the hard disk the
// image read from the drive holds the movie's pre-gap as a point of its own); with the data
// track's last two blocks unread and taken as run-out the movie stays, but its pre-gap, which
// holds data, would be written as the recorder's zeros.
inline const char* RefusedVideoCdPoints(const VideoCdRow& row) {
    if (row.fault != nullptr && row.fault->count == 2)
        return "pre-gap of track 2 zeroed at 300";
    return row.route.throughDisk ? "index 0 track 2 moved from 300 to 302\n"
                                   "index 1 track 2 moved from 450 to 452"
                                 : "index 1 track 2 moved from 450 to 452";
}
void PrintTo(const VideoCdRow& row, std::ostream* os);
// Every shared source on the four routes, each copied.
std::vector<VideoCdRow> VideoCdRows();
// Each fault once per source kind (Video CD, Super Video CD, vcdimager's) and per writing
// mode, spread over the routes; `ownImage` false: a window without the own image route copies
// those rows directly.
std::vector<VideoCdRow> VideoCdFaultRows(bool ownImage);
// The blocks of `disc` the row's fault makes unreadable in `recorder` (none without one).
std::vector<uint32_t> MakeUnreadable(const VideoCdRow& row, const platform::emulator::Medium& disc,
                                     platform::emulator::EmulatedRecorder& recorder);

// Whether the row's unread blocks end the source's reading: more than its run-out, some of
// them the data track's own.
bool FailsRead(const std::vector<uint32_t>& unread);
// What the result sheet says of the row's unread blocks ("title: message"): the block that
// ended the reading with the engine's code, or the run-out blocks taken as such.
std::string UnreadTold(const VideoCdRow& row, const std::vector<uint32_t>& unread);

// A disc as a copy must give it again.
struct VideoCdReading {
    std::string toc;               // cdrdao read-toc without its comment lines
    std::filesystem::path blocks;  // its export
    std::string info;              // vcd-info's tracks, entries and extents
};

// Reads the disc drive 0 of `drives` holds.
VideoCdReading ReadVideoCd(const tooltest::EmulatedDrives& drives);

// What a table's rows share: each source disc written the first time a row asks for it (a
// DiscShelf), and vcdimager's bin/cue, each read once.
class VideoCdShelf {
  public:
    // The disc `source` writes, as read; null when writing or reading it failed.
    const VideoCdReading* Disc(const videocdsources::VideoCdSource& source);
    // A copy of that disc of its own (its blocks too), to put in a drive.
    std::shared_ptr<platform::emulator::Medium> Medium(const videocdsources::VideoCdSource& source);
    // vcdimager's sheet, and its disc as the sheet lays it out, as read.
    const std::filesystem::path& Sheet();
    const VideoCdReading* SheetDisc();

  private:
    // A disc in drive 0 of its drives, kept with its reading.
    struct Read {
        std::unique_ptr<tooltest::EmulatedDrives> drives;
        VideoCdReading reading;
    };
    const VideoCdReading* Keep(const std::string& name,
                               std::unique_ptr<tooltest::EmulatedDrives> drives);

    tooltest::DiscShelf written_;
    testsupport::TempDir dir_;
    std::filesystem::path sheet_;
    std::map<std::string, Read> discs_;
    int copies_ = 0;
};

// The disc `recorder` holds put in drive 0 of `reader`, which it describes.
void PutInDrive(platform::emulator::EmulatedRecorder& recorder, tooltest::EmulatedDrives& reader);

// The disc `recorder` holds is `source` again: cdrdao read-toc, every exported block (disc.bin,
// disc.iso) but those at `unread` and vcd-info's reading.
void ExpectSameVideoCd(platform::emulator::EmulatedRecorder& recorder, const VideoCdReading& source,
                       const std::vector<uint32_t>& unread = {});

}  // namespace copywindowtest
