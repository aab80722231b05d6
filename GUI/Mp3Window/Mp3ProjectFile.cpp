// The MP3 CD window's fields of a project file: the tree, the play list and the destination.

#include <algorithm>
#include <vector>

#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Mp3Window/Mp3WinCtlr.h"
#include "GUI/Project/LayoutFileIO.h"
#include "GUI/ProjectWindow/Core/ProjectFileFields.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"

namespace gui {
namespace {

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
        if (auto source = model.encodeNodeDict().find(nodes[i]);
            source != model.encodeNodeDict().end()) {
            SetFullPathNameNode(copies[i], source->second.toUtf8().constData());
            setDataSize(copies[i], dataActualSizeNode(copies[i]) / 10);
        }
    }
    const uint32_t count = SizeOfList(model.listRef());
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* entry = NodeAtIndex(model.listRef(), static_cast<uint32_t>(i));
        const auto at = std::find(nodes.begin(), nodes.end(), entry);
        if (at != nodes.end() && static_cast<size_t>(at - nodes.begin()) < copies.size())
            AppendItem(list, copies[static_cast<size_t>(at - nodes.begin())]);
    }
    layoutFile.SetFSTreeMap(treeMapOf(copy));
    layoutFile.SetFSListMap(listMapOf(list));
    // The copy's tree owns the nodes the list names.
    ClearList(list, false);
    termList(list);
    termTree(copy);
}

}  // namespace

void Mp3WinCtlr::saveLayout(LayoutFileIO& layoutFile) {
    if (model_ != nullptr && model_->isSwapped()) {
        StoreSources(*model_, layoutFile);
    } else {
        layoutFile.SetFSTreeMap(treeMapOf(DLgetDataTreeRef()));
        layoutFile.SetFSListMap(listMapOf(DLgetDataListRef()));
    }
    storeDestination(*this, layoutFile);
}

void Mp3WinCtlr::loadLayout(LayoutFileIO& layoutFile) {
    if (FS_Tree* tree = treeOfProject(layoutFile.FSTreeMap(), kLayoutRecordItems.tree))
        DLloadNewDataTree(tree);
    // An entry past the tree's items finds no file to stand for.
    if (FS_List* list = listOfMap(layoutFile.FSListMap(), {}, {kLayoutRecordItems.list}))
        DLloadNewDataList(list);
    selectStoredDestination(*this, layoutFile);
    LayoutUpdateDrive(nullptr);
    updateItemsInfo({});
    DLrefreshData();
}

}  // namespace gui
