#pragma once
// The editor of a pop-up column's cells: a menu of the column's titles whose chosen index
// goes back through the model to the data source.

#include <QStyledItemDelegate>

#include "Platform/Kit/Widgets/Tables/DropTarget.h"

namespace platform::kit {

class PopUpCellDelegate : public QStyledItemDelegate {
  public:
    PopUpCellDelegate(TableColumn column, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

  private:
    TableColumn column_;
};

}  // namespace platform::kit
