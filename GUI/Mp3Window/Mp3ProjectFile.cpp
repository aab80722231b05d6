// The MP3 CD window's fields of a project file: the tree, the play list and the destination.

#include <cstddef>
#include <optional>
#include <unordered_map>
#include <vector>

#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"

namespace gui {
namespace {

std::size_t comparisonsOfSave = 0;

// Where each file stands in walk order, found without searching the tree: a long play list
// must not cost a pass over the files per entry.
class WalkPositions {
  public:
    explicit WalkPositions(const std::vector<FS_Node*>& files) {
        positions_.reserve(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            positions_.emplace(files[i], i);
    }
    std::optional<std::size_t> of(FS_Node* node) const {
        comparisonsOfSave += positions_.bucket_size(positions_.bucket(node));
        const auto it = positions_.find(node);
        return it != positions_.end() ? std::optional(it->second) : std::nullopt;
    }

  private:
    std::unordered_map<FS_Node*, std::size_t> positions_;
};

// The tree and play list as the user made them while the layout stands on its temporary
// outputs: a copy is put back on the sources, the layout itself (which a burn may be reading)
// is left untouched.
void StoreSources(Mp3LayoutCtlr& model, LayoutFileIO& layoutFile) {
    FS_Tree* copy = treeOfMap(treeMapOf(model.treeData()));
    if (copy == nullptr)
        return;
    const std::vector<FS_Node*> nodes = filesInWalkOrder(model.treeData());
    const std::vector<FS_Node*> copies = filesInWalkOrder(copy);
    FS_List* list = initList();
    for (size_t i = 0; i < nodes.size() && i < copies.size(); ++i) {
        // A conversion's copy already names the user's file (FS_Node::SavedPath).
        if (OriginPathNode(nodes[i]) != nullptr)
            continue;
        if (auto source = model.encodeNodeDict().find(nodes[i]);
            source != model.encodeNodeDict().end()) {
            SetFullPathNameNode(copies[i], platform::kit::nativePath(source->second).constData());
            setDataSize(copies[i], dataActualSizeNode(copies[i]) / 10);
        }
    }
    const WalkPositions positions(nodes);
    const uint32_t count = SizeOfList(model.listRef());
    for (uint32_t i = 0; i < count; ++i) {
        const auto at = positions.of(NodeAtIndex(model.listRef(), i));
        if (at && *at < copies.size())
            AppendItem(list, copies[*at]);
    }
    layoutFile.SetFSTreeMap(treeMapOf(copy));
    layoutFile.SetFSListMap(listMapOf(list));
    // The copy's tree owns the nodes the list names.
    ClearList(list, false);
    termList(list);
    termTree(copy);
}

}  // namespace

std::size_t& Mp3WinCtlr::comparisonsOfSaveForTesting() {
    return comparisonsOfSave;
}

void Mp3WinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    // The swap back to the sources waits for the save (afterSaving): the worker reads the
    // layout as it stands now.
    if (model_ != nullptr && model_->isSwapped()) {
        storeWhenWritten(layoutFile,
                         [model = model_.get()](LayoutFileIO& into) { StoreSources(*model, into); });
    } else {
        storeTreeMap(layoutFile, DLgetDataTreeRef());
        storeListMap(layoutFile, DLgetDataListRef());
    }
    storeDestination(*this, layoutFile);
}

unsigned Mp3WinCtlr::projectKeys() const {
    return LayoutFileIO::kDestinationKeys | LayoutFileIO::kIsoDestinationKey |
           LayoutFileIO::kTreeKey | LayoutFileIO::kListKey;
}

void Mp3WinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    const auto [tree, list] = treeAndListOfProject(layoutFile, kLayoutRecordItems);
    if (tree != nullptr)
        DLloadNewDataTree(tree);
    // An entry past the tree's items, or naming none of its files, finds no file to stand
    // for: it is told, and a save would not write it back.
    if (list != nullptr) {
        const uint32_t stored = SizeOfList(list);
        DLloadNewDataList(list);
        FS_List* bound = DLgetDataListRef();
        if (bound != nullptr && SizeOfList(bound) < stored)
            NoteProjectOpenedShort(GuiKey("Project Damaged Title"),
                                   platform::kit::format(
                                       GuiString(GuiKey("Play List Entries Left Out")),
                                       qlonglong{stored - SizeOfList(bound)}));
    }
    selectStoredDestination(*this, layoutFile);
    LayoutUpdateDrive(nullptr);
    updateItemsInfo({});
    DLrefreshData();
}

}  // namespace gui
