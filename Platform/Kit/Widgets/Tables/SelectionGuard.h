#pragma once
// The selection of tables and outlines: it keeps refused rows out and reports each change of
// the selected set once. A band of a million rows is held as the runs of siblings it spans,
// never row by row: the selection is read, counted and compared by its runs.

#include <QAbstractItemView>
#include <QItemSelectionModel>

#include <functional>
#include <vector>

namespace platform::kit {

class SelectionGuard : public QItemSelectionModel {
  public:
    // The first row from `row` to `last` below `parent` that may not be selected; `last` + 1
    // when every one may.
    using Refusal = std::function<int(const QModelIndex& parent, int row, int last)>;
    using Key = std::function<quintptr(const QModelIndex&)>;

    // Selected siblings, `first` to `last`, whole rows; a cell of each end as the selection
    // holds it (an adapter may tell from it what the row held when it was chosen).
    struct Run {
        QModelIndex parent;
        int first = 0;
        int last = 0;
        QModelIndex firstCell;
        QModelIndex lastCell;
        int count() const { return last - first + 1; }
    };

    SelectionGuard(QAbstractItemView* view, QString notification, const void* object,
                   Refusal refusal, Key key);

    void select(const QItemSelection& selection, SelectionFlags command) override;
    void select(const QModelIndex& index, SelectionFlags command) override;
    // The selected rows, in runs of siblings that neither overlap nor touch, sorted by
    // parent and row.
    std::vector<Run> selectedRuns() const;
    int selectedRowCount() const;
    // Posts when the selected set differs from the last one posted.
    void NoteChange();
    // Forgets changes during a reload; the set is compared again afterwards.
    void setQuiet(bool quiet) { quiet_ = quiet; }

    // The runs `selection` covers, merged.
    static std::vector<Run> runsOf(const QItemSelection& selection);
    // The rows of `rows` that the model's root has, in one range per run of adjacent rows.
    static QItemSelection rowsSelection(const QAbstractItemModel& model, QList<int> rows);

  private:
    // What a run of the selected set is compared by: its parent's key, its rows, and the
    // keys of its ends.
    struct Mark {
        quintptr parent;
        int first;
        int last;
        quintptr firstKey;
        quintptr lastKey;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> Marks() const;
    QItemSelection Allowed(const QItemSelection& selection) const;
    void TickForAssistiveToggle(const QItemSelection& selection, SelectionFlags command);

    QString notification_;
    const void* object_;
    Refusal refusal_;
    Key key_;
    std::vector<Mark> last_;
    bool quiet_ = false;
};

}  // namespace platform::kit
