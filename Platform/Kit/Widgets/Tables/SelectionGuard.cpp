#include "Platform/Kit/Widgets/Tables/SelectionGuard.h"

#include <algorithm>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Tables/ColumnModel.h"

namespace platform::kit {

SelectionGuard::SelectionGuard(QAbstractItemView* view, QString notification, const void* object,
                               Refusal refusal, Key key)
    : QItemSelectionModel(view->model(), view),
      notification_(std::move(notification)),
      object_(object),
      refusal_(std::move(refusal)),
      key_(std::move(key)) {
    connect(this, &QItemSelectionModel::selectionChanged, this, [this] {
        if (!quiet_)
            NoteChange();
    });
}

std::vector<SelectionGuard::Run> SelectionGuard::runsOf(const QItemSelection& selection) {
    std::vector<Run> runs;
    runs.reserve(static_cast<size_t>(selection.size()));
    for (const QItemSelectionRange& range : selection) {
        if (range.isValid())
            runs.push_back({range.parent(), range.top(), range.bottom(), range.topLeft(),
                            range.bottomRight()});
    }
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) {
        return a.parent != b.parent ? a.parent < b.parent : a.first < b.first;
    });
    std::vector<Run> merged;
    for (const Run& run : runs) {
        Run* back = merged.empty() ? nullptr : &merged.back();
        if (back == nullptr || back->parent != run.parent || run.first > back->last + 1) {
            merged.push_back(run);
        } else if (run.last > back->last) {
            back->last = run.last;
            back->lastCell = run.lastCell;
        }
    }
    return merged;
}

// A row counts once, whichever of its cells was chosen (a click on any column); the rows
// refused split their run, and every other row stays in it: one range per run, which Qt
// merges with the others range by range.
QItemSelection SelectionGuard::Allowed(const QItemSelection& selection) const {
    QItemSelection allowed;
    for (const Run& run : runsOf(selection)) {
        const int lastColumn = std::max(model()->columnCount(run.parent) - 1, 0);
        for (int row = run.first; row <= run.last;) {
            const int refused = std::clamp(refusal_(run.parent, row, run.last), row, run.last + 1);
            if (refused > row)
                allowed.append(
                    QItemSelectionRange(model()->index(row, 0, run.parent),
                                        model()->index(refused - 1, lastColumn, run.parent)));
            row = refused + 1;
        }
    }
    return allowed;
}

void SelectionGuard::select(const QItemSelection& selection, SelectionFlags command) {
    TickForAssistiveToggle(selection, command);
    if (!(command & (Select | Toggle))) {
        QItemSelectionModel::select(selection, command | Rows);
        return;
    }
    QItemSelectionModel::select(Allowed(selection), command | Rows);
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

QItemSelection SelectionGuard::rowsSelection(const QAbstractItemModel& model, QList<int> rows) {
    const int count = model.rowCount();
    rows.removeIf([count](int row) { return row < 0 || row >= count; });
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QItemSelection selection;
    for (qsizetype i = 0; i < rows.size();) {
        const int first = rows[i];
        int last = first;
        while (++i < rows.size() && rows[i] == last + 1)
            last = rows[i];
        selection.select(model.index(first, 0), model.index(last, 0));
    }
    return selection;
}

std::vector<SelectionGuard::Run> SelectionGuard::selectedRuns() const {
    return runsOf(selection());
}

int SelectionGuard::selectedRowCount() const {
    int count = 0;
    for (const Run& run : selectedRuns())
        count += run.count();
    return count;
}

std::vector<SelectionGuard::Mark> SelectionGuard::Marks() const {
    std::vector<Mark> marks;
    for (const Run& run : selectedRuns()) {
        marks.push_back(
            {key_(run.parent), run.first, run.last, key_(run.firstCell), key_(run.lastCell)});
    }
    // By the parents' keys: a reload makes new indexes for the same items.
    std::sort(marks.begin(), marks.end(), [](const Mark& a, const Mark& b) {
        return a.parent != b.parent ? a.parent < b.parent : a.first < b.first;
    });
    return marks;
}

void SelectionGuard::NoteChange() {
    std::vector<Mark> now = Marks();
    if (now == last_)
        return;
    last_ = std::move(now);
    NotificationCenter::defaultCenter().post(notification_, object_);
}

}  // namespace platform::kit
