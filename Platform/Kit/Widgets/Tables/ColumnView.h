#pragma once
// What a table and an outline view share: identified columns, registered drag types, the
// click and double-click actions, the adapter model and the guarded selection.

#include <QAbstractItemView>

#include <memory>
#include <vector>

#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "Platform/Kit/Widgets/Tables/PopUpCell.h"
#include "Platform/Kit/Widgets/Tables/SelectionGuard.h"

namespace platform::kit {

template <class ViewBase, class Model>
class ColumnView : public ViewBase {
  public:
    void addTableColumn(TableColumn column, int width = 0) {
        const int index = static_cast<int>(columns_.size());
        if (column.kind == ColumnKind::PopUp)
            this->setItemDelegateForColumn(index, new PopUpCellDelegate(column, this));
        columns_.push_back(std::move(column));
        model_->reset();
        if (width > 0)
            this->setColumnWidth(index, width);
    }
    const std::vector<TableColumn>& tableColumns() const { return columns_; }

    // Pasteboard types a drop may carry; others are refused before the data source is asked.
    void registerForDraggedTypes(const QStringList& types) {
        draggedTypes_ = types;
        this->setAcceptDrops(!types.isEmpty());
    }
    const QStringList& registeredDraggedTypes() const { return draggedTypes_; }

    void setAction(Action action) { action_ = std::move(action); }
    void setDoubleAction(Action action) { doubleAction_ = std::move(action); }
    void deselectAll() { this->selectionModel()->clearSelection(); }
    // Counted from the selected ranges, never row by row.
    int numberOfSelectedRows() const { return Guard()->selectedRowCount(); }
    // Whether a cell's editor is open.
    bool isEditing() const { return this->state() == QAbstractItemView::EditingState; }

    // The Qt model; tests call its drop methods directly.
    Model* adapter() const { return model_.get(); }

  protected:
    explicit ColumnView(QWidget* parent) : ViewBase(parent) {}
    ~ColumnView() override { this->setModel(nullptr); }

    // Called by the view's constructor once it can make its model.
    void Install(std::unique_ptr<Model> model, const QString& notification,
                 SelectionGuard::Refusal refusal, SelectionGuard::Key key) {
        model_ = std::move(model);
        this->setModel(model_.get());
        this->setSelectionModel(
            new SelectionGuard(this, notification, this, std::move(refusal), std::move(key)));
        this->setSelectionBehavior(QAbstractItemView::SelectRows);
        this->setSelectionMode(QAbstractItemView::ExtendedSelection);
        this->setDragDropMode(QAbstractItemView::DragDrop);
        this->setDropIndicatorShown(true);
        this->setAlternatingRowColors(true);
        // A double-click belongs to the double action; a second click on a selected row, or
        // the edit key, starts editing.
        this->setEditTriggers(QAbstractItemView::SelectedClicked |
                              QAbstractItemView::EditKeyPressed);
        QObject::connect(this, &QAbstractItemView::clicked, this, [this] {
            if (action_)
                action_(this);
        });
        QObject::connect(this, &QAbstractItemView::doubleClicked, this, [this] {
            if (doubleAction_)
                doubleAction_(this);
        });
    }
    SelectionGuard* Guard() const { return static_cast<SelectionGuard*>(this->selectionModel()); }
    bool EditCell(const QModelIndex& cell) {
        if (!(cell.flags() & Qt::ItemIsEditable))
            return false;
        this->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::NoUpdate);
        this->edit(cell);
        return isEditing();
    }

    std::vector<TableColumn> columns_;
    QStringList draggedTypes_;
    std::unique_ptr<Model> model_;

  private:
    Action action_;
    Action doubleAction_;
};

}  // namespace platform::kit
