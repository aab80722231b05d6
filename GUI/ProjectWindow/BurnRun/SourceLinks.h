#pragma once
// The walks of the link check: which layout items no longer have their source file. Plain
// functions over the engine's trees and lists, run on the check's worker.

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

// Told every fiftieth file: the files examined so far and the file's title.
using LinkCheckProgress = std::function<void(uint32_t examined, const char* title)>;

// The files of the tree (folder sizes recomputed); 0 without a tree.
uint32_t countTreeFiles(FS_Tree* tree);

// Why an item of a layout cannot be burnt as it stands.
enum class SourceProblem {
    kNone,
    kMissing,     // nothing at its path
    kNotRegular,  // a pipe, socket or device node, or a link to one or to a folder
    kUnlistable,  // a folder that cannot be listed
};

// What stands at a data item's path now. A symbolic link whose target is gone is no problem
// (the generators leave it out).
SourceProblem sourceProblemOf(FS_Node* node);

// Appends the tree's items whose source is gone or is none a disc can hold, in pre-order:
// files that are missing or no regular file, folders that cannot be listed. Items imported
// from a previous session are skipped. With `progress` the walk counts files from `examined`
// and stops once `cancel` is set.
void findMissingInTree(FS_Tree* tree, std::vector<FS_Node*>& missing,
                       const std::atomic<bool>& cancel, const LinkCheckProgress* progress,
                       uint32_t examined = 0);

// Appends the list's tracks with no file at their path (a dangling link counts as missing).
void findMissingInList(FS_List* list, std::vector<FS_Node*>& missing);

}  // namespace gui
