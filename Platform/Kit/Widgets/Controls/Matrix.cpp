/*
 * Stacks radio buttons in a column and uses each cell's row as its id in the button group, so rows
 * are looked up through the group and tags through the cells. Selecting by code checks the cell
 * without a click, so an action connected to the group's idClicked does not run.
 */
#include "Platform/Kit/Widgets/Controls/Matrix.h"

#include <QVBoxLayout>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"

namespace platform::kit {

Matrix::Matrix(QWidget* parent) : QWidget(parent), group_(this) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

QRadioButton* Matrix::addCell(const QString& title, int tag) {
    auto* cell = new QRadioButton(title, this);
    // Read before the cell joins the group: the first cell gets row 0, the third row 2.
    const int row = numberOfRows();
    // Uses the matrix's name as it is now, so that name must be set before cells are added.
    named(cell, objectName() + QStringLiteral("Cell%1").arg(row), title);
    setTag(cell, tag);
    group_.addButton(cell, row);
    layout()->addWidget(cell);
    return cell;
}

QRadioButton* Matrix::cellAtRow(int row) const {
    return static_cast<QRadioButton*>(group_.button(row));
}

int Matrix::selectedRow() const {
    return group_.checkedId();
}

int Matrix::selectedTag() const {
    const QAbstractButton* cell = group_.checkedButton();
    return cell != nullptr ? tag(cell) : -1;
}

void Matrix::selectCellAtRow(int row) {
    if (QRadioButton* cell = cellAtRow(row))
        cell->setChecked(true);
}

bool Matrix::selectCellWithTag(int wanted) {
    // With duplicate tags the first match wins; with none the selection stays as it was.
    for (QAbstractButton* cell : group_.buttons()) {
        if (tag(cell) == wanted) {
            cell->setChecked(true);
            return true;
        }
    }
    return false;
}

}  // namespace platform::kit
