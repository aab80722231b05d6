// The outline's visible rows, counted from the data source's child counts and the expanded
// items: walking the view row by row makes it lay out every row first, seconds for an open
// folder of a million items.

#include "Platform/Kit/Widgets/Tables/OutlineView.h"

#include <algorithm>

namespace platform::kit {

OutlineView::ShownExpanded OutlineView::CollectShownExpanded() const {
    ShownExpanded byParent;
    for (OutlineItem item : expanded_) {
        const std::optional<OutlinePlace> place = model_->placeOf(item);
        if (!place || !isExpanded(model_->indexOfKnown(item)) ||
            ChildAt(place->parent, place->row) != item)
            continue;
        byParent[place->parent].push_back({place->row, item});
    }
    for (auto& children : byParent)
        std::sort(children.begin(), children.end());
    return byParent;
}

OutlineItem OutlineView::ChildAt(OutlineItem parent, int row) const {
    if (parent != kRootItem && !model_->indexOfKnown(parent).isValid())
        return kRootItem;
    return model_->itemOf(model_->index(row, 0, model_->indexOfKnown(parent)));
}

// The rows shown under an expanded item (or the root), its own row left out.
int OutlineView::RowsBelow(OutlineItem item, const ShownExpanded& shown) const {
    int rows = model_->rowCount(model_->indexOfKnown(item));
    for (const auto& child : shown.value(item))
        rows += RowsBelow(child.second, shown);
    return rows;
}

// -1 when the item is not shown: its parent collapsed, or not where the adapter saw it.
int OutlineView::RowOf(OutlineItem item, const ShownExpanded& shown) const {
    const std::optional<OutlinePlace> place = model_->placeOf(item);
    if (!place || ChildAt(place->parent, place->row) != item)
        return -1;
    int parentRow = -1;
    if (place->parent != kRootItem) {
        const std::optional<OutlinePlace> parentPlace = model_->placeOf(place->parent);
        const auto siblings = shown.value(parentPlace ? parentPlace->parent : kRootItem);
        const bool parentShown =
            parentPlace && std::find(siblings.begin(), siblings.end(),
                                     std::pair{parentPlace->row, place->parent}) != siblings.end();
        parentRow = parentShown ? RowOf(place->parent, shown) : -1;
        if (parentRow < 0)
            return -1;
    }
    int row = parentRow + 1 + place->row;
    for (const auto& [childRow, child] : shown.value(place->parent)) {
        if (childRow >= place->row)
            break;
        row += RowsBelow(child, shown);
    }
    return row;
}

int OutlineView::numberOfRows() const {
    return RowsBelow(kRootItem, CollectShownExpanded());
}

// A row before the first reads as the first.
OutlineItem OutlineView::itemAtRow(int row) const {
    const ShownExpanded shown = CollectShownExpanded();
    OutlineItem parent = kRootItem;
    int offset = std::max(row, 0);
    for (;;) {
        int passed = 0;  // the rows shown under the expanded children before `offset`
        OutlineItem into = kRootItem;
        for (const auto& [childRow, child] : shown.value(parent)) {
            const int at = childRow + passed;
            if (offset < at)
                break;
            if (offset == at)
                return child;
            const int below = RowsBelow(child, shown);
            if (offset <= at + below) {
                into = child;
                offset -= at + 1;
                break;
            }
            passed += below;
        }
        if (into == kRootItem)
            return ChildAt(parent, offset - passed);
        parent = into;
    }
}

int OutlineView::rowForItem(OutlineItem item) const {
    // An item the adapter has not met yet is looked for among the shown rows first.
    if (item == kRootItem || !indexForItem(item).isValid())
        return -1;
    return RowOf(item, CollectShownExpanded());
}

}  // namespace platform::kit
