// The play list of an MP3 CD: the tree's file nodes in play order, shown in the play-list
// sheet (Mp3PlayListRows) and reordered there by dragging rows.

#include <memory>
#include <utility>

#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"

namespace gui {

void Mp3LayoutCtlr::installPlayList(platform::kit::OutlineView& view) {
    playList_.install(view);
}

void Mp3LayoutCtlr::AppendToPlayList(FS_Node* node) {
    if (IsFolderNode(node) == 0)
        AppendItem(listRef_, node);
}

void Mp3LayoutCtlr::InsertInPlayListAfter(FS_Node* node, FS_Node* after) {
    if (IsFolderNode(node) != 0 || IndexOfNodeInList(listRef_, node) >= 0)
        return;
    const int32_t at = after != nullptr ? IndexOfNodeInList(listRef_, after) : -1;
    const uint32_t row = after == nullptr ? 0 : static_cast<uint32_t>(at + 1);
    if ((after != nullptr && at < 0) || row >= SizeOfList(listRef_))
        AppendItem(listRef_, node);
    else
        InsertItemAt(listRef_, row, node);
}

void Mp3LayoutCtlr::setListData(FS_List* list) {
    if (list == nullptr || list == listRef_)
        return;
    // The entries read from a project are records of their own: each stands for the first
    // file of the tree with its source and title that no earlier entry took. The worker that
    // read the project bound them already.
    FS_List* bound = loaded_ != nullptr ? loaded_->takePlayList() : nullptr;
    loaded_.reset();
    if (bound == nullptr)
        bound = playListOfTree(treeData_, list);
    ClearList(listRef_, false);
    termList(std::exchange(listRef_, bound));
    // As many entries as the project's files.
    platform::kit::freeOffMainThread(std::unique_ptr<FS_List>(list));
    playList_.reload();
}

}  // namespace gui
