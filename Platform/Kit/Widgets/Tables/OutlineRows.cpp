// The outline's visible rows, counted by the view from the expanded items: no row is walked.

#include "Platform/Kit/Widgets/Tables/OutlineView.h"

#include <algorithm>

namespace platform::kit {

int OutlineView::numberOfRows() const {
    return visibleRowCount();
}

// A row before the first reads as the first.
OutlineItem OutlineView::itemAtRow(int row) const {
    return model_->itemOf(indexAtVisibleRow(std::max(row, 0)));
}

int OutlineView::rowForItem(OutlineItem item) const {
    // An item the adapter has not met yet is looked for among the shown rows first.
    const QModelIndex index = item == kRootItem ? QModelIndex() : indexForItem(item);
    return index.isValid() ? visibleRowOf(index) : -1;
}

int OutlineView::rowForChildOfItem(OutlineItem parent, int index) const {
    const QModelIndex above = parent == kRootItem ? QModelIndex() : indexForItem(parent);
    if (parent != kRootItem && !above.isValid())
        return -1;
    const QModelIndex child = model_->index(index, 0, above);
    return child.isValid() ? visibleRowOf(child) : -1;
}

}  // namespace platform::kit
