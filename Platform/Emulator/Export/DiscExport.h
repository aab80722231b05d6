#pragma once
// What a written medium holds, as files other tools read: disc.iso (the user data of block 0
// up to the end of the last data session), disc.bin with disc.cue (whole 2352-byte sectors)
// and disc.toc (cdrdao's description of the same bin file, with CD-Text).

#include <string>

#include "Platform/Emulator/Media/Medium.h"

namespace platform::emulator {

// Writes the files into `dir` (which must exist): disc.iso when the medium holds data, and
// for a CD disc.bin, disc.cue and disc.toc. False with `error` on the first failure.
bool ExportMedium(const Medium& m, const std::string& dir, std::string* error);

}  // namespace platform::emulator
