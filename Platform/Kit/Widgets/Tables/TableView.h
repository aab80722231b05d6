#pragma once
// A table whose rows come from a data source asked by column identifier, dressed by a
// delegate, with drags written and drops judged by the data source.

#include <QAbstractTableModel>
#include <QTableView>

#include <memory>
#include <vector>

#include "Platform/Kit/Widgets/Tables/DropTarget.h"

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

class TableView : public QTableView {
  public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void addTableColumn(TableColumn column, int width = 0);
    const std::vector<TableColumn>& tableColumns() const { return columns_; }
    int columnWithIdentifier(const QString& identifier) const;

    void setDataSource(TableDataSource* dataSource);
    TableDataSource* dataSource() const { return dataSource_; }
    void setDelegate(TableDelegate* delegate) { delegate_ = delegate; }
    TableDelegate* delegate() const { return delegate_; }
    // Pasteboard types a drop may carry; others are refused before the data source is asked.
    void registerForDraggedTypes(const QStringList& types);
    const QStringList& registeredDraggedTypes() const { return draggedTypes_; }

    void setAction(Action action) { action_ = std::move(action); }
    void setDoubleAction(Action action) { doubleAction_ = std::move(action); }

    // Asks the data source again; the selected rows that still exist stay selected.
    void reloadData();
    int numberOfRows() const;
    // -1 when nothing is selected; the last selected row otherwise.
    int selectedRow() const;
    QList<int> selectedRowIndexes() const;
    int numberOfSelectedRows() const { return static_cast<int>(selectedRowIndexes().size()); }
    bool isRowSelected(int row) const;
    void selectRow(int row, bool extend = false);
    void deselectRow(int row);
    void deselectAll();
    void scrollRowToVisible(int row);
    // The row last clicked, -1 before any.
    int clickedRow() const { return clickedRow_; }

    // A data source's validation may move a drop onto another row or onto the whole table.
    void setDropRowDropOperation(int row, DropOperation operation);

    TableModel* adapter() const { return model_.get(); }

  private:
    friend class TableModel;
    SelectionGuard* Guard() const;

    std::vector<TableColumn> columns_;
    TableDataSource* dataSource_ = nullptr;
    TableDelegate* delegate_ = nullptr;
    QStringList draggedTypes_;
    std::unique_ptr<TableModel> model_;
    Action action_;
    Action doubleAction_;
    int clickedRow_ = -1;
    int dropRow_ = -1;
    DropOperation dropOperation_ = DropOperation::On;
};

// The Qt model of a TableView; tests call its drop methods directly.
class TableModel : public QAbstractTableModel {
  public:
    explicit TableModel(TableView& view) : view_(view) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    void reset() {
        beginResetModel();
        endResetModel();
    }

  private:
    Cell DressedCell(const QModelIndex& index) const;
    // Validates a drop; answers the operation and the (possibly moved) target.
    unsigned Validate(const DraggingInfo& info, int row, const QModelIndex& parent) const;

    TableView& view_;
};

}  // namespace platform::kit
