#pragma once
// Reads a folder on disk into a layout node, recursively: the one walk behind every window
// that adds folders and behind the test driver. Special files (pipes, sockets, device
// nodes), also through a link, are never read as data; links are taken by the link rule
// (LinkRule.h); a folder that cannot be listed is named. Whatever does not make it is named.
// The walk is bounded in items (by the room its adding has left under the item cap) and depth.
// It touches nothing but the node it is given and its own locals, so it runs on any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/LinkRule.h"
#include "Platform/Files/FileRef.h"

namespace engine::filetree {

// How far a symbolic link among the entries is followed; both by the link rule.
enum class LinkHandling {
    // To its target wherever it lies (the windows).
    kFollow,
    // A folder only when it stays inside the source folder (the test driver).
    kFollowInside,
};

// One entry that did not make it into the layout.
struct LeftOutItem {
    std::string path;
    std::string why;   // "not a regular file or folder", an errno text, ...
    std::string what;  // "left out", "the folder's content is left out", ...
    bool caseTwin = false;  // a sibling holds its title in other letter case
    bool pastCap = false;   // the first item the adding's room had no place for
};

struct FolderReadRules {
    LinkHandling links = LinkHandling::kFollow;
    // Whether a file named `name` is taken; folders are not asked. Null takes every file.
    std::function<bool(const std::string& name)> passesFilter;
    // Not empty: a file the filter refuses is left out named, with these words as its why.
    std::string filterRefusal;
    // Not empty: a file the user may not read, or a folder they may not list or enter, is left
    // out named, with these words as its why; such a folder makes no node.
    std::string unreadableRefusal;
    // For a folder the user may list but not enter, when not empty: its why instead.
    std::string unenterableRefusal;
    // Whether the folder at `path` is a package. Null: none is.
    std::function<bool(const std::string& path)> isPackage;
    // A special file, or a link the rule does not follow, enters as one item standing for
    // itself, its data never read, for the checks before a burn to name; otherwise it is
    // left out.
    bool specialFilesAsItems = false;
    // Disc spanning is on: every node made is marked temporary.
    bool markTemporary = false;
    // A picture disc: a package whose name the filter refuses is left out with its contents,
    // and no node is marked as a package or a link.
    bool leavesOutPackages = false;
    // An item that must not be read (the image being written); found, it is passed over.
    std::optional<FileId> skip;
    // Folders below this depth are left out, named.
    size_t maxDepth = 1024;
    // The places the read may fill, shared with the rest of its adding: the node it reads into
    // has taken its own already when it is new. Null: a room of addItemCap() of its own. The
    // first item refused is left out named, kPastItemCap its why, and the read only counts
    // the rest in the room from there.
    std::shared_ptr<ItemRoom> room;
    // Decides each file entry that passed the filter before its node is made: the title the
    // node takes, or nothing to leave the entry out. Null: the entry's own name.
    std::function<std::optional<std::string>(const std::string& path, const std::string& name,
                                             FS_Node* parent)>
        fileTitle;
    // Asked of each file entry `fileTitle` took: the words of why what it holds keeps it out
    // (it is left out, named with them), or nothing to take it. Null takes every file.
    std::function<std::optional<std::string>(const std::string& path)> refusesContent;
    // Told each file node made below its parent; it may take the node out and delete it.
    // False ends the whole read at once with ENOSPC.
    std::function<bool(FS_Node* node)> fileAdded;
    // Told each folder node made below its parent, before its content is read.
    std::function<void(FS_Node* node)> folderAdded;
    // Set by another thread to end the read after the current batch; the nodes made stay.
    const std::atomic<bool>* stop = nullptr;
    // Told the size of each batch of at most ten entries before it is taken (tests, and the
    // count a fill's progress shows).
    std::function<void(size_t entries)> onBatch;
    // Told each item left out, as it is left out.
    std::function<void(const LeftOutItem& item)> onLeftOut;
};

struct FolderReadResult {
    int error = 0;         // the first error (an errno value); the nodes made before it stay
    size_t leftOut = 0;    // items left out, case twins included
    bool skipFound = false;  // the item of `skip` was among the entries
};

// Reads the folder at `path` into `parent`. With a tree, nodes go in through it so that its
// folder totals follow; without, straight below `parent`.
FolderReadResult ReadFolderInto(const std::string& path, FS_Tree* tree, FS_Node* parent,
                                const FolderReadRules& rules);

// Counts in `rules.room` (refused places: the room is full) the items below the folder at
// `path` that a read would have met past the cap, for a folder that itself found no place.
void CountItemsBelow(const std::string& path, const FolderReadRules& rules);

// The paths of the files below the folder at `path`, as a track list takes a folder: in the
// order read (name order, each folder where its name falls), links followed inside the
// folder. `rules.fileAdded` and `rules.links` are the walk's own.
std::vector<std::string> FilesInFolder(const std::string& path, FolderReadRules rules);

}  // namespace engine::filetree
