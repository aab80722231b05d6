#include "Platform/Kit/Widgets/Tables/DropTarget.h"

#include <algorithm>

#include <QSet>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Tables/ColumnModel.h"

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
    TickForAssistiveToggle(selection, command);
    if (!(command & (Select | Toggle))) {
        QItemSelectionModel::select(selection, command | Rows);
        return;
    }
    // A row counts once, whichever of its cells was chosen (a click on any column); each
    // row is asked once, however many rows the selection holds.
    QItemSelection allowed;
    QSet<QModelIndex> seen;
    for (const QItemSelectionRange& range : selection) {
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const QModelIndex row = model()->index(r, 0, range.parent());
            if (!seen.contains(row) && allow_(row)) {
                seen.insert(row);
                allowed.select(row, row);
            }
        }
    }
    QItemSelectionModel::select(allowed, command | Rows);
}

void SelectionGuard::select(const QModelIndex& index, SelectionFlags command) {
    select(QItemSelection(index, index), command);
}

void SelectionGuard::TickForAssistiveToggle(const QItemSelection& selection,
                                            SelectionFlags command) {
    // An assistive tool's Toggle of a row's cell reaches the table as this plain selection
    // (or deselection) of that one row; clicks, keys and the program select otherwise. In a
    // table of tick boxes a person toggling a row means its box: it is ticked as a click does.
    if ((command != (Select | Rows) && command != (Deselect | Rows)) || selection.size() != 1 ||
        selection.front().top() != selection.front().bottom())
        return;
    if (auto* columns = dynamic_cast<ColumnModel*>(const_cast<QAbstractItemModel*>(model())))
        columns->toggleTickBox(selection.front().topLeft());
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

}  // namespace platform::kit
