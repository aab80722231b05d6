/*
 * Shows a flat table whose row count, values, edits and drops are asked of the data source when
 * needed, while an optional delegate rules on selection and adjusts cells. The model keeps no
 * rows: an index is only a row and a column. Selections pass through the guard, which drops
 * refused rows and posts changes. During a drag the proposed target is stored in dropRow_ and
 * dropOperation_; the data source may replace it while validating, and the acceptance then uses
 * what is stored.
 */
#include "Platform/Kit/Widgets/Tables/TableView.h"

#include <QAccessible>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include "Platform/Kit/Widgets/Accessibility/TableCells.h"

namespace platform::kit {

TableView::TableView(QWidget* parent) : ColumnView(parent) {
    // Asked before the application's own factory (the last installed is asked first), so that
    // assistive tools learn which cells are disabled.
    QAccessible::removeFactory(tableAccessible);
    // Qt ignores a factory that is already installed, so without the removal a later table could
    // not bring this one back to the front.
    QAccessible::installFactory(tableAccessible);
    Install(
        std::make_unique<TableModel>(*this), kTableViewSelectionDidChangeNotification,
        [this](const QModelIndex&, int row, int last) {
            // One past the last row means that nothing is refused. Otherwise the delegate is asked
            // row by row up to its first refusal: for rows 2 to 6 with 4 refused this gives 4, and
            // the guard asks again from 5.
            if (delegate_ == nullptr)
                return last + 1;
            while (row <= last && delegate_->tableViewShouldSelectRow(*this, row))
                ++row;
            return row;
        },
        [](const QModelIndex& index) { return static_cast<quintptr>(index.row()); });
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    // A press on empty space emits no signal and leaves clickedRow_ as it was.
    connect(this, &QAbstractItemView::pressed, this,
            [this](const QModelIndex& index) { clickedRow_ = index.row(); });
}

// An open editor is closed while the model can still reach this view's data source.
TableView::~TableView() {
    setModel(nullptr);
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

// The selected runs are kept as far as the rows still go.
void TableView::reloadData() {
    SelectionGuard* guard = Guard();
    // Read before the reset, which empties the selection. The guard stays quiet until the runs are
    // selected again, so listeners hear at most one change, and none when the same rows end up
    // selected.
    const std::vector<SelectionGuard::Run> selected = guard->selectedRuns();
    guard->setQuiet(true);
    model_->reset();
    const int last = numberOfRows() - 1;
    QItemSelection kept;
    for (const SelectionGuard::Run& run : selected) {
        // A run from 3 to 9 becomes 3 to 5 when six rows are left; one that starts past the end is
        // dropped.
        if (run.first <= last)
            kept.select(model_->index(run.first, 0), model_->index(std::min(run.last, last), 0));
    }
    // The command is Select without Rows: with both, a single kept row would look like an
    // assistive tool's toggle and its tick box would be ticked. The guard adds Rows itself and
    // asks the delegate about these rows again.
    guard->select(kept, QItemSelectionModel::Select);
    guard->setQuiet(false);
    guard->NoteChange();
}

int TableView::numberOfRows() const {
    return model_->rowCount();
}

QList<int> TableView::selectedRowIndexes() const {
    // Lists every row, so its cost grows with the selection, unlike reading the runs.
    QList<int> rows;
    for (const SelectionGuard::Run& run : Guard()->selectedRuns()) {
        for (int row = run.first; row <= run.last; ++row)
            rows << row;
    }
    return rows;
}

int TableView::selectedRow() const {
    const std::vector<SelectionGuard::Run> runs = Guard()->selectedRuns();
    // The runs are sorted by row, so the last one ends at the lowest selected row: 7 when 2 to 4
    // and 7 are selected.
    return runs.empty() ? -1 : runs.back().last;
}

bool TableView::isRowSelected(int row) const {
    return selectionModel()->isRowSelected(row, QModelIndex());
}

void TableView::selectRow(int row, bool extend) {
    // A row that is out of range or refused by the delegate adds nothing, yet without `extend` the
    // old selection is still cleared.
    const auto command = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(model_->index(row, 0), command);
}

void TableView::selectRowIndexes(const QList<int>& rows, bool extend) {
    const auto command = extend ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect;
    selectionModel()->select(RowsSelection(rows), command);
}

QItemSelection TableView::RowsSelection(const QList<int>& rows) const {
    return SelectionGuard::rowsSelection(*model_, rows);
}

void TableView::deselectRow(int row) {
    // Deselecting does not ask the delegate, so a row it now refuses can still be deselected.
    selectionModel()->select(model_->index(row, 0), QItemSelectionModel::Deselect);
}

void TableView::scrollRowToVisible(int row) {
    scrollTo(model_->index(row, 0));
}

bool TableView::editColumnRow(int column, int row) {
    const QModelIndex cell = model_->index(row, column);
    if (!cell.isValid())
        return false;
    // The row is selected before the edit is tried, and stays so when the cell turns out not to be
    // editable.
    selectRow(row);
    return EditCell(cell);
}

// The data source can call this while it validates a drop, to move the drop elsewhere; the last
// target stored is the one used.
void TableView::setDropRowDropOperation(int row, DropOperation operation) {
    dropRow_ = row;
    dropOperation_ = operation;
}

DropTarget TableView::proposedDropTargetAt(const QPoint& point) const {
    const int count = numberOfRows();
    // No row lies under a point below the last one, so a drop there goes after the end.
    const int row = rowAt(point.y());
    if (row < 0)
        return {count, DropOperation::Above};
    // The row's lines from its top, its grid line last; the edges as wide as Qt makes them.
    const int line = point.y() - rowViewportPosition(row);
    const int height = rowHeight(row);
    const int edge = std::clamp(qRound(height / 5.5), 2, 12);
    if (line < edge)
        return {row, DropOperation::Above};
    if (line >= height - edge)
        return {row + 1, DropOperation::Above};
    return {row, DropOperation::On};
}

QRect TableView::IndicatorRect(DropTarget target) const {
    const int count = numberOfRows();
    const int width = viewport()->width();
    // A negative row with On stands for the whole table; the frame is a pixel smaller so that its
    // right and bottom lines stay inside the viewport.
    if (target.row < 0)
        return target.operation == DropOperation::On ? viewport()->rect().adjusted(0, 0, -1, -1)
                                                     : QRect();
    if (target.operation == DropOperation::On)
        return target.row < count
                   ? QRect(0, rowViewportPosition(target.row), width, rowHeight(target.row))
                   : QRect();
    // A height of 0 makes the indicator a line. The rectangle still has a width, so paintEvent
    // does not take it for a null one.
    if (target.row < count)
        return {0, rowViewportPosition(target.row), width, 0};
    if (count == 0)
        return {0, 0, width, 0};
    // Past the end, the line lies on the last row's bottom pixel: a last row at 40 and 20 high
    // gives 59.
    return {0, rowViewportPosition(count - 1) + rowHeight(count - 1) - 1, width, 0};
}

unsigned TableView::ValidateDropAt(const DraggingInfo& info, const QPoint& point) {
    const DropTarget proposed = proposedDropTargetAt(point);
    // Stored before the data source is asked, so that a target it sets in the call is not
    // overwritten. The caller must have checked that there is a data source.
    setDropRowDropOperation(proposed.row, proposed.operation);
    return dataSource_->tableViewValidateDropProposedRowProposedDropOperation(*this, info, dropRow_,
                                                                              dropOperation_);
}

// The drag is judged here rather than by Qt's item view, whose drop finds no row on a grid
// line and whose indicator is drawn from another rule than the drop's.
void TableView::dragMoveEvent(QDragMoveEvent* event) {
    const QPoint point = event->position().toPoint();
    const auto info = acceptableDrag(event->mimeData(), draggedTypes_);
    if (info && dataSource_ != nullptr && ValidateDropAt(*info, point) != kDragOperationNone) {
        // Taken after validation, so that the indicator follows a target the data source changed.
        dropIndicator_ = IndicatorRect(dropTarget());
        event->acceptProposedAction();
    } else {
        dropIndicator_ = {};
        event->ignore();
    }
    // Qt's own drag handler is not called, so scrolling near the edges has to be started here.
    const QRect area = viewport()->rect();
    const int margin = autoScrollMargin();
    if (hasAutoScroll() && (point.y() - area.top() < margin || area.bottom() - point.y() < margin ||
                            point.x() - area.left() < margin || area.right() - point.x() < margin))
        startAutoScroll();
    viewport()->update();
}

void TableView::dragLeaveEvent(QDragLeaveEvent* event) {
    QTableView::dragLeaveEvent(event);
    dropIndicator_ = {};
    viewport()->update();
}

void TableView::dropEvent(QDropEvent* event) {
    const auto info = acceptableDrag(event->mimeData(), draggedTypes_);
    // The target is validated again at the drop point, and the data source is asked to accept only
    // if that allows an operation.
    if (info && dataSource_ != nullptr &&
        ValidateDropAt(*info, event->position().toPoint()) != kDragOperationNone &&
        dataSource_->tableViewAcceptDropRowDropOperation(*this, *info, dropRow_, dropOperation_))
        event->acceptProposedAction();
    // Done for refused drops too: Qt's drop handler, which would end the drag state, is not
    // called.
    stopAutoScroll();
    setState(NoState);
    dropIndicator_ = {};
    viewport()->update();
}

// Scrolled under a still pointer, the indicator would show a row the drop no longer meets.
void TableView::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    dropIndicator_ = {};
}

void TableView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (dropIndicator_.isNull() || state() != DraggingState || !showDropIndicator())
        return;
    QPainter painter(viewport());
    QStyleOption option;
    option.initFrom(this);
    option.rect = dropIndicator_;
    style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, this);
}

TableModel::TableModel(TableView& view)
    : ColumnModel(view.columns_, view.draggedTypes_), view_(view) {}

QModelIndex TableModel::index(int row, int column, const QModelIndex& parent) const {
    // Rows have no children, so a valid parent gives no index. The row check asks the data source
    // for its count each time.
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int TableModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || view_.dataSource_ == nullptr)
        return 0;
    // A negative count is taken as an empty table.
    return std::max(view_.dataSource_->numberOfRowsInTableView(view_), 0);
}

bool TableModel::HasDataSource() const {
    // Value, Store, Editable, Validate and Accept use the data source without a null check, so
    // this must hold before they are called.
    return view_.dataSource_ != nullptr;
}

QVariant TableModel::Value(const QModelIndex& index, const QString& column) const {
    return view_.dataSource_->tableViewObjectValueForTableColumnRow(view_, column, index.row());
}

void TableModel::Dress(const QModelIndex& index, const QString& column, Cell& cell) const {
    if (view_.delegate_ != nullptr)
        view_.delegate_->tableViewWillDisplayCellForTableColumnRow(view_, cell, column,
                                                                   index.row());
}

void TableModel::Store(const QModelIndex& index, const QString& column, const QVariant& value) {
    view_.dataSource_->tableViewSetObjectValueForTableColumnRow(view_, value, column, index.row());
}

bool TableModel::Editable(const QModelIndex& index, const QString& column) const {
    return view_.dataSource_->tableViewShouldEditTableColumnRow(view_, column, index.row());
}

QMimeData* TableModel::mimeData(const QModelIndexList& indexes) const {
    if (view_.dataSource_ == nullptr)
        return nullptr;
    QList<int> rows;
    for (const QModelIndex& index : indexes) {
        // There is an index for each selected cell, so a row with three columns comes three times
        // and is listed once.
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    std::sort(rows.begin(), rows.end());
    Pasteboard pasteboard;
    if (!view_.dataSource_->tableViewWriteRowsToPasteboard(view_, rows, pasteboard))
        return nullptr;
    // The caller owns the data released here; a null result instead means that no drag starts.
    return pasteboard.mimeData().release();
}

unsigned TableModel::Validate(const DraggingInfo& info, int row, const QModelIndex& parent) const {
    // Qt's "on an item" is the parent; "between" is a row; neither is past the last row.
    if (parent.isValid())
        view_.setDropRowDropOperation(parent.row(), DropOperation::On);
    else
        view_.setDropRowDropOperation(row < 0 ? rowCount() : row, DropOperation::Above);
    // The fields are passed rather than the arguments, since Accept later reads the same ones,
    // with any change the data source made here.
    return view_.dataSource_->tableViewValidateDropProposedRowProposedDropOperation(
        view_, info, view_.dropRow_, view_.dropOperation_);
}

bool TableModel::Accept(const DraggingInfo& info) {
    return view_.dataSource_->tableViewAcceptDropRowDropOperation(view_, info, view_.dropRow_,
                                                                  view_.dropOperation_);
}

}  // namespace platform::kit
