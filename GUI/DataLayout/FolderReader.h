#pragma once
// The data, picture and MP3 outlines add a dropped or chosen folder through the program's
// folder reader: entries in batches of at most ten, each node built from the facts read with
// the entry (a link by the link rule: its target, or the link itself when it is not
// followed), files passed through the extension filter,
// folders always, packages marked and read like any folder. What no disc can hold is left
// out and named.

#include <functional>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/FolderReader.h"
#include "Platform/Files/FileRef.h"

namespace gui::datalayout {

using LeftOutList = std::vector<engine::filetree::LeftOutItem>;

struct FolderReadRules : engine::filetree::FolderReadRules {
    // Receives each item left out: one whose title a sibling already holds in other letter
    // case (a folder twin is merged instead), and every item no disc can hold. May be null.
    LeftOutList* leftOut = nullptr;
};

// The log line of a folder that could not be read completely.
inline constexpr const char* kFolderReadErrorLine =
    "Error occured !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";

// Reads the folder `folder` designates into `parent`, recursively. 0, or the first error
// (an errno value); the nodes made before an error stay. A read of that folder offered by a
// running fill (GUI/LayoutFill) is taken instead of reading the disk again; a read here fills
// the room of the adding whose step runs when `rules` bring none. Either way `parent`'s folder
// totals count what it holds then (for AddCountedTreeNode).
int CCIterateFolder(const FSRef& folder, FS_Node* parent, const FolderReadRules& rules);

// The walk's rules for `rules`: what every outline's folder reading adds to them. Safe on any
// thread when `rules`' own functions are.
engine::filetree::FolderReadRules WalkRules(const FolderReadRules& rules);

// Gives back to the room of the adding whose step runs the places of `count` items it took and
// then let go (a folder read and dropped as holding nothing of the window's kind).
void giveBackPlaces(uint64_t count);

// Takes out of `folder` (its totals counted, as a read leaves them) every folder below it that
// holds no file at any depth (a link counts as a file) and deletes it. `name` is told the path of
// each one taken out in which `namedBelow` finds nothing named yet, deepest first, so that a folder
// is named only when nothing inside it was. A folder for which `awaited` answers true (a file of it
// is still being made, such as a conversion) counts as holding one. True when `folder` itself holds
// no file, which the caller then lets go. Each folder taken out, and `folder` when it holds no
// file, gives its place back to the room of the adding whose step runs.
bool DropFilelessFolders(FS_Node* folder,
                         const std::function<bool(const std::string& path)>& namedBelow,
                         const std::function<void(const std::string& path)>& name,
                         const std::function<bool(const std::string& path)>& awaited = {});

// `parent`'s child whose title equals `title` ignoring case; null when none.
FS_Node* childWithTitle(FS_Node* parent, const char* title);

}  // namespace gui::datalayout
