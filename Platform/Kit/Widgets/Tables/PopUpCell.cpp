/*
 * Edits a cell through a pop-up menu: the model's edit value picks the entry shown, and a choice
 * writes its index back and closes the menu.
 */
#include "Platform/Kit/Widgets/Tables/PopUpCell.h"

#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace platform::kit {

PopUpCellDelegate::PopUpCellDelegate(TableColumn column, QObject* parent)
    : QStyledItemDelegate(parent), column_(std::move(column)) {}

QWidget* PopUpCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex&) const {
    auto* popUp = new PopUpButton(parent);
    // A title without a matching tag gets a default one, so the tags may be fewer than the titles.
    for (qsizetype i = 0; i < column_.popUpTitles.size(); ++i)
        popUp->addItemWithTitle(column_.popUpTitles[i], column_.popUpTags.value(i));
    popUp->setAccessibleName(column_.title);
    // A choice ends the edit at once, as a cell's menu does.
    auto* self = const_cast<PopUpCellDelegate*>(this);  // Qt's editor hooks are const
    connect(popUp, &QComboBox::activated, self, [self, popUp] {
        // The commit comes first because it still reads the menu, which closing gives up.
        emit self->commitData(popUp);
        emit self->closeEditor(popUp);
    });
    return popUp;
}

void PopUpCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    // The edit value is an index into the titles; one that is not a number becomes 0, the first
    // entry.
    static_cast<PopUpButton*>(editor)->selectItemAtIndex(index.data(Qt::EditRole).toInt());
}

void PopUpCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const {
    const int chosen = static_cast<PopUpButton*>(editor)->currentIndex();
    // With no current entry the index is -1, and the stored value is left alone.
    if (chosen >= 0)
        model->setData(index, chosen, Qt::EditRole);
}

}  // namespace platform::kit
