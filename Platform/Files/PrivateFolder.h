#pragma once
// A folder of this user's own on a volume others may share: opened and removed without
// following symbolic links, refused when someone else owns it, and filled only with items
// created exclusively, so that nothing planted there is used or truncated.

#include <stop_token>
#include <string>

#include "Base/UniqueFd.h"

namespace platform::files {

// The folder at `path`, made with mode 0700 when missing. Not open (and a diagnostics line
// naming the cause) when the path is a symbolic link or another kind of item, when another
// user owns the folder, or when it cannot be made.
UniqueFd OpenPrivateFolder(const std::string& path);

enum class Created { kMade, kTaken, kFailed };

// A new folder (mode 0700) or a new empty file named `name` inside `folder`; kTaken when
// an item of that name exists already, which is left as it is.
Created MakeFolderIn(int folder, const std::string& name);
Created MakeEmptyFileIn(int folder, const std::string& name);

// Deletes the folder at `path` with everything in it when it is a folder of this user's;
// a symbolic link anywhere is removed as a link, never followed. Failures are ignored.
void RemovePrivateFolder(const std::string& path);
// The same for the folder `name` inside the opened folder `parent`, item by item as they are
// read (a folder of a million files is never listed whole), until `stop` is asked; what is
// left then stays. True when the folder is gone.
bool RemovePrivateFolderIn(int parent, const std::string& name, const std::stop_token& stop);

}  // namespace platform::files
