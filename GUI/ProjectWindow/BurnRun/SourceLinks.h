#pragma once
// The walks of the link check: which layout items no longer have their source file. Plain
// functions over the engine's trees and lists, run on the check's worker.

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/DPMs/FS_SourceProblem.h"
#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

// The result's words for the source files a burn found other than laid out: each file with
// what changed; `otherwise` when the engine named none.
QString sourceProblemsText(const std::vector<FS_SourceProblem>& problems, const QString& otherwise);
// The result's title for them: that files changed when every one grew or shrank, that
// files changed or could not be read when some did each; `otherwise` when none changed.
QString sourceProblemsTitle(const std::vector<FS_SourceProblem>& problems, const QString& otherwise);

// Told every fiftieth file: the files examined so far and the file's title.
using LinkCheckProgress = std::function<void(uint32_t examined, const char* title)>;

// The files of the tree, read without writing to it; 0 without a tree.
uint32_t countTreeFiles(FS_Tree* tree);

// Why an item of a layout cannot be burnt as it stands.
enum class SourceProblem {
    kNone,
    kMissing,       // nothing at its path
    kNotRegular,    // a pipe, socket or device node, or a link to one
    kUnlistable,    // a folder that cannot be listed
    kLinkLoop,      // a link that leads back to itself or to a folder that encloses it
    kLinkChain,     // a chain of links longer than the system follows
    kDanglingLink,  // a link whose target is gone
    kLinkChanged,   // a link kept as itself that now leads to a file or folder
    kChanged,       // a file whose size is no longer the one the layout planned
    kNoReadPermission,  // a file the user may not read: it would be burnt as zeros
};

// What stands at a data item's path now.
SourceProblem sourceProblemOf(FS_Node* node);
// Why the missing-files sheet lists an item that is there; empty for a missing one.
QString sourceProblemText(FS_Node* node);

// Appends the tree's items whose source is gone or is none a disc can hold, in pre-order:
// files that are missing, no regular file, a broken link, not readable by the user or changed
// since they were added, folders that cannot be listed. Items imported
// from a previous session are skipped. With `progress` the walk counts files from `examined`
// and stops once `cancel` is set. Without `sizesPlanned` a changed size is no problem.
void findMissingInTree(FS_Tree* tree, std::vector<FS_Node*>& missing,
                       const std::atomic<bool>& cancel, const LinkCheckProgress* progress,
                       uint32_t examined = 0, bool sizesPlanned = true);

// Appends the list's tracks with no regular file at their path (a dangling link counts as
// missing, a pipe or a device, or a link to one, as none a disc can take) or whose file the
// user may not read.
void findMissingInList(FS_List* list, std::vector<FS_Node*>& missing);

}  // namespace gui
