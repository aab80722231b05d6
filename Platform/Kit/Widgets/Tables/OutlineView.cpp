/*
 * Shows a data source's items as a tree and keeps the open items and the selection across reloads.
 * The view works in item handles, the model in indexes: making an index asks the data source for
 * the child and notes it in places_, from which parents and known items are then answered. A
 * reload notes the open items and selected runs while the old record stands, resets the model,
 * opens the items again and only then looks for the selection. For a drop, the target is stored
 * while validating and handed over on acceptance.
 */
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

#include <QHeaderView>

#include <algorithm>
#include <limits>

namespace platform::kit {

OutlineView::OutlineView(QWidget* parent) : ColumnView(parent) {
    Install(
        std::make_unique<OutlineModel>(*this), kOutlineViewSelectionDidChangeNotification,
        [this](const QModelIndex& parent, int row, int last) {
            // The answer is the first row refused, or last + 1 when the whole stretch may be
            // selected: for rows 3 to 6 with 5 refused, it is 5.
            if (delegate_ == nullptr || dataSource_ == nullptr)
                return last + 1;
            const OutlineItem above = model_->itemOf(parent);
            while (row <= last &&
                   delegate_->outlineViewShouldSelectItem(*this, ChildOf(above, row)))
                ++row;
            return row;
        },
        [this](const QModelIndex& index) { return model_->itemOf(index); });
    header()->setStretchLastSection(true);
    setExpansionHandlers(
        [this](const QModelIndex& index) {
            // The item is entered before the delegate is asked, because a refusal closes it and
            // the collapse handler takes it out; entered afterwards, it would stay.
            const OutlineItem item = model_->itemOf(index);
            expanded_.insert(item);
            model_->remember(index);
            if (delegate_ != nullptr && !delegate_->outlineViewShouldExpandItem(*this, item))
                collapse(index);
        },
        [this](const QModelIndex& index) { expanded_.remove(model_->itemOf(index)); });
}

// An open editor is closed while the model can still reach this view's data source.
OutlineView::~OutlineView() {
    setModel(nullptr);
}

void OutlineView::setDataSource(OutlineDataSource* dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

// A reload starts from the expanded items alone, never from every row: a folder of a million
// items is not asked for each of them.
OutlineView::ExpandedByParent OutlineView::TakeExpanded() {
    ExpandedByParent byParent;
    // The exchange empties expanded_, so that opening the items again fills it afresh and vanished
    // ones drop out. An item with no known place is left out.
    for (OutlineItem item : std::exchange(expanded_, {})) {
        if (const std::optional<OutlinePlace> place = model_->placeOf(item))
            byParent[place->parent].push_back({item, place->row});
    }
    return byParent;
}

// Each item is looked for at its old row; only when items moved are the parent's rows read,
// once. Expanding puts the item back into expanded_.
void OutlineView::Reexpand(const QModelIndex& parent, const ExpandedByParent& expanded) {
    // Nested items are reached only through their old parent, so one whose parent is gone or was
    // closed is not opened again, nor is one that went to another parent.
    const auto children = expanded.constFind(model_->itemOf(parent));
    if (children == expanded.cend())
        return;
    const int rows = model_->rowCount(parent);
    std::vector<QModelIndex> found;
    for (const auto& [item, row] : *children) {
        const QModelIndex at = row < rows ? model_->index(row, 0, parent) : QModelIndex();
        if (model_->itemOf(at) == item)
            found.push_back(at);
    }
    // With three items wanted and one not at its old row, two were found: the list is emptied and
    // all three are looked for in one pass, which stops at the third.
    if (found.size() != children->size()) {
        QSet<OutlineItem> wanted;
        for (const auto& child : *children)
            wanted.insert(child.first);
        found.clear();
        for (int row = 0; row < rows && found.size() < static_cast<size_t>(wanted.size()); ++row) {
            const QModelIndex child = model_->index(row, 0, parent);
            if (wanted.contains(model_->itemOf(child)))
                found.push_back(child);
        }
    }
    for (const QModelIndex& index : found) {
        expand(index);
        Reexpand(index, expanded);
    }
}

// The shown rows below `parent` that hold one of `wanted`, which leave it as they are found.
void OutlineView::FindAllShown(const QModelIndex& parent, QSet<OutlineItem>& wanted,
                               std::vector<QModelIndex>& found) const {
    // Walks depth first, in the order shown, and ends as soon as the last wanted item is found.
    const int rows = model_->rowCount(parent);
    for (int row = 0; row < rows && !wanted.isEmpty(); ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (wanted.remove(model_->itemOf(child)))
            found.push_back(child);
        if (isExpanded(child))
            FindAllShown(child, wanted, found);
    }
}

// Handles and row numbers are kept instead of indexes, whose keys mean nothing once the record is
// cleared. The end items let Refind() tell whether a run still lies where it did.
std::vector<OutlineView::KeptRun> OutlineView::KeepSelection() const {
    std::vector<KeptRun> kept;
    for (const SelectionGuard::Run& run : Guard()->selectedRuns()) {
        kept.push_back({model_->itemOf(run.parent), run.first, run.last,
                        model_->itemOf(run.firstCell), model_->itemOf(run.lastCell)});
    }
    return kept;
}

// The selected runs again, each looked for at its old rows; the rows are read, once, only
// for runs whose ends moved, and such a run is taken again between its ends.
QItemSelection OutlineView::Refind(const std::vector<KeptRun>& runs) const {
    QItemSelection found;
    QSet<OutlineItem> moved;
    std::vector<const KeptRun*> movedRuns;
    for (const KeptRun& run : runs) {
        // The reset cleared the record, so a parent is known here only if its row has been read
        // again since.
        const QModelIndex parent =
            run.parent == kRootItem ? QModelIndex() : model_->indexOfKnown(run.parent);
        const bool parentShown = run.parent == kRootItem || parent.isValid();
        const bool inside = parentShown && run.last < model_->rowCount(parent);
        const QModelIndex first = inside ? model_->index(run.first, 0, parent) : QModelIndex();
        const QModelIndex last = inside ? model_->index(run.last, 0, parent) : QModelIndex();
        // Matching ends count as an unmoved run; the rows between are not compared. If one item
        // came in above rows 2 to 5, the ends differ and the run is found again at 3 to 6.
        if (inside && model_->itemOf(first) == run.firstItem &&
            model_->itemOf(last) == run.lastItem) {
            found.select(first, last);
            continue;
        }
        moved.insert(run.firstItem);
        moved.insert(run.lastItem);
        movedRuns.push_back(&run);
    }
    if (moved.isEmpty())
        return found;
    std::vector<QModelIndex> shown;
    FindAllShown(QModelIndex(), moved, shown);
    QHash<OutlineItem, QModelIndex> at;
    for (const QModelIndex& index : shown)
        at.insert(model_->itemOf(index), index);
    // Ends that now lie under different parents or in reverse order enclose no run, so each one
    // still shown is selected by itself. An end not found reads as an invalid index and is
    // dropped.
    for (const KeptRun* run : movedRuns) {
        const QModelIndex first = at.value(run->firstItem);
        const QModelIndex last = at.value(run->lastItem);
        if (first.isValid() && last.isValid() && first.parent() == last.parent() &&
            first.row() <= last.row()) {
            found.select(first, last);
            continue;
        }
        for (const QModelIndex& end : {first, last}) {
            if (end.isValid())
                found.select(end, end);
        }
    }
    return found;
}

// The open items and the selection are taken before the reset, which clears the places they are
// read from. Items are opened before the selection is looked for, since moved runs are sought only
// among shown rows. The guard is quiet throughout, and NoteChange() is called once afterwards.
void OutlineView::reloadData() {
    const ExpandedByParent expanded = TakeExpanded();
    // The selected runs carry their places: no item is looked for by its handle.
    const std::vector<KeptRun> selected = KeepSelection();
    SelectionGuard* guard = Guard();
    guard->setQuiet(true);
    model_->reset();
    Reexpand(QModelIndex(), expanded);
    guard->select(Refind(selected), QItemSelectionModel::Select);
    guard->setQuiet(false);
    guard->NoteChange();
}

// The item is looked for where the adapter saw it last, then among its siblings.
void OutlineView::reloadItem(OutlineItem item) {
    const std::optional<OutlinePlace> place = model_->placeOf(item);
    if (!place || dataSource_ == nullptr)
        return;
    const QModelIndex parent =
        place->parent == kRootItem ? QModelIndex() : model_->indexOfKnown(place->parent);
    if (place->parent != kRootItem && !parent.isValid())
        return;
    const int rows = model_->rowCount(parent);
    int now = -1;
    // ChildOf() asks the data source directly and leaves the record as it was; reading through the
    // model would overwrite the old places before itemMoved() shifts them.
    if (place->row < rows && ChildOf(place->parent, place->row) == item)
        now = place->row;
    for (int row = 0; now < 0 && row < rows; ++row) {
        if (ChildOf(place->parent, row) == item)
            now = row;
    }
    // An item gone from its parent cannot be moved, and an old row past the end has nothing to
    // move from: with 4 rows left, old row 4 no longer exists.
    if (now < 0 || place->row >= rows) {
        reloadData();
        return;
    }
    model_->itemMoved(parent, place->row, now);
}

OutlineItem OutlineView::ChildOf(OutlineItem parent, int index) const {
    return dataSource_->outlineViewChildOfItem(const_cast<OutlineView&>(*this), index, parent);
}

QModelIndex OutlineView::indexForItem(OutlineItem item) const {
    const QModelIndex known = model_->indexOfKnown(item);
    return known.isValid() ? known : FindShown(QModelIndex(), item);
}

// An item the adapter has not met yet: only the root's and expanded items' children are asked.
// A list is read whole, so that the next items looked for in it are known without a walk.
QModelIndex OutlineView::FindShown(const QModelIndex& parent, OutlineItem item) const {
    const int rows = model_->rowCount(parent);
    QModelIndex found;
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (!found.isValid() && model_->itemOf(child) == item)
            found = child;
    }
    // Siblings come before descendants: open children are entered only after the whole list was
    // read without a match.
    for (int row = 0; row < rows && !found.isValid(); ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (isExpanded(child))
            found = FindShown(child, item);
    }
    return found;
}

void OutlineView::expandItem(OutlineItem item, bool children) {
    const QModelIndex index = indexForItem(item);
    if (!index.isValid())
        return;
    // The descendants are opened over turns of the event loop, so they may not all be open when
    // this returns.
    if (children)
        expandRecursively(index);
    else
        expand(index);
}

void OutlineView::collapseItem(OutlineItem item) {
    collapse(indexForItem(item));
}

bool OutlineView::isItemExpanded(OutlineItem item) const {
    const QModelIndex index = indexForItem(item);
    return index.isValid() && isExpanded(index);
}

OutlineItem OutlineView::parentForItem(OutlineItem item) const {
    return model_->parentOf(item);
}

// Counts the ancestors on record: a top-level item has level 0, its child 1. An item the record
// does not hold also gives 0.
int OutlineView::levelForItem(OutlineItem item) const {
    int level = 0;
    for (OutlineItem parent = parentForItem(item); parent != kRootItem;
         parent = parentForItem(parent))
        ++level;
    return level;
}

// A selected run may pass over open items, whose rows come between its own: it is cut after
// each, so that every piece's rows follow one another.
std::vector<OutlineView::SelectedRun> OutlineView::RunsByRow() const {
    std::vector<SelectedRun> runs;
    for (const SelectionGuard::Run& run : Guard()->selectedRuns()) {
        const OutlineItem parent = model_->itemOf(run.parent);
        int first = run.first;
        // Cuts off the rows from `first` to `last` and moves `first` past them. A run of rows 2 to
        // 6 with 3 and 6 open gives 2 to 3 and 4 to 6; an open last row needs no cut, as its
        // children come after the run.
        const auto piece = [&](int last) {
            runs.push_back({visibleRowOf(model_->index(first, 0, run.parent)), parent, first,
                            last - first + 1});
            first = last + 1;
        };
        for (int open : expandedChildRows(run.parent)) {
            if (open >= first && open < run.last)
                piece(open);
        }
        piece(run.last);
    }
    // Runs with no visible row, which have a negative one, sort to the end.
    const auto order = [](const SelectedRun& run) {
        return run.row < 0 ? std::numeric_limits<int>::max() : run.row;
    };
    std::stable_sort(
        runs.begin(), runs.end(),
        [&order](const SelectedRun& a, const SelectedRun& b) { return order(a) < order(b); });
    return runs;
}

// Selected items without a visible row are included, after the shown ones. The data source is
// asked once for each item.
std::vector<OutlineItem> OutlineView::selectedItems() const {
    std::vector<OutlineItem> items;
    if (dataSource_ == nullptr)
        return items;
    for (const SelectedRun& run : RunsByRow()) {
        for (int child = run.firstChild; child < run.firstChild + run.count; ++child)
            items.push_back(ChildOf(run.parent, child));
    }
    return items;
}

std::vector<OutlineView::SelectedRun> OutlineView::selectedShownRuns() const {
    std::vector<SelectedRun> runs = RunsByRow();
    std::erase_if(runs, [](const SelectedRun& run) { return run.row < 0; });
    return runs;
}

// Lowest on the screen is the largest row number: runs ending at visible rows 4 and 9 give 9. With
// nothing selected the answer is -1.
int OutlineView::selectedRow() const {
    int lowest = -1;
    for (const SelectionGuard::Run& run : Guard()->selectedRuns())
        lowest = std::max(lowest, visibleRowOf(model_->index(run.last, 0, run.parent)));
    return lowest;
}

void OutlineView::selectItem(OutlineItem item, bool extend) {
    const auto command = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(indexForItem(item), command);
}

bool OutlineView::editColumnRow(int column, int row) {
    // The range is checked here because itemAtRow() reads a row before the first as the first: -1
    // would edit the top row.
    if (row < 0 || row >= numberOfRows())
        return false;
    const OutlineItem item = itemAtRow(row);
    const QModelIndex cell = indexForItem(item).siblingAtColumn(column);
    if (!cell.isValid())
        return false;
    selectItem(item);
    return EditCell(cell);
}

void OutlineView::setDropItemDropChildIndex(OutlineItem item, int index) {
    dropItem_ = item;
    dropIndex_ = index;
}

OutlineModel::OutlineModel(OutlineView& view)
    : ColumnModel(view.columns_, view.draggedTypes_), view_(view) {}

void OutlineModel::itemMoved(const QModelIndex& parent, int row, int to) {
    // beginMoveRows() counts the destination before the row is taken out, so a move down names the
    // row after the target: from 2 to 5 it is 6, from 5 to 2 it is 2. If Qt refuses the move, the
    // record is left alone.
    if (row != to && beginMoveRows(parent, row, row, parent, to > row ? to + 1 : to)) {
        // Shifted before endMoveRows(), which renews Qt's persistent indexes through index() and
        // lets views read the new order.
        places_.move(parent.isValid() ? parent.internalId() : kRootKey, row, to);
        endMoveRows();
    }
    // Sent even when the row stayed where it was, so that all its cells are read again.
    emit dataChanged(index(to, 0, parent), index(to, columnCount() - 1, parent));
}

void OutlineModel::reset() {
    beginResetModel();
    places_.clear();
    endResetModel();
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const {
    const int rows = rowCount(parent);
    if (view_.dataSource_ == nullptr || row < 0 || column < 0 || column >= columnCount() ||
        row >= rows)
        return {};
    const OutlineItem parentItem = itemOf(parent);
    const OutlineItem item = view_.dataSource_->outlineViewChildOfItem(view_, row, parentItem);
    // Handle 0 is the root's own; an index for such a child would be taken for the root.
    if (item == kRootItem)
        return {};
    const OutlineKey parentKey = parent.isValid() ? parent.internalId() : kRootKey;
    return createIndex(row, column, places_.note(parentKey, parentItem, row, item));
}

// Answered from the record alone. The parent's key is also its index's id and holds its row:
// parent key 0x200000005 gives row 5. The column is 0, the one that carries children.
QModelIndex OutlineModel::parent(const QModelIndex& child) const {
    const OutlineKey key = child.isValid() ? places_.parentOf(child.internalId()) : kRootKey;
    if (key == kRootKey)
        return {};
    return createIndex(OutlinePlaces::rowOf(key), 0, key);
}

OutlineItem OutlineModel::parentOf(OutlineItem item) const {
    const std::optional<OutlineKey> key = places_.find(item);
    return key ? places_.itemOf(places_.parentOf(*key)) : kRootItem;
}

// Tells an unknown item, which has no place, from a top-level one, whose parent is kRootItem;
// parentOf() answers the root for both.
std::optional<OutlinePlace> OutlineModel::placeOf(OutlineItem item) const {
    const std::optional<OutlineKey> key = places_.find(item);
    if (!key)
        return std::nullopt;
    return Place{places_.itemOf(places_.parentOf(*key)), OutlinePlaces::rowOf(*key)};
}

QModelIndex OutlineModel::indexOfKnown(OutlineItem item) const {
    const std::optional<OutlineKey> key = places_.find(item);
    return key ? createIndex(OutlinePlaces::rowOf(*key), 0, *key) : QModelIndex();
}

int OutlineModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, as is usual in Qt's models; the invalid index that stands for
    // the root has column -1 and passes.
    if (view_.dataSource_ == nullptr || parent.column() > 0)
        return 0;
    const OutlineItem item = itemOf(parent);
    if (item != kRootItem && !view_.dataSource_->outlineViewIsItemExpandable(view_, item))
        return 0;
    // A negative count reads as no children.
    return std::max(view_.dataSource_->outlineViewNumberOfChildrenOfItem(view_, item), 0);
}

bool OutlineModel::hasChildren(const QModelIndex& parent) const {
    const OutlineItem item = itemOf(parent);
    if (view_.dataSource_ == nullptr || parent.column() > 0)
        return false;
    // No count is asked for, so an expandable item reports children even while rowCount() gives 0.
    return item == kRootItem || view_.dataSource_->outlineViewIsItemExpandable(view_, item);
}

// Value(), Store(), Editable(), Validate() and Accept() use the data source without testing it, so
// one must be set before they are called.
bool OutlineModel::HasDataSource() const {
    return view_.dataSource_ != nullptr;
}

QVariant OutlineModel::Value(const QModelIndex& index, const QString& column) const {
    return view_.dataSource_->outlineViewObjectValueForTableColumnByItem(view_, column,
                                                                         itemOf(index));
}

void OutlineModel::Dress(const QModelIndex& index, const QString& column, Cell& cell) const {
    if (view_.delegate_ != nullptr)
        view_.delegate_->outlineViewWillDisplayCellForTableColumnItem(view_, cell, column,
                                                                      itemOf(index));
}

// The item stays known by its handle: a data source that sorts by the value asks the view to
// move its row.
void OutlineModel::Store(const QModelIndex& index, const QString& column, const QVariant& value) {
    // Done before the data source is called, since it may reload the item from inside that call.
    places_.remember(index.internalId());
    view_.dataSource_->outlineViewSetObjectValueForTableColumnByItem(view_, value, column,
                                                                     itemOf(index));
}

bool OutlineModel::Editable(const QModelIndex& index, const QString& column) const {
    return view_.dataSource_->outlineViewShouldEditTableColumnItem(view_, column, itemOf(index));
}

QMimeData* OutlineModel::mimeData(const QModelIndexList& indexes) const {
    if (view_.dataSource_ == nullptr)
        return nullptr;
    // Once each, in the order given, whichever of its cells a row brings.
    std::vector<OutlineItem> items;
    QSet<OutlineItem> seen;
    // Qt brings one index per cell: a row of four columns arrives four times and gives one item.
    for (const QModelIndex& index : indexes) {
        const OutlineItem item = itemOf(index);
        if (!seen.contains(item)) {
            seen.insert(item);
            items.push_back(item);
        }
    }
    Pasteboard pasteboard;
    if (!view_.dataSource_->outlineViewWriteItemsToPasteboard(view_, items, pasteboard))
        return nullptr;
    // The released object belongs to the caller, as Qt expects of mimeData().
    return pasteboard.mimeData().release();
}

unsigned OutlineModel::Validate(const DraggingInfo& info, int row,
                                const QModelIndex& parent) const {
    // Qt's row -1 under a parent is a drop on the parent itself.
    view_.setDropItemDropChildIndex(itemOf(parent), row);
    // A target set during this call replaces the stored one, and Accept() uses what is stored
    // last.
    return view_.dataSource_->outlineViewValidateDropProposedItemProposedChildIndex(
        view_, info, view_.dropItem_, view_.dropIndex_);
}

bool OutlineModel::Accept(const DraggingInfo& info) {
    return view_.dataSource_->outlineViewAcceptDropItemChildIndex(view_, info, view_.dropItem_,
                                                                  view_.dropIndex_);
}

}  // namespace platform::kit
