#pragma once
// Whether the user may read a source file or folder: one they may not read is named where it
// is chosen and before a burn, never burnt as zeros or as an empty folder. Root reads all.

#include <string>

namespace engine::filetree {

// True when the file at `path` (links followed) is there and the user may not read it; a
// file that is gone is not this.
bool MayNotRead(const std::string& path);

// True when the folder at `path` (links followed) is there and the user may not list it or
// may not enter it: nothing in it can be read, whatever it holds.
bool MayNotReadFolder(const std::string& path);

// True when the user may list the folder at `path` (links followed) but not enter it: its
// names show, nothing in it opens.
bool MayListButNotEnter(const std::string& path);

}  // namespace engine::filetree
