#pragma once
// The Qt model behind tables and outlines: values by column identifier, cells dressed by the
// delegate, edits, drags and drops, all forwarded to the view's data source.

#include <QAbstractItemModel>

#include <vector>

#include "Platform/Kit/Widgets/Tables/DropTarget.h"

namespace platform::kit {

class ColumnModel : public QAbstractItemModel {
  public:
    ColumnModel(const std::vector<TableColumn>& columns, const QStringList& draggedTypes)
        : columns_(columns), draggedTypes_(draggedTypes) {}

    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    // Tests call these two directly, as a drop would.
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    virtual void reset();
    // Ticks or unticks the row's box, as a click on it does; false for a row without an
    // editable tick box.
    bool toggleTickBox(const QModelIndex& row);

  protected:
    virtual bool HasDataSource() const = 0;
    virtual QVariant Value(const QModelIndex& index, const QString& column) const = 0;
    virtual void Dress(const QModelIndex& index, const QString& column, Cell& cell) const = 0;
    virtual void Store(const QModelIndex& index, const QString& column, const QVariant& value) = 0;
    // Whether the data source lets this row's cell of an editable column be edited.
    virtual bool Editable(const QModelIndex& index, const QString& column) const = 0;
    // Sets the view's proposed drop target, asks the data source, answers the operation.
    virtual unsigned Validate(const DraggingInfo& info, int row,
                              const QModelIndex& parent) const = 0;
    // Hands the drop, at the target validation left, to the data source.
    virtual bool Accept(const DraggingInfo& info) = 0;

  private:
    bool CellEditable(const QModelIndex& index) const;

    const std::vector<TableColumn>& columns_;
    const QStringList& draggedTypes_;
};

}  // namespace platform::kit
