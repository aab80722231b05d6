#pragma once
// Whether the user may read a source file: one they may not read is named where it is chosen
// and before a burn, never burnt as zeros. Root reads every file.

#include <string>

namespace engine::filetree {

// True when the file at `path` (links followed) is there and the user may not read it; a
// file that is gone is not this.
bool MayNotRead(const std::string& path);

}  // namespace engine::filetree
