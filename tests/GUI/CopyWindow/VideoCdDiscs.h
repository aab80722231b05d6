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
};
struct VideoCdRow {
    videocdsources::VideoCdSource source;
    VideoCdRoute route;
    bool sheet = false;             // vcdimager's bin/cue chosen as the source, not a drive's disc
    const char* refusal = nullptr;  // the code of the job's refusal before writing; null: copied
    bool writeContinue = false;     // to a recorder that writes only track at once
};
// What the refusal's alert says of vcdimager's Video CD, whose movie track at once would move,
// in the strings of UseTrackAtOncePointStrings: through the hard disk the image read from the
// drive holds the movie's pre-gap as a point of its own.
inline const char* MovedVideoCdPoints(bool throughDisk) {
    return throughDisk ? "index 0 track 2 moved from 300 to 302\n"
                         "index 1 track 2 moved from 450 to 452"
                       : "index 1 track 2 moved from 450 to 452";
}
void PrintTo(const VideoCdRow& row, std::ostream* os);
// Every shared source on the four routes, each copied.
std::vector<VideoCdRow> VideoCdRows();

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

// The disc `recorder` holds is `source` again: cdrdao read-toc, every exported block (disc.bin,
// disc.iso) and vcd-info's reading.
void ExpectSameVideoCd(platform::emulator::EmulatedRecorder& recorder,
                       const VideoCdReading& source);

}  // namespace copywindowtest
