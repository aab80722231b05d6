// The play list of an MP3 CD: the tree's file nodes in play order, shown in the play-list
// sheet's table and reordered there by dragging rows.

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"

namespace gui {
namespace {

using platform::kit::DraggingInfo;
using platform::kit::DropOperation;
using platform::kit::TableView;

const QString kTrackColumn = QStringLiteral("Track");
const QString kTitleColumn = QStringLiteral("Title");
const QString kPathColumn = QStringLiteral("Path");

}  // namespace

void Mp3LayoutCtlr::installPlayList(TableView& table) {
    table_ = &table;
    if (table.tableColumns().empty()) {
        table.addTableColumn({kTrackColumn, GuiString(GuiKey("Track Column"))}, 50);
        table.addTableColumn({kTitleColumn, GuiString(GuiKey("Title Column"))}, 130);
        table.addTableColumn({kPathColumn, GuiString(GuiKey("Path Column"))}, 240);
    }
    table.registerForDraggedTypes({kPlayListPboardType});
    table.setDataSource(this);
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
    if (table_ != nullptr)
        table_->reloadData();
}

// ---- the table ----

int Mp3LayoutCtlr::numberOfRowsInTableView(TableView&) {
    return static_cast<int>(SizeOfList(listRef_));
}

QVariant Mp3LayoutCtlr::tableViewObjectValueForTableColumnRow(TableView&, const QString& column,
                                                              int row) {
    FS_Node* node = NodeAtIndex(listRef_, static_cast<uint32_t>(row));
    if (row < 0 || node == nullptr)
        return {};
    if (column == kTrackColumn)
        return QString::number(row + 1);
    if (column == kTitleColumn)
        return QFileInfo(QString::fromUtf8(GetTitleNode(node))).completeBaseName();
    if (column == kPathColumn)
        return platform::kit::pathText(GetFullPathNameNode(node));
    return {};
}

bool Mp3LayoutCtlr::tableViewWriteRowsToPasteboard(TableView& view, const QList<int>& rows,
                                                   platform::kit::Pasteboard& pasteboard) {
    std::vector<FS_Node*> nodes;
    QList<int> dragged;
    for (int row : rows) {
        FS_Node* node = NodeAtIndex(listRef_, static_cast<uint32_t>(row));
        if (row < 0 || node == nullptr)
            continue;
        nodes.push_back(node);
        dragged << row;
    }
    view.selectRowIndexes(dragged);
    pasteboard.setItems(kPlayListPboardType, datalayout::layoutDragItems(nodes), &view);
    return true;
}

unsigned Mp3LayoutCtlr::tableViewValidateDropProposedRowProposedDropOperation(
    TableView& view, const DraggingInfo& info, int row, DropOperation) {
    if (info.draggingSource({kPlayListPboardType}) != &view)
        return platform::kit::kDragOperationNone;
    if (row < 0)
        row = view.numberOfRows();
    view.setDropRowDropOperation(row, DropOperation::Above);
    return platform::kit::kDragOperationMove;
}

bool Mp3LayoutCtlr::tableViewAcceptDropRowDropOperation(TableView& view, const DraggingInfo&,
                                                        int row, DropOperation) {
    QList<int> selected = view.selectedRowIndexes();
    std::sort(selected.begin(), selected.end());
    struct Moving {
        FS_Node* node;
        bool above;
    };
    std::vector<Moving> moving;
    for (int index : selected) {
        if (FS_Node* node = NodeAtIndex(listRef_, static_cast<uint32_t>(index)))
            moving.push_back({node, index < row});
    }
    view.deselectAll();
    int dropIndex = std::clamp(row, 0, static_cast<int>(SizeOfList(listRef_)));
    for (const Moving& item : moving) {
        MoveItemTo(listRef_, item.node, static_cast<uint32_t>(dropIndex));
        if (!item.above)
            ++dropIndex;
    }
    QList<int> moved;
    for (const Moving& item : moving)
        moved << IndexOfNodeInList(listRef_, item.node);
    view.selectRowIndexes(moved);
    view.reloadData();
    return true;
}

}  // namespace gui
