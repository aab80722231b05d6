#pragma once
// A medium that outlives the process: its recording state in a text file and its written
// blocks in a sparse companion file (the state file's path with ".blocks" added). A state
// file is outside input: every line is checked.

#include <memory>
#include <string>
#include <string_view>

#include "Platform/Emulator/Media/Medium.h"

namespace platform::emulator {

std::string BlocksPathOf(const std::string& statePath);

// The state file's text for `m`.
std::string MediumStateText(const Medium& m);

// Parses a state file's text; its extents read from `store` (null only where nothing reads
// the blocks). Null with `error` ("line N: ...") at the first bad line.
std::shared_ptr<Medium> ParseMediumState(std::string_view text, std::shared_ptr<ImageFile> store,
                                         std::string* error);

// Loads a state file and opens its blocks file for writing.
std::shared_ptr<Medium> LoadMediumState(const std::string& path, std::string* error);

// Saves `m` atomically (a temporary file renamed over the state file). Blocks held anywhere
// else than the blocks file are copied there first, and `m` reads them from there after.
bool SaveMediumState(Medium& m, const std::string& path, std::string* error);

}  // namespace platform::emulator
