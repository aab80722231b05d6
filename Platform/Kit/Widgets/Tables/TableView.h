#pragma once
// A table whose rows come from a data source asked by column identifier, dressed by a
// delegate, with drags written and drops judged by the data source.

#include <QTableView>

#include <memory>
#include <vector>

#include "Platform/Kit/Widgets/Tables/ColumnModel.h"
#include "Platform/Kit/Widgets/Tables/ColumnView.h"

namespace platform::kit {

inline const QString kTableViewSelectionDidChangeNotification =
    QStringLiteral("TableViewSelectionDidChangeNotification");

class TableView;

class TableDataSource {
  public:
    virtual ~TableDataSource() = default;
    virtual int numberOfRowsInTableView(TableView& view) = 0;
    virtual QVariant tableViewObjectValueForTableColumnRow(TableView& view, const QString& column,
                                                           int row) = 0;
    virtual void tableViewSetObjectValueForTableColumnRow(TableView&, const QVariant&,
                                                          const QString&, int) {}
    // Asked for each row's cell of an editable column.
    virtual bool tableViewShouldEditTableColumnRow(TableView&, const QString&, int) { return true; }
    virtual bool tableViewWriteRowsToPasteboard(TableView&, const QList<int>&, Pasteboard&) {
        return false;
    }
    virtual unsigned tableViewValidateDropProposedRowProposedDropOperation(TableView&,
                                                                           const DraggingInfo&, int,
                                                                           DropOperation) {
        return kDragOperationNone;
    }
    virtual bool tableViewAcceptDropRowDropOperation(TableView&, const DraggingInfo&, int,
                                                     DropOperation) {
        return false;
    }
};

class TableDelegate {
  public:
    virtual ~TableDelegate() = default;
    virtual bool tableViewShouldSelectRow(TableView&, int) { return true; }
    virtual void tableViewWillDisplayCellForTableColumnRow(TableView&, Cell&, const QString&, int) {
    }
};

class TableModel;

// Where a drop goes: above a row (the row count: after the last), on a row, or on the whole
// table (row -1, On).
struct DropTarget {
    int row = -1;
    DropOperation operation = DropOperation::On;
    bool operator==(const DropTarget&) const = default;
};

class TableView : public ColumnView<QTableView, TableModel> {
  public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;
    int columnWithIdentifier(const QString& identifier) const;

    void setDataSource(TableDataSource* dataSource);
    TableDataSource* dataSource() const { return dataSource_; }
    void setDelegate(TableDelegate* delegate) { delegate_ = delegate; }
    TableDelegate* delegate() const { return delegate_; }
    // Asks the data source again; the selected rows that still exist stay selected.
    void reloadData();
    int numberOfRows() const;
    // -1 when nothing is selected; the last selected row otherwise.
    int selectedRow() const;
    QList<int> selectedRowIndexes() const;
    bool isRowSelected(int row) const;
    void selectRow(int row, bool extend = false);
    // Selects every row of `rows` (those that exist) in one change of the selection.
    void selectRowIndexes(const QList<int>& rows, bool extend = false);
    void deselectRow(int row);
    void scrollRowToVisible(int row);
    // The row last clicked, -1 before any.
    int clickedRow() const { return clickedRow_; }
    // Selects `row` and starts editing its cell in `column`; false when that cell cannot be
    // edited.
    bool editColumnRow(int column, int row);

    // A data source's validation may move a drop onto another row or onto the whole table.
    void setDropRowDropOperation(int row, DropOperation operation);

    // What the view proposes to the data source for a drop at `point` (viewport coordinates):
    // near a row's top edge, above it; near its bottom edge or on the grid line under it,
    // above the next row; in between, on the row; below the last row, after it.
    DropTarget proposedDropTargetAt(const QPoint& point) const;
    // Where the drag under way goes if released now, as the data source retargeted it, and the
    // indicator drawn for it (empty when the drag is refused or none is over the view). The
    // drop itself asks the same proposal again, so it lands where the indicator showed.
    DropTarget dropTarget() const { return {dropRow_, dropOperation_}; }
    QRect dropIndicatorRect() const { return dropIndicator_; }

  protected:
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    friend class TableModel;
    // The existing rows of `rows`, one range per run of adjacent rows.
    QItemSelection RowsSelection(const QList<int>& rows) const;
    // Proposes the target under `point` to the data source; its operation, none when refused.
    unsigned ValidateDropAt(const DraggingInfo& info, const QPoint& point);
    QRect IndicatorRect(DropTarget target) const;

    TableDataSource* dataSource_ = nullptr;
    TableDelegate* delegate_ = nullptr;
    int clickedRow_ = -1;
    int dropRow_ = -1;
    DropOperation dropOperation_ = DropOperation::On;
    QRect dropIndicator_;
};

// The Qt model of a TableView.
class TableModel : public ColumnModel {
  public:
    explicit TableModel(TableView& view);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

  private:
    bool HasDataSource() const override;
    QVariant Value(const QModelIndex& index, const QString& column) const override;
    void Dress(const QModelIndex& index, const QString& column, Cell& cell) const override;
    void Store(const QModelIndex& index, const QString& column, const QVariant& value) override;
    bool Editable(const QModelIndex& index, const QString& column) const override;
    unsigned Validate(const DraggingInfo& info, int row, const QModelIndex& parent) const override;
    bool Accept(const DraggingInfo& info) override;

    TableView& view_;
};

}  // namespace platform::kit
