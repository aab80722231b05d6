#pragma once
// The text file from which a whole program builds its emulated drives. One statement a line,
// "key value"; '#' starts a comment line. A "drive" line starts a drive from a preset; the
// lines after it change that drive:
//
//   drive dvd-recorder               presets: dvd-recorder, cd-recorder, dvd-reader
//   vendor QUILLMAR                  vendor, product, revision: INQUIRY texts
//   product EMU DVD RECORDER
//   revision 1.00
//   interconnect USB2                ATAPI, USB, USB2, FireWire, SCSI
//   buffer-kb 2048
//   max-transfer 65536               bytes a command, 4096 (a page, the least any drive
//                                    reports) up to 16 MiB
//   track-info-length 46             34, 38 or 46
//   short-capabilities-page yes      yes or no
//   command-channel no               no: a plain reader, known only through its block driver
//   write-continue yes               yes: writes track at once with the vendor WRITE CONTINUE
//                                    command (a recorder known by its vendor and product)
//   tray open                        open or closed
//
// The medium (one medium line, or audio-track lines) and where it lives:
//
//   medium blank dvd+rw              blank media: cd-r cd-rw dvd-r dvd-rw dvd+r dvd+rw
//                                    dvd+r-dl dvd-ram
//   medium formatted dvd+rw          a formatted DVD+RW or DVD-RW
//   medium cd-rom /path/image.iso    pressed discs from an image of 2048-byte blocks
//   medium dvd-rom /path/image.iso
//   medium cue /path/disc.cue        a CD from a cue sheet and its bin/wav files
//   audio-track /path/track.wav      one line per track: an audio CD from WAV files
//   state /path/drive.state          the medium lives in this state file: loaded from it when
//                                    it exists (instead of the medium line), saved back to it
//   next-medium blank cd-r           as often as wanted, in order: each time the drive's tray
//                                    opens over a disc, the next of these takes the disc's
//                                    place and the tray closes, as a person changing discs does
//   medium-held-until /path/f        the medium comes late: the drive starts empty, its tray
//                                    closed, and the medium goes in once this file exists
//                                    (looked for at each command), as a person putting a disc
//                                    in while the program runs
//   next-medium-held-until /path/f   the next media come late: after the tray opened over a
//                                    disc the drive stays empty until this file exists (looked
//                                    for at each command the drive receives), as a person who
//                                    takes a while to find the next disc
//
// Faults, each at most once per drive (read-error as often as wanted); they hold for the run
// of the program that reads the file:
//
//   write-error 1200 3/0C/00         a WRITE reaching block 1200 stores the blocks before it
//                                    and fails with this sense (key/ASC/ASCQ in hex; 3/0C/00
//                                    when left out); every time: the medium is damaged there
//   read-error 2000                  reading block 2000 fails with 3/11/00
//   not-ready 5                      NOT READY, BECOMING READY for the first 5 s (drive time)
//   not-ready-until /path/f          NOT READY, BECOMING READY until this file exists (looked
//                                    for at each command), as a drive slow to read its disc
//   capacity 20000                   the medium, while blank, holds this many blocks (at
//                                    most what its kind holds); so does each next medium
//   read-speed 900                   reads deliver this many blocks a second (drive time), as
//                                    a slow source drive does
//   writes-held-until 1000 /path/f   a WRITE reaching block 1000 waits until this file exists,
//                                    so that a person can act at that point of the burn
//
// The file is outside input: every line is checked and the first bad one is reported.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Sense.h"

namespace platform::emulator {

struct MediumSpec {
    enum class Kind { None, Blank, Pressed, CueSheet, Audio };
    Kind kind = Kind::None;
    BlankKind blank = BlankKind::CdR;
    bool formatted = false;
    PressedKind pressed = PressedKind::CdRom;
    std::string path;
    std::vector<std::string> audioTracks;
};

// The faults of a drive's description.
struct DescribedFaults {
    std::optional<uint32_t> writeErrorBlock;
    Sense writeErrorSense{sense::kMediumError, 0x0C, 0x00, {}, {}};
    std::vector<uint32_t> readErrorBlocks;
    uint32_t notReadySeconds = 0;
    std::string notReadyUntil;         // empty: none
    std::optional<uint32_t> capacity;  // blocks
    uint32_t readBlocksPerSecond = 0;  // 0: reads take no time
    std::optional<uint32_t> writesHeldAt;
    std::string writesHeldUntil;
};

struct DriveDescription {
    RecorderModel model;
    MediumSpec medium;
    bool trayOpen = false;
    std::string statePath;
    DescribedFaults faults;
    std::vector<MediumSpec> nextMedia;
    std::string nextMediaHeldUntil;
    std::string mediumHeldUntil;
};

// Parses a description; false with `error` ("line N: ...") on the first bad line.
bool ParseDescription(std::string_view text, std::vector<DriveDescription>* drives,
                      std::string* error);

struct DescribedDrive {
    RecorderModel model;
    std::shared_ptr<Medium> medium;
    bool trayOpen = false;
    std::string statePath;
    DescribedFaults faults;
    std::vector<std::shared_ptr<Medium>> nextMedia;
    std::string nextMediaHeldUntil;  // empty: each next medium comes at once
    std::string mediumHeldUntil;     // empty: the medium is in the drive from the start
};

// Reads and parses a description file and builds its media.
bool LoadDescriptionFile(const std::string& path, std::vector<DescribedDrive>* drives,
                         std::string* error);

// Arms a drive with the faults of its description (the capacity is the medium's, applied by
// LoadDescriptionFile).
void ApplyDescribedFaults(EmulatedRecorder& recorder, const DescribedFaults& faults);

// Builds the medium a spec names; null with `error` when its files cannot be used.
std::shared_ptr<Medium> BuildMedium(const MediumSpec& spec, std::string* error);

}  // namespace platform::emulator
