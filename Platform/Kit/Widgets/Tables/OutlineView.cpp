#include "Platform/Kit/Widgets/Tables/OutlineView.h"

#include <QHeaderView>

#include <algorithm>

namespace platform::kit {

OutlineView::OutlineView(QWidget* parent) : ColumnView(parent) {
    Install(
        std::make_unique<OutlineModel>(*this), kOutlineViewSelectionDidChangeNotification,
        [this](const QModelIndex& index) {
            return delegate_ == nullptr ||
                   delegate_->outlineViewShouldSelectItem(*this, model_->itemOf(index));
        },
        [this](const QModelIndex& index) { return model_->itemOf(index); });
    header()->setStretchLastSection(true);
    setExpansionHandlers(
        [this](const QModelIndex& index) {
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
    for (OutlineItem item : std::exchange(expanded_, {})) {
        if (const std::optional<OutlinePlace> place = model_->placeOf(item))
            byParent[place->parent].push_back({item, place->row});
    }
    return byParent;
}

// Each item is looked for at its old row; only when items moved are the parent's rows read,
// once. Expanding puts the item back into expanded_.
void OutlineView::Reexpand(const QModelIndex& parent, const ExpandedByParent& expanded) {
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
    const int rows = model_->rowCount(parent);
    for (int row = 0; row < rows && !wanted.isEmpty(); ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (wanted.remove(model_->itemOf(child)))
            found.push_back(child);
        if (isExpanded(child))
            FindAllShown(child, wanted, found);
    }
}

// The selected items again, each looked for at its old row; the rows are read, once, only for
// items that moved.
std::vector<QModelIndex> OutlineView::Refind(const std::vector<KnownPlace>& items) const {
    std::vector<QModelIndex> found;
    QSet<OutlineItem> moved;
    for (const auto& [item, place] : items) {
        const QModelIndex parent =
            place.parent == kRootItem ? QModelIndex() : model_->indexOfKnown(place.parent);
        const bool parentShown = place.parent == kRootItem || parent.isValid();
        const QModelIndex at = parentShown && place.row < model_->rowCount(parent)
                                   ? model_->index(place.row, 0, parent)
                                   : QModelIndex();
        if (model_->itemOf(at) == item)
            found.push_back(at);
        else
            moved.insert(item);
    }
    if (!moved.isEmpty())
        FindAllShown(QModelIndex(), moved, found);
    return found;
}

void OutlineView::reloadData() {
    const ExpandedByParent expanded = TakeExpanded();
    // The selected rows carry their places: no item is looked for by its handle.
    std::vector<KnownPlace> selected;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selected.push_back({model_->itemOf(index), {model_->itemOf(index.parent()), index.row()}});
    SelectionGuard* guard = Guard();
    guard->setQuiet(true);
    model_->reset();
    Reexpand(QModelIndex(), expanded);
    for (const QModelIndex& index : Refind(selected))
        guard->select(index, QItemSelectionModel::Select);
    guard->setQuiet(false);
    guard->NoteChange();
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

int OutlineView::levelForItem(OutlineItem item) const {
    int level = 0;
    for (OutlineItem parent = parentForItem(item); parent != kRootItem;
         parent = parentForItem(parent))
        ++level;
    return level;
}

std::vector<OutlineItem> OutlineView::selectedItems() const {
    std::vector<OutlineItem> items;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        items.push_back(model_->itemOf(index));
    return items;
}

int OutlineView::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rowForItem(model_->itemOf(rows.last()));
}

void OutlineView::selectItem(OutlineItem item, bool extend) {
    const auto command = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(indexForItem(item), command);
}

bool OutlineView::editColumnRow(int column, int row) {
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
    if (item == kRootItem)
        return {};
    const OutlineKey parentKey = parent.isValid() ? parent.internalId() : kRootKey;
    return createIndex(row, column, places_.note(parentKey, parentItem, row, item));
}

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
    if (view_.dataSource_ == nullptr || parent.column() > 0)
        return 0;
    const OutlineItem item = itemOf(parent);
    if (item != kRootItem && !view_.dataSource_->outlineViewIsItemExpandable(view_, item))
        return 0;
    return std::max(view_.dataSource_->outlineViewNumberOfChildrenOfItem(view_, item), 0);
}

bool OutlineModel::hasChildren(const QModelIndex& parent) const {
    const OutlineItem item = itemOf(parent);
    if (view_.dataSource_ == nullptr || parent.column() > 0)
        return false;
    return item == kRootItem || view_.dataSource_->outlineViewIsItemExpandable(view_, item);
}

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

void OutlineModel::Store(const QModelIndex& index, const QString& column, const QVariant& value) {
    view_.dataSource_->outlineViewSetObjectValueForTableColumnByItem(view_, value, column,
                                                                     itemOf(index));
}

bool OutlineModel::Editable(const QModelIndex& index, const QString& column) const {
    return view_.dataSource_->outlineViewShouldEditTableColumnItem(view_, column, itemOf(index));
}

QMimeData* OutlineModel::mimeData(const QModelIndexList& indexes) const {
    if (view_.dataSource_ == nullptr)
        return nullptr;
    std::vector<OutlineItem> items;
    for (const QModelIndex& index : indexes) {
        const OutlineItem item = itemOf(index);
        if (std::find(items.begin(), items.end(), item) == items.end())
            items.push_back(item);
    }
    Pasteboard pasteboard;
    if (!view_.dataSource_->outlineViewWriteItemsToPasteboard(view_, items, pasteboard))
        return nullptr;
    return pasteboard.mimeData().release();
}

unsigned OutlineModel::Validate(const DraggingInfo& info, int row,
                                const QModelIndex& parent) const {
    // Qt's row -1 under a parent is a drop on the parent itself.
    view_.setDropItemDropChildIndex(itemOf(parent), row);
    return view_.dataSource_->outlineViewValidateDropProposedItemProposedChildIndex(
        view_, info, view_.dropItem_, view_.dropIndex_);
}

bool OutlineModel::Accept(const DraggingInfo& info) {
    return view_.dataSource_->outlineViewAcceptDropItemChildIndex(view_, info, view_.dropItem_,
                                                                  view_.dropIndex_);
}

}  // namespace platform::kit
