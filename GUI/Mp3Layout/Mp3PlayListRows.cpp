/*
 * Shows the model's play list in an outline view as one flat level of rows and turns dragged rows
 * into moves within that list. An item stands for a row number, not a node, so each callback goes
 * from item to row to node against the list as it is at that moment. A drag passes through three
 * steps: writing the pasteboard fixes the selection, validation turns the target into a gap
 * between rows, and acceptance moves the selected nodes. Until a view is installed, reloading does
 * nothing.
 */
#include "GUI/Mp3Layout/Mp3PlayListRows.h"

#include <QFileInfo>

#include <algorithm>

#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {
namespace {

using platform::kit::DraggingInfo;
using platform::kit::kRootItem;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;
using platform::kit::SelectionGuard;

const QString kTrackColumn = QStringLiteral("Track");
const QString kTitleColumn = QStringLiteral("Title");
const QString kPathColumn = QStringLiteral("Path");

// The row a drop on `item` at `index` goes above: a drop on a row goes above it, one on the
// whole list after the last row.
int DropRow(OutlineItem item, int index, int count) {
    if (item != kRootItem)
        return Mp3PlayListRows::rowOfItem(item);
    // With 5 rows, index -1 or 7 gives 5, the end of the list, and index 2 stays 2.
    return index < 0 ? count : std::min(index, count);
}

}  // namespace

Mp3PlayListRows::~Mp3PlayListRows() {
    // A view that has since been given another data source keeps it.
    if (view_ != nullptr && view_->dataSource() == this)
        view_->setDataSource(nullptr);
}

void Mp3PlayListRows::install(OutlineView& view) {
    view_ = &view;
    // Installing again on a view that has its columns must not add them twice.
    if (view.tableColumns().empty()) {
        // The track's number follows the row's indentation.
        view.addTableColumn({kTrackColumn, GuiString(GuiKey("Track Column"))},
                            50 + view.indentation());
        view.addTableColumn({kTitleColumn, GuiString(GuiKey("Title Column"))}, 130);
        view.addTableColumn({kPathColumn, GuiString(GuiKey("Path Column"))}, 240);
    }
    view.registerForDraggedTypes({kPboardType});
    view.setDataSource(this);
}

FS_List* Mp3PlayListRows::List() const {
    // Asked of the model each time: a new play list replaces the old one, which is then freed, so
    // a stored pointer would dangle.
    return model_.listRef();
}

int Mp3PlayListRows::Count() const {
    return static_cast<int>(SizeOfList(List()));
}

FS_Node* Mp3PlayListRows::NodeAt(int row) const {
    // The sign is tested before the cast, which would turn -1 into 4294967295.
    return row >= 0 ? NodeAtIndex(List(), static_cast<uint32_t>(row)) : nullptr;
}

void Mp3PlayListRows::reload() {
    if (view_ == nullptr)
        return;
    KeepChosenRowsInside();
    view_->reloadData();
}

void Mp3PlayListRows::KeepChosenRowsInside() {
    const int count = Count();
    // With 4 rows left, chosen rows 2-4 shrink to 2-3 and rows 6-8 drop out; an empty list leaves
    // nothing chosen.
    QItemSelection kept;
    bool past = false;
    for (const QItemSelectionRange& range : view_->selectionModel()->selection()) {
        if (range.bottom() < count) {
            kept.append(range);
            continue;
        }
        past = true;
        if (range.top() < count)
            kept.select(range.model()->index(range.top(), 0), range.model()->index(count - 1, 0));
    }
    // A selection that already fits is not set again.
    if (past)
        view_->selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
}

int Mp3PlayListRows::outlineViewNumberOfChildrenOfItem(OutlineView&, OutlineItem item) {
    return item == kRootItem ? Count() : 0;
}

OutlineItem Mp3PlayListRows::outlineViewChildOfItem(OutlineView&, int index, OutlineItem item) {
    ++rowsAsked_;
    return item == kRootItem && index >= 0 && index < Count() ? itemOfRow(index) : kRootItem;
}

QVariant Mp3PlayListRows::outlineViewObjectValueForTableColumnByItem(OutlineView&,
                                                                     const QString& column,
                                                                     OutlineItem item) {
    const int row = rowOfItem(item);
    FS_Node* node = NodeAt(row);
    if (node == nullptr)
        return {};
    if (column == kTrackColumn)
        return QString::number(row + 1);
    // Only the last suffix is cut: "a.b.mp3" shows as "a.b".
    if (column == kTitleColumn)
        return QFileInfo(QString::fromUtf8(GetTitleNode(node))).completeBaseName();
    if (column == kPathColumn)
        return platform::kit::pathText(GetFullPathNameNode(node));
    return {};
}

bool Mp3PlayListRows::outlineViewWriteItemsToPasteboard(OutlineView& view,
                                                        const std::vector<OutlineItem>& items,
                                                        platform::kit::Pasteboard& pasteboard) {
    std::vector<FS_Node*> nodes;
    QList<int> dragged;
    for (OutlineItem item : items) {
        const int row = rowOfItem(item);
        if (FS_Node* node = NodeAt(row)) {
            nodes.push_back(node);
            dragged.push_back(row);
        }
    }
    // The drop moves whatever the view has selected and does not read the pasteboard, so the
    // selection must be exactly the dragged rows.
    view.selectionModel()->select(SelectionGuard::rowsSelection(*view.adapter(), dragged),
                                  QItemSelectionModel::ClearAndSelect);
    pasteboard.setItems(kPboardType, datalayout::layoutDragItems(nodes), &view);
    return true;
}

unsigned Mp3PlayListRows::outlineViewValidateDropProposedItemProposedChildIndex(
    OutlineView& view, const DraggingInfo& info, OutlineItem item, int index) {
    // The view is the source its own drags were written with; a drag from elsewhere is refused, so
    // a drop can reorder the list but not add to it.
    if (info.draggingSource({kPboardType}) != &view)
        return platform::kit::kDragOperationNone;
    view.setDropItemDropChildIndex(kRootItem, DropRow(item, index, Count()));
    return platform::kit::kDragOperationMove;
}

bool Mp3PlayListRows::outlineViewAcceptDropItemChildIndex(OutlineView& view, const DraggingInfo&,
                                                          OutlineItem item, int index) {
    const int row = DropRow(item, index, Count());
    struct Moving {
        FS_Node* node;
        bool above;
    };
    // Nodes and their side of the drop are noted before the first move, since every move can
    // change which node a row stands for.
    std::vector<Moving> moving;
    for (OutlineItem chosen : view.selectedItems()) {
        if (FS_Node* node = NodeAt(rowOfItem(chosen)))
            moving.push_back({node, rowOfItem(chosen) < row});
    }
    view.deselectAll();
    int dropIndex = row;
    for (const Moving& entry : moving) {
        MoveItemTo(List(), entry.node, static_cast<uint32_t>(dropIndex));
        // A node from above the gap leaves a hole that shifts the gap up, so the index already
        // points past it; one from below pushes the gap down. In A B C D E, dropping A and D at
        // row 2 gives B A C D E, then B A D C E.
        if (!entry.above)
            ++dropIndex;
    }
    reload();
    // Rows are looked up once all moves are done, as a later move can shift a node placed earlier.
    QList<int> moved;
    for (const Moving& entry : moving)
        moved << IndexOfNodeInList(List(), entry.node);
    view.selectionModel()->select(SelectionGuard::rowsSelection(*view.adapter(), moved),
                                  QItemSelectionModel::Select);
    return true;
}

}  // namespace gui
