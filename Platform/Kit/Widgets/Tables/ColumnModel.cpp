/*
 * Answers Qt's model calls by turning an index into a column and its identifier, then asking the
 * subclass's hooks for the rest. Reading splits in two: text and pop-up choices come straight from
 * Value, while colour, image and tick state first pass through Dress. Every hook call sits behind
 * HasDataSource, so without a source cells are empty and edits and drops are refused. Edits go
 * through CellEditable before Store, and drops through Validate before Accept.
 */
#include "Platform/Kit/Widgets/Tables/ColumnModel.h"

namespace platform::kit {

int ColumnModel::columnCount(const QModelIndex& parent) const {
    // The root's invalid index has column -1 and so gets the full count; below it only column 0
    // carries children.
    return parent.column() > 0 ? 0 : static_cast<int>(columns_.size());
}

QVariant ColumnModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !HasDataSource())
        return {};
    const TableColumn& column = columns_[index.column()];
    const bool box = column.kind == ColumnKind::CheckBox;
    if (column.kind == ColumnKind::PopUp && (role == Qt::DisplayRole || role == Qt::EditRole)) {
        const int chosen = Value(index, column.identifier).toInt();
        if (role == Qt::EditRole)
            return chosen;
        // A stored choice outside the titles shows as empty text, while the edit role still hands
        // out the raw number.
        return chosen >= 0 && chosen < column.popUpTitles.size() ? column.popUpTitles[chosen]
                                                                 : QString();
    }
    // The text is the data source's alone: a type-ahead reads it for every row, and a
    // delegate's dressing (an icon) is for the rows drawn.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return box ? QVariant() : Value(index, column.identifier);
    if (role != Qt::CheckStateRole && role != Qt::ForegroundRole && role != Qt::DecorationRole)
        return {};
    Cell cell;
    Dress(index, column.identifier, cell);
    switch (role) {
        case Qt::CheckStateRole:
            if (!box)
                return {};
            // The state set while dressing wins over the stored value, though Value is called
            // either way. Any nonzero number ticks the box, so -1 does too.
            return cell.state.value_or(Value(index, column.identifier).toInt()) != 0
                       ? Qt::Checked
                       : Qt::Unchecked;
        case Qt::ForegroundRole:
            return cell.textColor.isValid() ? QVariant(cell.textColor) : QVariant();
        default:
            return cell.image.isNull() ? QVariant() : QVariant(cell.image);
    }
}

bool ColumnModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || !HasDataSource())
        return false;
    const TableColumn& column = columns_[index.column()];
    if (!CellEditable(index))
        return false;
    QVariant stored;
    // Kind and role must match, or nothing is stored. A check box stores 1 only for Qt::Checked
    // (2); a partial state (1) is stored as 0. A pop-up takes only an index within its titles.
    if (column.kind == ColumnKind::CheckBox && role == Qt::CheckStateRole)
        stored = value.toInt() == Qt::Checked ? 1 : 0;
    else if (column.kind == ColumnKind::Text && role == Qt::EditRole)
        stored = value;
    else if (column.kind == ColumnKind::PopUp && role == Qt::EditRole && value.canConvert<int>() &&
             value.toInt() >= 0 && value.toInt() < column.popUpTitles.size())
        stored = value.toInt();
    else
        return false;
    Store(index, column.identifier, stored);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ColumnModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the space outside the items, which may still take a drop.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    const TableColumn& column = columns_[index.column()];
    Cell cell;
    // Flags are asked for far more often than cells are drawn, so the delegate is told to leave
    // out the image.
    cell.stateOnly = true;
    if (HasDataSource())
        Dress(index, column.identifier, cell);
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (cell.enabled)
        flags |= Qt::ItemIsEnabled;
    if (CellEditable(index))
        flags |= column.kind == ColumnKind::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

bool ColumnModel::CellEditable(const QModelIndex& index) const {
    const TableColumn& column = columns_[index.column()];
    // The column's own flag is tested first, so the data source is asked only about columns that
    // can be edited at all.
    return column.editable && HasDataSource() && Editable(index, column.identifier);
}

QVariant ColumnModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return {};
    return columns_[section].title;
}

QStringList ColumnModel::mimeTypes() const {
    QStringList mimeTypes;
    for (const QString& type : draggedTypes_)
        mimeTypes << Pasteboard::mimeTypeOf(type);
    return mimeTypes;
}

Qt::DropActions ColumnModel::supportedDropActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions ColumnModel::supportedDragActions() const {
    return Qt::CopyAction | Qt::MoveAction;
}

bool ColumnModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                  const QModelIndex& parent) const {
    const auto info = acceptableDrag(data, draggedTypes_);
    return info && HasDataSource() && Validate(*info, row, parent) != kDragOperationNone;
}

bool ColumnModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                               const QModelIndex& parent) {
    const auto info = acceptableDrag(data, draggedTypes_);
    // Validation runs again at the drop because it also sets the target that Accept reads; Accept
    // must follow it directly.
    if (!info || !HasDataSource() || Validate(*info, row, parent) == kDragOperationNone)
        return false;
    return Accept(*info);
}

bool ColumnModel::toggleTickBox(const QModelIndex& row) {
    // The first check box column decides: when its box is disabled or not editable the answer is
    // false, and later columns are not tried.
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].kind != ColumnKind::CheckBox)
            continue;
        const QModelIndex box = index(row.row(), static_cast<int>(i), row.parent());
        const Qt::ItemFlags boxFlags = flags(box);
        if (!(boxFlags & Qt::ItemIsUserCheckable) || !(boxFlags & Qt::ItemIsEnabled))
            return false;
        const bool ticked = data(box, Qt::CheckStateRole).toInt() == Qt::Checked;
        // Going through setData keeps the edit checks and the change signal the same as for a
        // click.
        return setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return false;
}

void ColumnModel::reset() {
    beginResetModel();
    endResetModel();
}

}  // namespace platform::kit
