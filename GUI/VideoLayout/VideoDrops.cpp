// The video table's drags: files and folders from outside, moves of its own rows, and the
// drag out. Files and folders go in on later turns, once a fill's worker has walked the
// folders and scanned the movies.
// Rows travel as the Kit's drag items; a move works on the table's selection, which the
// drag out made exactly the dragged rows.

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "GUI/LayoutFill/LayoutFiller.h"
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
    if (layoutIsBusy_ || IsFilling())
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
    if (IsFilling())
        return false;
    if (SizeOfList(listData_) >= kMostVideoTracks) {
        Post(PYQ_AudioTooManyTracksNotification);
        return false;
    }
    if (const std::optional<QStringList> names = info.draggingPasteboard().filenames()) {
        // Taken: the movies go in once the fill's worker has read them.
        DropFiles(*names, row);
        return true;
    }
    if (!FromThisTable(info))
        return false;
    MoveSelectedRowsTo(row < 0 ? view.numberOfRows() : row);
    return true;
}

bool VCDLayoutCtlr::IsFilling() const {
    return view_ != nullptr && layoutfill::LayoutFiller::isFilling(view_->window());
}

void VCDLayoutCtlr::DropFiles(const QStringList& paths, int row) {
    leftOut_.clear();
    // Each item goes in after the one before it: the drop keeps its order.
    auto next = std::make_shared<int>(row);
    auto limitMet = std::make_shared<bool>(false);
    layoutfill::LayoutFiller::Adding adding;
    adding.readsAhead = [](const QString&) { return false; };
    adding.addPath = [this, next, limitMet](const QString& path) {
        return DropPath(path, *next, *limitMet);
    };
    // Told once the fill's sheet is gone, so that the alerts show at once.
    adding.finish = [this, limitMet] {
        if (*limitMet)
            PostLimit();
        reportLeftOut();
        if (!*limitMet && view_ != nullptr)
            view_->reloadData();
    };
    adding.also = chosenFilesAhead(paths);
    fill_ = layoutfill::LayoutFiller::Add(
        paths, std::move(adding),
        layoutfill::FillSheet::of(view_ != nullptr ? view_->window() : nullptr), nullptr);
}

bool VCDLayoutCtlr::DropPath(const QString& path, int& row, bool& limitMet) {
    // The window may take the list for a burn's checks meanwhile.
    if (layoutIsBusy_) {
        reportLeftOut();
        return false;
    }
    // The paths past the limit are passed over.
    if (limitMet || SizeOfList(listData_) > kMostVideoTracks - 1) {
        limitMet = true;
        return true;
    }
    if (isFolder(path))
        limitMet = !AddFolder(path, row);
    else if (takesChosenFile(path))
        AddMovie(path, QFileInfo(path).completeBaseName(), row);
    return true;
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
