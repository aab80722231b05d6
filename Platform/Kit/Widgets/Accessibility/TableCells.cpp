/*
 * Wraps Qt's accessible of an item view in a Table, which answers most questions by asking Qt's
 * and hands out its cells as Cells. A Cell forwards in the same way but also reports a disabled
 * model item as disabled. Both hold Qt's objects by id and look them up at each call, because Qt
 * may delete them meanwhile; a failed lookup gives an empty answer. Where the view selects whole
 * rows, selection counts and lists come from the selection's runs. itemViewAccessible builds the
 * Table, with a flag that lets Qt's own accessible be made first.
 */
#include "Platform/Kit/Widgets/Accessibility/TableCells.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QHash>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "Platform/Kit/Widgets/Tables/SelectionGuard.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace platform::kit {
namespace {

// Qt's own accessible of a table is asked for while ours is being made.
thread_local bool askingQt = false;

// Null for an id that is no longer registered. Zero stands for "no id", which is also what a
// lookup in `cells_` gives for a missing key.
QAccessibleInterface* Known(QAccessible::Id id) {
    return id != 0 ? QAccessible::accessibleInterface(id) : nullptr;
}

class Table;

// One of Qt's cells, by its id: all it says, with its disabled state added.
class Cell final : public QAccessibleInterface {
  public:
    // `table` must outlive the cell, which keeps a plain pointer to it; the table's destructor
    // deletes its cells for that reason.
    Cell(const Table* table, QAccessible::Id inner) : table_(table), inner_(inner) {}
    QAccessibleInterface* Inner() const { return Known(inner_); }

    bool isValid() const override {
        const QAccessibleInterface* cell = Inner();
        return cell != nullptr && cell->isValid();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        const QAccessibleInterface* cell = Inner();
        return cell != nullptr ? cell->window() : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const QAccessibleInterface* cell = Inner();
        return cell != nullptr ? cell->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (QAccessibleInterface* cell = Inner())
            cell->setText(t, text);
    }
    QRect rect() const override {
        const QAccessibleInterface* cell = Inner();
        return cell != nullptr ? cell->rect() : QRect();
    }
    QAccessible::Role role() const override {
        const QAccessibleInterface* cell = Inner();
        return cell != nullptr ? cell->role() : QAccessible::Cell;
    }
    QAccessible::State state() const override;
    // The interfaces are those of Qt's cell, so a tool asking for the row or column gets Qt's
    // answer directly.
    void* interface_cast(QAccessible::InterfaceType t) override {
        QAccessibleInterface* cell = Inner();
        return cell != nullptr ? cell->interface_cast(t) : nullptr;
    }

  private:
    const Table* table_;
    QAccessible::Id inner_;
};

// Qt's table of `view`, by its id, handing out its cells as Cells.
class Table final : public QAccessibleInterface, public QAccessibleTableInterface {
  public:
    Table(QAbstractItemView* view, QAccessible::Id inner) : view_(view), inner_(inner) {}
    // The cells go first, as they point back to this table. Qt's table is deleted here as well,
    // unless it is already gone.
    ~Table() override {
        for (const QAccessible::Id cell : std::as_const(cells_))
            QAccessible::deleteAccessibleInterface(cell);
        if (Known(inner_) != nullptr)
            QAccessible::deleteAccessibleInterface(inner_);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    QAbstractItemView* view() const { return view_; }

    // A cell of Qt's table as ours; anything else (a header) as it is.
    QAccessibleInterface* Ours(QAccessibleInterface* qt) const {
        // Only objects with a cell interface are wrapped; null and headers pass through.
        if (qt == nullptr || qt->tableCellInterface() == nullptr)
            return qt;
        // Gives the id Qt's cell is registered under, registering it when it is not yet.
        const QAccessible::Id id = QAccessible::uniqueId(qt);
        // Asking again for the same cell returns the same Cell, not a new one each time.
        if (QAccessibleInterface* known = Known(cells_.value(id)))
            return known;
        auto* cell = new Cell(this, id);
        // Registering gives the Cell an id of its own and hands it to Qt's cache, so it is deleted
        // through that id. An old entry for the same Qt cell is overwritten.
        cells_.insert(id, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    bool isValid() const override {
        const QAccessibleInterface* table = Inner();
        // Both must still be there: the view can be destroyed, and Qt's table can be dropped,
        // before this object is.
        return view_ != nullptr && table != nullptr && table->isValid();
    }
    QObject* object() const override { return view_; }
    QWindow* window() const override { return Inner() != nullptr ? Inner()->window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
        QAccessible::Relation match) const override {
        return Inner() != nullptr ? Inner()->relations(match)
                                  : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    QAccessibleInterface* focusChild() const override {
        return Inner() != nullptr ? Ours(Inner()->focusChild()) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        return Inner() != nullptr ? Ours(Inner()->childAt(x, y)) : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return Inner() != nullptr ? Inner()->parent() : nullptr;
    }
    QAccessibleInterface* child(int index) const override {
        return Inner() != nullptr ? Ours(Inner()->child(index)) : nullptr;
    }
    int childCount() const override { return Inner() != nullptr ? Inner()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (Inner() == nullptr)
            return -1;
        // Tools pass back the Cells they were given, which Qt's table does not know, so the cell
        // is exchanged for Qt's own before the search. A header is passed as it is.
        const auto* cell = dynamic_cast<const Cell*>(child);
        return Inner()->indexOfChild(cell != nullptr ? cell->Inner() : child);
    }
    QString text(QAccessible::Text t) const override {
        return Inner() != nullptr ? Inner()->text(t) : QString();
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (Inner() != nullptr)
            Inner()->setText(t, text);
    }
    QRect rect() const override { return Inner() != nullptr ? Inner()->rect() : QRect(); }
    QAccessible::Role role() const override {
        return Inner() != nullptr ? Inner()->role() : QAccessible::Table;
    }
    QAccessible::State state() const override {
        return Inner() != nullptr ? Inner()->state() : QAccessible::State();
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The table interface has to be this object; Qt's would hand out unwrapped cells and count
        // the selection the slow way. Other interfaces come from Qt's table.
        if (t == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return Inner() != nullptr ? Inner()->interface_cast(t) : nullptr;
    }

    QAccessibleInterface* caption() const override {
        return QtTable() != nullptr ? QtTable()->caption() : nullptr;
    }
    QAccessibleInterface* summary() const override {
        return QtTable() != nullptr ? QtTable()->summary() : nullptr;
    }
    QAccessibleInterface* cellAt(int row, int column) const override {
        return QtTable() != nullptr ? Ours(QtTable()->cellAt(row, column)) : nullptr;
    }
    int columnCount() const override { return QtTable() != nullptr ? QtTable()->columnCount() : 0; }
    int rowCount() const override { return QtTable() != nullptr ? QtTable()->rowCount() : 0; }
    int selectedCellCount() const override {
        // Each selected row counts with all its columns: 3 rows in a table of 4 columns give 12
        // cells.
        if (WholeRows())
            return RunsRowCount() * columnCount();
        return QtTable() != nullptr ? QtTable()->selectedCellCount() : 0;
    }
    int selectedColumnCount() const override {
        return QtTable() != nullptr ? QtTable()->selectedColumnCount() : 0;
    }
    int selectedRowCount() const override {
        if (WholeRows())
            return RunsRowCount();
        return QtTable() != nullptr ? QtTable()->selectedRowCount() : 0;
    }
    QString columnDescription(int column) const override {
        return QtTable() != nullptr ? QtTable()->columnDescription(column) : QString();
    }
    QString rowDescription(int row) const override {
        return QtTable() != nullptr ? QtTable()->rowDescription(row) : QString();
    }
    QList<QAccessibleInterface*> selectedCells() const override {
        QList<QAccessibleInterface*> cells;
        // Goes row by row, each from the first column to the last, and makes a Cell for every one
        // not met before. A large selection is therefore costly to list, unlike to count.
        if (WholeRows()) {
            for (const int row : selectedRows())
                for (int column = 0; column < columnCount(); ++column)
                    cells.append(cellAt(row, column));
        } else if (QtTable() != nullptr) {
            // Here Qt's own list is used, and its cells are still wrapped.
            for (QAccessibleInterface* cell : QtTable()->selectedCells())
                cells.append(Ours(cell));
        }
        return cells;
    }
    QList<int> selectedColumns() const override {
        return QtTable() != nullptr ? QtTable()->selectedColumns() : QList<int>();
    }
    QList<int> selectedRows() const override {
        // A run includes both its ends: one from 2 to 4 adds rows 2, 3 and 4.
        if (!WholeRows())
            return QtTable() != nullptr ? QtTable()->selectedRows() : QList<int>();
        QList<int> rows;
        for (const SelectionGuard::Run& run : RootRuns())
            for (int row = run.first; row <= run.last; ++row)
                rows.append(row);
        return rows;
    }
    bool isColumnSelected(int column) const override {
        return QtTable() != nullptr && QtTable()->isColumnSelected(column);
    }
    // A question about a single row goes to Qt, as it needs no list of the selection.
    bool isRowSelected(int row) const override {
        return QtTable() != nullptr && QtTable()->isRowSelected(row);
    }
    bool selectRow(int row) override { return QtTable() != nullptr && QtTable()->selectRow(row); }
    bool selectColumn(int column) override {
        return QtTable() != nullptr && QtTable()->selectColumn(column);
    }
    bool unselectRow(int row) override {
        return QtTable() != nullptr && QtTable()->unselectRow(row);
    }
    bool unselectColumn(int column) override {
        return QtTable() != nullptr && QtTable()->unselectColumn(column);
    }
    void modelChange(QAccessibleTableModelChangeEvent* event) override {
        // Qt's table has to handle the change first: the loop below finds stale entries by
        // checking which of Qt's cells are gone afterwards.
        if (QtTable() != nullptr)
            QtTable()->modelChange(event);
        // Qt drops the cells a change makes stale: ours of them go too.
        for (auto it = cells_.begin(); it != cells_.end();) {
            if (Known(it.key()) != nullptr) {
                ++it;
                continue;
            }
            QAccessible::deleteAccessibleInterface(it.value());
            // erase() returns the next entry, so the loop steps forward itself only for entries it
            // keeps.
            it = cells_.erase(it);
        }
    }

  private:
    // Looked up anew at each call and not kept, since the pointer would dangle once Qt deletes its
    // table.
    QAccessibleInterface* Inner() const { return Known(inner_); }

    // A reader asks how many rows are chosen at every change; Qt's table lists every chosen
    // index to count them, a quarter of a second for 200,000 rows. Whole rows of a flat view
    // are counted from the selection's runs instead.
    bool WholeRows() const {
        // RootRuns() uses the view and its selection model without checking them, so its callers
        // test this first.
        return view_ != nullptr && view_->selectionModel() != nullptr &&
               view_->selectionBehavior() == QAbstractItemView::SelectRows;
    }
    std::vector<SelectionGuard::Run> RootRuns() const {
        std::vector<SelectionGuard::Run> runs =
            SelectionGuard::runsOf(view_->selectionModel()->selection());
        // A run's rows are numbered within its parent. Row 2 under an expanded item would
        // otherwise be taken for row 2 of the top level, so only runs directly under the view's
        // root stay.
        std::erase_if(runs, [root = QModelIndex(view_->rootIndex())](
                                const SelectionGuard::Run& run) { return run.parent != root; });
        return runs;
    }
    // Adds up the lengths of the runs, so the cost follows the number of runs and not of rows: one
    // run over 200,000 rows is a single addition.
    int RunsRowCount() const {
        int count = 0;
        for (const SelectionGuard::Run& run : RootRuns())
            count += run.count();
        return count;
    }
    // Null when Qt's table is gone or offers no table interface, which is why the callers test it.
    QAccessibleTableInterface* QtTable() const {
        QAccessibleInterface* table = Inner();
        return table != nullptr ? table->tableInterface() : nullptr;
    }

    // Turns null by itself when the view is destroyed, which this object may outlive.
    QPointer<QAbstractItemView> view_;
    QAccessible::Id inner_;
    // Mutable because the const lookups, such as child() and cellAt(), make and record Cells as
    // they are asked for.
    mutable QHash<QAccessible::Id, QAccessible::Id> cells_;  // Qt's cell, ours
};

// Asks Qt for the view's registered accessible. Defined down here because Table is only declared
// where Cell is written.
QAccessibleInterface* Cell::parent() const {
    return QAccessible::queryAccessibleInterface(table_->view());
}

QAccessible::State Cell::state() const {
    QAccessibleInterface* cell = Inner();
    if (cell == nullptr)
        return {};
    QAccessible::State state = cell->state();
    const QAbstractItemView* view = table_->view();
    const QAccessibleTableCellInterface* place = cell->tableCellInterface();
    if (view != nullptr && view->model() != nullptr && place != nullptr) {
        // Leads from Qt's cell back to the model's item: the row and column count from the view's
        // root, so the root index must be passed, or a view showing a subtree would test the wrong
        // item.
        const QModelIndex index =
            view->model()->index(place->rowIndex(), place->columnIndex(), view->rootIndex());
        // Only ever adds the disabled mark; a state that Qt already reports is left as it is.
        if (index.isValid() && !(index.flags() & Qt::ItemIsEnabled))
            state.disabled = true;
    }
    return state;
}

}  // namespace

QAccessibleInterface* tableAccessible(const QString&, QObject* object) {
    // An object that is not a TableView becomes null in the cast, and the function below answers
    // null for it.
    return itemViewAccessible(dynamic_cast<TableView*>(object));
}

QAccessibleInterface* itemViewAccessible(QAbstractItemView* view) {
    // The query below can come back here through the accessible factories. Answering null then
    // lets Qt go on to its own accessible; without the flag the calls would repeat without end.
    if (view == nullptr || askingQt)
        return nullptr;
    askingQt = true;
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(view);
    askingQt = false;
    // A view whose accessible has no table interface is not wrapped, as Table would have nothing
    // to forward to.
    if (qt == nullptr || qt->tableInterface() == nullptr)
        return nullptr;
    // Only the id is passed on. Qt's table stays registered under it until Table's destructor or
    // Qt removes it.
    return new Table(view, QAccessible::uniqueId(qt));
}

}  // namespace platform::kit
