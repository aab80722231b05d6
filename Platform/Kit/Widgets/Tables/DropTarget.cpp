#include "Platform/Kit/Widgets/Tables/DropTarget.h"

#include <algorithm>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace platform::kit {

QObject* DraggingInfo::draggingSource(const QStringList& types) const {
    for (const QString& type : types) {
        if (QObject* owner = pasteboard_.owner(type))
            return owner;
    }
    return nullptr;
}

std::optional<DraggingInfo> acceptableDrag(const QMimeData* data, const QStringList& registered) {
    if (data == nullptr)
        return std::nullopt;
    DraggingInfo info(*data);
    if (info.draggingPasteboard().types(registered).isEmpty())
        return std::nullopt;
    return info;
}

QStringList mimeTypesOf(const QStringList& types) {
    QStringList mimeTypes;
    for (const QString& type : types)
        mimeTypes << Pasteboard::mimeTypeOf(type);
    return mimeTypes;
}

Qt::DropActions dropActionsOf(unsigned operation) {
    Qt::DropActions actions;
    if (operation & kDragOperationCopy)
        actions |= Qt::CopyAction;
    if (operation & (kDragOperationMove | kDragOperationGeneric))
        actions |= Qt::MoveAction;
    if (operation & kDragOperationLink)
        actions |= Qt::LinkAction;
    return actions;
}

QVariant cellData(const TableColumn& column, const QVariant& value, const Cell& cell, int role) {
    const bool box = column.kind == ColumnKind::CheckBox;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return box ? QVariant() : value;
        case Qt::CheckStateRole:
            if (!box)
                return {};
            return cell.state.value_or(value.toInt()) != 0 ? Qt::Checked : Qt::Unchecked;
        case Qt::ForegroundRole:
            return cell.textColor.isValid() ? QVariant(cell.textColor) : QVariant();
        case Qt::DecorationRole:
            return cell.image.isNull() ? QVariant() : QVariant(cell.image);
        default:
            return {};
    }
}

Qt::ItemFlags cellFlags(const TableColumn& column, const Cell& cell) {
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (cell.enabled)
        flags |= Qt::ItemIsEnabled;
    if (column.editable)
        flags |= column.kind == ColumnKind::CheckBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

QVariant editedValue(const TableColumn& column, const QVariant& value, int role) {
    if (!column.editable)
        return {};
    if (column.kind == ColumnKind::CheckBox)
        return role == Qt::CheckStateRole ? QVariant(value.toInt() == Qt::Checked ? 1 : 0)
                                          : QVariant();
    return role == Qt::EditRole ? value : QVariant();
}

SelectionGuard::SelectionGuard(QAbstractItemView* view, QString notification, const void* object,
                               Allow allow, Key key)
    : QItemSelectionModel(view->model(), view),
      notification_(std::move(notification)),
      object_(object),
      allow_(std::move(allow)),
      key_(std::move(key)) {
    connect(this, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!quiet_)
            NoteChange();
    });
}

void SelectionGuard::select(const QItemSelection& selection, SelectionFlags command) {
    if (!(command & (Select | Toggle))) {
        QItemSelectionModel::select(selection, command | Rows);
        return;
    }
    QItemSelection allowed;
    for (const QItemSelectionRange& range : selection) {
        for (const QModelIndex& index : range.indexes()) {
            if (index.column() == 0 && allow_(index))
                allowed.select(index, index);
        }
    }
    QItemSelectionModel::select(allowed, command | Rows);
}

void SelectionGuard::select(const QModelIndex& index, SelectionFlags command) {
    select(QItemSelection(index, index), command);
}

std::vector<quintptr> SelectionGuard::Current() const {
    std::vector<quintptr> keys;
    for (const QModelIndex& index : selectedRows())
        keys.push_back(key_(index));
    std::sort(keys.begin(), keys.end());
    return keys;
}

void SelectionGuard::NoteChange() {
    std::vector<quintptr> now = Current();
    if (now == last_)
        return;
    last_ = std::move(now);
    NotificationCenter::defaultCenter().post(notification_, object_);
}

void connectActions(QAbstractItemView* view, const Action* action, const Action* doubleAction,
                    QObject* sender) {
    QObject::connect(view, &QAbstractItemView::clicked, view, [action, sender] {
        if (*action)
            (*action)(sender);
    });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view, [doubleAction, sender] {
        if (*doubleAction)
            (*doubleAction)(sender);
    });
}

}  // namespace platform::kit
