#pragma once
// The kinds of media tests insert into an emulated recorder.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Emulator/Media/Medium.h"

namespace platform::emulator {

enum class BlankKind { CdR, CdRw, DvdMinusR, DvdMinusRw, DvdPlusR, DvdPlusRw, DvdPlusRDl, DvdRam };

// "cd-r", "cd-rw", "dvd-r", "dvd-rw", "dvd+r", "dvd+rw", "dvd+r-dl", "dvd-ram".
std::optional<BlankKind> BlankKindFromName(std::string_view name);

// A new disc as it comes from the box. `formatted` applies to DVD+RW and DVD-RW (restricted
// overwrite), which then hold one track over their whole capacity; DVD-RAM is always formatted.
std::shared_ptr<Medium> MakeBlankMedium(BlankKind kind, bool formatted = false);

// A blank medium made to hold `blocks` (a short disc, for tests of what does not fit); false
// when it is not blank or already holds fewer.
bool LimitBlankCapacity(Medium& m, uint32_t blocks);

// A rewritable medium after formatting: one track over the whole capacity, reading as zeros.
void MarkFormatted(Medium& m);

enum class PressedKind { CdRom, DvdRom };

// A pressed disc holding one Mode 1 data track whose blocks are the image file's 2048-byte
// blocks (a last partial block reads with zeros). Null with `error` set when unreadable.
std::shared_ptr<Medium> MakePressedMedium(const std::string& imagePath, PressedKind kind,
                                          std::string* error);

// A CD described by a cue sheet (FILE BINARY or WAVE; TRACK AUDIO, MODE1/2048, MODE1/2352,
// MODE2/2336, MODE2/2352; INDEX, PREGAP, POSTGAP; "REM SESSION nn" starts a session).
std::shared_ptr<Medium> MakeCueSheetMedium(const std::string& cuePath, std::string* error);

// A CD described by a cdrdao toc file (through toc2cue), with the CD-Text of its CD_TEXT
// blocks (language 0: titles, performers, songwriters, composers, arrangers).
std::shared_ptr<Medium> MakeTocMedium(const std::string& tocPath, std::string* error);

// An audio CD with one track per WAV file (16-bit stereo PCM at 44.1 kHz), tracks back to
// back after the 2-second pre-gap of track 1.
std::shared_ptr<Medium> MakeAudioMedium(const std::vector<std::string>& wavPaths,
                                        std::string* error);

}  // namespace platform::emulator
