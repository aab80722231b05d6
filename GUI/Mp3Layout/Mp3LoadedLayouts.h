#pragma once
// An MP3 CD project's layouts as the worker that read the project prepares them: every non-MP3
// file of the tree given its ".mp3" title and its estimate and queued (its output is named only
// when it is encoded), the folders' totals counted again, and the stored play list bound to the
// tree's files. A project of a million files takes seconds: the model only installs the result.

#include <QString>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/ProjectWindow/Core/LayoutsWorkedAhead.h"

namespace gui {

// The file nodes of `tree` in its walk order: every folder before its content, siblings in
// title order.
std::vector<FS_Node*> filesInWalkOrder(FS_Tree* tree);

// The encode map (node -> temporary output, empty until one is named) and queue of a layout.
struct Mp3EncodeEntries {
    std::map<FS_Node*, QString> outputs;
    std::vector<FS_Node*> queue;
};

// Queues every file of a tree read from a project whose source is not an MP3 file, in walk
// order, without outputs; a file without a source stays as it is. The folders' totals are
// counted again.
Mp3EncodeEntries queueLoadedFiles(FS_Tree* tree);

// A play list read from a project, bound to `tree`: each entry stands for the first file of
// the tree with its source and title that no earlier entry took; the rest are dropped. The new
// list shares the tree's nodes; `entries` stays the caller's.
FS_List* playListOfTree(FS_Tree* tree, FS_List* entries);

class Mp3LoadedLayouts final : public LayoutsWorkedAhead {
  public:
    // Queues the tree's files and binds `entries` (null: no play list was read); on the worker.
    Mp3LoadedLayouts(FS_Tree* tree, FS_List* entries);
    // The play list lets go of the tree's nodes.
    ~Mp3LoadedLayouts() override;
    Mp3LoadedLayouts(const Mp3LoadedLayouts&) = delete;
    Mp3LoadedLayouts& operator=(const Mp3LoadedLayouts&) = delete;

    // The document's step (LayoutsAheadStep).
    static std::unique_ptr<LayoutsWorkedAhead> workOut(FS_Tree* tree, FS_List* entries);

    const FS_Tree* tree() const { return tree_; }
    Mp3EncodeEntries takeEncodeEntries() { return std::exchange(entries_, {}); }
    // The bound play list, taken; null when none was read.
    FS_List* takePlayList();

  private:
    FS_Tree* tree_;
    Mp3EncodeEntries entries_;
    FS_List* playList_ = nullptr;
};

}  // namespace gui
