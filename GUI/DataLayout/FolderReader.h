#pragma once
// Reads a folder's contents into a layout node, as the data, picture and MP3 outlines add a
// dropped or chosen folder: entries in batches of at most ten, each node built from the facts
// read with the entry (a link itself, never its target), files passed through the extension
// filter, folders always, packages marked and read like any folder.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Platform/Files/FileRef.h"

namespace gui::datalayout {

struct FolderReadRules {
    // Whether a file named `name` is taken; folders are not asked. Null takes every file.
    std::function<bool(const std::string& name)> passesFilter;
    // Disc spanning is on: every node made is marked temporary.
    bool markTemporary = false;
    // A picture disc: a package whose name the filter refuses is left out with its contents,
    // and no node is marked as a package or a link.
    bool leavesOutPackages = false;
    // Receives the path of each item left out because a sibling already holds its title in
    // other letter case (a folder twin is merged instead). May be null.
    std::vector<std::string>* leftOut = nullptr;
    // Decides each file entry that passed the filter before its node is made: the title the
    // node takes, or nothing to leave the entry out. Null: the entry's own name.
    std::function<std::optional<std::string>(const std::string& path, const std::string& name,
                                             FS_Node* parent)>
        fileTitle;
    // Told each file node made below its parent; it may take the node out and delete it.
    // False ends the whole read at once with ENOSPC.
    std::function<bool(FS_Node* node)> fileAdded;
    // Told the size of each batch before it is taken (tests).
    std::function<void(size_t entries)> onBatch;
};

// The log line of a folder that could not be read completely.
inline constexpr const char* kFolderReadErrorLine =
    "Error occured !!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";

// Reads the folder `folder` designates into `parent`, recursively. 0, or the first error
// (an errno value); the nodes made before an error stay.
int CCIterateFolder(const FSRef& folder, FS_Node* parent, const FolderReadRules& rules);

// The reference of `path` without following a final symbolic link; false when there is no
// such item.
bool makeFSRefNoFollow(const std::string& path, FSRef* ref);

// `parent`'s child whose title equals `title` ignoring case; null when none.
FS_Node* childWithTitle(FS_Node* parent, const char* title);

}  // namespace gui::datalayout
