#include "Platform/Kit/Widgets/Tables/TableView.h"

#include <QHeaderView>

#include <algorithm>

namespace platform::kit {

TableView::TableView(QWidget* parent)
    : QTableView(parent), model_(std::make_unique<TableModel>(*this)) {
    setModel(model_.get());
    setSelectionModel(new SelectionGuard(
        this, kTableViewSelectionDidChangeNotification, this,
        [this](const QModelIndex& index) {
            return delegate_ == nullptr || delegate_->tableViewShouldSelectRow(*this, index.row());
        },
        [](const QModelIndex& index) { return static_cast<quintptr>(index.row()); }));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setAlternatingRowColors(true);
    connect(this, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { clickedRow_ = index.row(); });
    connectActions(this, &action_, &doubleAction_, this);
}

TableView::~TableView() {
    setModel(nullptr);
}

SelectionGuard* TableView::Guard() const {
    return static_cast<SelectionGuard*>(selectionModel());
}

void TableView::addTableColumn(TableColumn column, int width) {
    columns_.push_back(std::move(column));
    model_->reset();
    if (width > 0)
        setColumnWidth(static_cast<int>(columns_.size()) - 1, width);
}

int TableView::columnWithIdentifier(const QString& identifier) const {
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].identifier == identifier)
            return static_cast<int>(i);
    }
    return -1;
}

void TableView::setDataSource(TableDataSource* dataSource) {
    dataSource_ = dataSource;
    reloadData();
}

void TableView::registerForDraggedTypes(const QStringList& types) {
    draggedTypes_ = types;
    setAcceptDrops(!types.isEmpty());
}

void TableView::reloadData() {
    const QList<int> selected = selectedRowIndexes();
    SelectionGuard* guard = Guard();
    guard->setQuiet(true);
    model_->reset();
    const int rows = numberOfRows();
    for (int row : selected) {
        if (row < rows)
            guard->select(model_->index(row, 0), QItemSelectionModel::Select);
    }
    guard->setQuiet(false);
    guard->NoteChange();
}

int TableView::numberOfRows() const {
    return model_->rowCount();
}

QList<int> TableView::selectedRowIndexes() const {
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int TableView::selectedRow() const {
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.last();
}

bool TableView::isRowSelected(int row) const {
    return selectionModel()->isRowSelected(row, QModelIndex());
}

void TableView::selectRow(int row, bool extend) {
    const auto command = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(model_->index(row, 0), command);
}

void TableView::deselectRow(int row) {
    selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Deselect);
}

void TableView::deselectAll() {
    selectionModel()->clearSelection();
}

void TableView::scrollRowToVisible(int row) {
    scrollTo(model_->index(row, 0));
}

void TableView::setDropRowDropOperation(int row, DropOperation operation) {
    dropRow_ = row;
    dropOperation_ = operation;
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || view_.dataSource_ == nullptr)
        return 0;
    return std::max(view_.dataSource_->numberOfRowsInTableView(view_), 0);
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(view_.columns_.size());
}

Cell TableModel::DressedCell(const QModelIndex& index) const {
    Cell cell;
    if (view_.delegate_ != nullptr) {
        view_.delegate_->tableViewWillDisplayCellForTableColumnRow(
            view_, cell, view_.columns_[index.column()].identifier, index.row());
    }
    return cell;
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || view_.dataSource_ == nullptr)
        return {};
    const TableColumn& column = view_.columns_[index.column()];
    const QVariant value = view_.dataSource_->tableViewObjectValueForTableColumnRow(
        view_, column.identifier, index.row());
    return cellData(column, value, DressedCell(index), role);
}

bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || view_.dataSource_ == nullptr)
        return false;
    const TableColumn& column = view_.columns_[index.column()];
    const QVariant edited = editedValue(column, value, role);
    if (!edited.isValid())
        return false;
    view_.dataSource_->tableViewSetObjectValueForTableColumnRow(view_, edited, column.identifier,
                                                                index.row());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return cellFlags(view_.columns_[index.column()], DressedCell(index));
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return view_.columns_[section].title;
}

QStringList TableModel::mimeTypes() const {
    return mimeTypesOf(view_.draggedTypes_);
}

QMimeData* TableModel::mimeData(const QModelIndexList& indexes) const {
    if (view_.dataSource_ == nullptr)
        return nullptr;
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    Pasteboard pasteboard;
    if (!view_.dataSource_->tableViewWriteRowsToPasteboard(view_, rows, pasteboard))
        return nullptr;
    return pasteboard.mimeData().release();
}

Qt::DropActions TableModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions TableModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

unsigned TableModel::Validate(const DraggingInfo& info, int row, const QModelIndex& parent) const {
    // Qt's "on an item" is the parent; "between" is a row; neither is past the last row.
    if (parent.isValid())
        view_.setDropRowDropOperation(parent.row(), DropOperation::On);
    else
        view_.setDropRowDropOperation(row < 0 ? rowCount() : row, DropOperation::Above);
    return view_.dataSource_->tableViewValidateDropProposedRowProposedDropOperation(
        view_, info, view_.dropRow_, view_.dropOperation_);
}

bool TableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                 const QModelIndex& parent) const {
    const auto info = acceptableDrag(data, view_.draggedTypes_);
    return info && view_.dataSource_ != nullptr &&
           Validate(*info, row, parent) != kDragOperationNone;
}

bool TableModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                              const QModelIndex& parent) {
    const auto info = acceptableDrag(data, view_.draggedTypes_);
    if (!info || view_.dataSource_ == nullptr || Validate(*info, row, parent) == kDragOperationNone)
        return false;
    return view_.dataSource_->tableViewAcceptDropRowDropOperation(view_, *info, view_.dropRow_,
                                                                  view_.dropOperation_);
}

}  // namespace platform::kit
