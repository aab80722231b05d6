// The video table's drags: files and folders from outside, moves of its own rows, and the
// drag out.
// Rows travel as the Kit's drag items; a move works on the table's selection, which the
// drag out made exactly the dragged rows.

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>

#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/VideoLayout/VCDLayoutCtlr.h"
#include "GUI/VideoLayout/VideoTrackRecords.h"

namespace gui {

using platform::kit::DraggingInfo;
using platform::kit::DropOperation;
using platform::kit::TableView;

bool VCDLayoutCtlr::FromThisTable(const DraggingInfo& info) const {
    return view_ != nullptr &&
           info.draggingSource({kVCDMovieLayoutTableViewPboardType}) == view_ &&
           info.draggingPasteboard().items(kVCDMovieLayoutTableViewPboardType).has_value();
}

bool VCDLayoutCtlr::tableViewWriteRowsToPasteboard(TableView& view, const QList<int>& rows,
                                                   platform::kit::Pasteboard& pasteboard) {
    QVariantList items;
    for (int row : rows) {
        FS_Node* node = row >= 0 ? NodeAtIndex(listData_, static_cast<uint32_t>(row)) : nullptr;
        if (node == nullptr)
            return false;
        items << QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(node)));
    }
    if (items.isEmpty())
        return false;
    pasteboard.setItems(kVCDMovieLayoutTableViewPboardType, items, &view);
    view.selectRowIndexes(rows);
    return true;
}

unsigned VCDLayoutCtlr::tableViewValidateDropProposedRowProposedDropOperation(
    TableView& view, const DraggingInfo& info, int row, DropOperation /*operation*/) {
    if (layoutIsBusy_)
        return platform::kit::kDragOperationNone;
    if (const std::optional<QStringList> names = info.draggingPasteboard().filenames()) {
        // A folder brings the movies it holds, as the Add panel takes it.
        for (const QString& name : *names) {
            if (!isFolder(name) && !VYRUtils::filterVideoTestFilter(name, filterExtension_))
                continue;
            view.setDropRowDropOperation(row, DropOperation::Above);
            return FromThisTable(info) ? platform::kit::kDragOperationMove
                                       : platform::kit::kDragOperationCopy;
        }
    }
    if (FromThisTable(info)) {
        view.setDropRowDropOperation(row < 0 ? view.numberOfRows() : row, DropOperation::Above);
        return platform::kit::kDragOperationMove;
    }
    // Rows of another video table among them: they stay where they are.
    return platform::kit::kDragOperationNone;
}

bool VCDLayoutCtlr::tableViewAcceptDropRowDropOperation(TableView& view, const DraggingInfo& info,
                                                        int row, DropOperation /*operation*/) {
    if (SizeOfList(listData_) >= kMostVideoTracks) {
        Post(PYQ_AudioTooManyTracksNotification);
        return false;
    }
    if (const std::optional<QStringList> names = info.draggingPasteboard().filenames()) {
        bool limitMet = false;
        DropFiles(*names, row, limitMet);
        if (limitMet)
            return false;
        view.reloadData();
        return true;
    }
    if (!FromThisTable(info))
        return false;
    MoveSelectedRowsTo(row < 0 ? view.numberOfRows() : row);
    return true;
}

void VCDLayoutCtlr::DropFiles(const QStringList& paths, int row, bool& limitMet) {
    leftOut_.clear();
    // Each item goes in after the one before it: the drop keeps its order.
    int next = row;
    for (const QString& path : paths) {
        if (SizeOfList(listData_) > kMostVideoTracks - 1) {
            PostLimit();
            limitMet = true;
            break;
        }
        if (isFolder(path)) {
            if (!AddFolder(path, next)) {
                limitMet = true;
                break;
            }
            continue;
        }
        if (takesChosenFile(path))
            AddMovie(path, QFileInfo(path).completeBaseName(), next);
    }
    reportLeftOut();
}

void VCDLayoutCtlr::MoveSelectedRowsTo(int row) {
    QList<int> rows = view_->selectedRowIndexes();
    std::sort(rows.begin(), rows.end());
    view_->deselectAll();
    const std::vector<FS_Node*> moved = moveListRows(listData_, rows, row);
    view_->reloadData();
    QList<int> movedRows;
    for (FS_Node* node : moved)
        movedRows << IndexOfNodeInList(listData_, node);
    view_->selectRowIndexes(movedRows);
    PostAdded();
    view_->reloadData();
}

}  // namespace gui
