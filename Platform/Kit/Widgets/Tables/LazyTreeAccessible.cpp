/*
 * Shows a tree view to assistive technology as a table of its visible rows, making cells and
 * column titles only when they are asked for. Children are numbered with the titles first, then
 * the cells row by row; child, cellAt and indexOfChild must all use this numbering. Kept files
 * each made interface under its number and trims those not asked for lately, and modelChange files
 * them again when rows move. What is dropped goes through Retire, which empties a cell at once and
 * leaves its deletion to later turns of the event loop.
 */
#include "Platform/Kit/Widgets/Tables/LazyTreeAccessible.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTimer>

#include <algorithm>

#include "Platform/Kit/Widgets/Tables/LazyTreeView.h"

namespace platform::kit {

namespace {

QRect GlobalRect(const QWidget* widget, const QRect& local) {
    return local.translated(widget->mapToGlobal(QPoint(0, 0)));
}

// A child of the view's table with nothing below it and nothing to change.
class ViewPart : public QAccessibleInterface {
  public:
    explicit ViewPart(LazyTreeView* view) : view_(view) {}
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}

  protected:
    // Becomes null when the view is destroyed; a part may outlive the view because its deletion is
    // put off, so isValid tests this first.
    QPointer<LazyTreeView> view_;
};

// One cell of the table, tied to a model item and not to a row number, so its row is worked out
// anew at each question.
class TreeCell : public ViewPart, public QAccessibleTableCellInterface {
  public:
    TreeCell(LazyTreeView* view, const QModelIndex& index) : ViewPart(view), index_(index) {}

    bool isValid() const override { return view_ != nullptr && index_.isValid(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    QString text(QAccessible::Text kind) const override {
        if (!isValid())
            return {};
        if (kind == QAccessible::Name) {
            // A text the model gives for accessibility goes before the displayed one, which lets a
            // cell without display text still have a name.
            const QVariant told = index_.data(Qt::AccessibleTextRole);
            return told.isValid() ? told.toString() : index_.data(Qt::DisplayRole).toString();
        }
        if (kind == QAccessible::Description)
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        return {};
    }

    QRect rect() const override {
        return isValid() ? GlobalRect(view_->viewport(), view_->visualRect(index_)) : QRect();
    }

    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid())
            return state;
        // Both rectangles are in screen coordinates; a cell scrolled out of the view, or one with
        // an empty rectangle, is told as invisible.
        if (!GlobalRect(view_, view_->rect()).intersects(rect()))
            state.invisible = true;
        if (view_->selectionMode() != QAbstractItemView::NoSelection) {
            state.selectable = true;
            state.focusable = true;
            state.selected = isSelected();
            state.multiSelectable = view_->selectionMode() != QAbstractItemView::SingleSelection;
            state.extSelectable = view_->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        state.focused = view_->hasFocus() && view_->currentIndex() == QModelIndex(index_);
        const Qt::ItemFlags flags = index_.flags();
        if (!(flags & Qt::ItemIsEnabled))
            state.disabled = true;
        if (flags & Qt::ItemIsUserCheckable) {
            state.checkable = true;
            state.checked = index_.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        // Expansion is told on column 0 alone, since that is where the row's children hang.
        if (index_.column() == 0 && view_->model()->hasChildren(index_)) {
            state.expandable = true;
            state.expanded = view_->isExpanded(index_);
            state.collapsed = !state.expanded;
        }
        return state;
    }

    bool isSelected() const override {
        return isValid() && view_->selectionModel() != nullptr &&
               view_->selectionModel()->isSelected(index_);
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        QAccessibleInterface* table = parent();
        // The titles are the table's first children, so a column's number is also the child index
        // of its title.
        QAccessibleInterface* title = table != nullptr ? table->child(index_.column()) : nullptr;
        return title != nullptr ? QList<QAccessibleInterface*>{title}
                                : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return index_.column(); }
    int rowIndex() const override {
        // Visible rows are looked up by column 0, so every cell of a row gives the same number. It
        // changes when something above is expanded or collapsed.
        return isValid() ? view_->visibleRowOf(QModelIndex(index_).siblingAtColumn(0)) : -1;
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

    // Let go, the cell no longer follows its item: the model need not move or clear its place.
    void letGo() { index_ = QPersistentModelIndex(); }

  private:
    // Persistent, so it moves with its item when rows are inserted or moved and turns invalid when
    // the item is removed. The model must update every such index, which is why cells no longer
    // wanted are let go.
    QPersistentModelIndex index_;
};

class ColumnTitle : public ViewPart {
  public:
    ColumnTitle(LazyTreeView* view, int column) : ViewPart(view), column_(column) {}
    int column() const { return column_; }

    bool isValid() const override {
        // Fails once the header has fewer sections than when this title was made.
        return view_ != nullptr && view_->model() != nullptr &&
               column_ < view_->header()->count();
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid() || kind != QAccessible::Name)
            return {};
        return view_->model()->headerData(column_, Qt::Horizontal).toString();
    }
    QRect rect() const override {
        if (!isValid())
            return {};
        const QHeaderView* header = view_->header();
        const QRect local(header->sectionViewportPosition(column_), 0,
                          header->sectionSize(column_), header->height());
        return GlobalRect(header, local);
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        // Validity comes first so that the header is never reached through a view that is gone.
        state.invisible = !isValid() || view_->header()->isHidden() ||
                          view_->header()->isSectionHidden(column_);
        return state;
    }

  private:
    int column_;
};

// Shares its signature with MakeTitle so that Kept can take either as its maker.
QAccessibleInterface* MakeCell(LazyTreeView* view, int row, int column) {
    return new TreeCell(view, view->indexAtVisibleRow(row).siblingAtColumn(column));
}

QAccessibleInterface* MakeTitle(LazyTreeView* view, int, int column) {
    return new ColumnTitle(view, column);
}

// Qt offers objects of other classes here too; null leaves them to other factories.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    auto* view = dynamic_cast<LazyTreeView*>(object);
    return view != nullptr ? new LazyTreeAccessible(view) : nullptr;
}

// Cells let go are deleted a slice per turn of the event loop: a reader that walked a million
// rows leaves a million cells, and deleting them at once (a window closing, its rows reset)
// held the window for a second.
constexpr size_t kCellsDeletedPerTurn = 4096;

// One list for all views, so cells can wait here after their own table interface is destroyed.
std::vector<QAccessible::Id>& Retired() {
    static std::vector<QAccessible::Id> retired;
    return retired;
}

void DeleteRetiredSlice() {
    std::vector<QAccessible::Id>& retired = Retired();
    // Slices come off the end, so shrinking the list moves nothing. With 10000 waiting, three
    // turns delete 4096, 4096 and 1808.
    const size_t slice = std::min(retired.size(), kCellsDeletedPerTurn);
    for (size_t i = retired.size() - slice; i < retired.size(); ++i)
        QAccessible::deleteAccessibleInterface(retired[i]);
    retired.resize(retired.size() - slice);
    // The next turn is booked only while something is left. Together with the empty test in
    // Retire, this keeps one timer pending at a time.
    if (!retired.empty())
        QTimer::singleShot(0, QCoreApplication::instance(), DeleteRetiredSlice);
}

void Retire(QAccessible::Id id) {
    // The persistent index is released now, not at deletion, so the model stops tracking it
    // however long the cell waits. Titles hold no index and skip this.
    if (auto* cell = dynamic_cast<TreeCell*>(QAccessible::accessibleInterface(id)))
        cell->letGo();
    // Without an application object no event loop will run the timer, so the interface is deleted
    // on the spot.
    if (QCoreApplication::instance() == nullptr) {
        QAccessible::deleteAccessibleInterface(id);
        return;
    }
    // A list that already holds something has its timer booked; only the first entry starts one.
    if (Retired().empty())
        QTimer::singleShot(0, QCoreApplication::instance(), DeleteRetiredSlice);
    Retired().push_back(id);
}

}  // namespace

size_t lazyTreeCellsWaitingDeletion() {
    return Retired().size();
}

void installLazyTreeAccessibility() {
    // The static's initialiser runs once, so repeated calls do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

LazyTreeAccessible::LazyTreeAccessible(LazyTreeView* view)
    : QAccessibleWidget(view, QAccessible::Tree) {}

LazyTreeAccessible::~LazyTreeAccessible() {
    Forget();
}

LazyTreeView* LazyTreeAccessible::View() const {
    return static_cast<LazyTreeView*>(widget());
}

void* LazyTreeAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

void LazyTreeAccessible::Forget() const {
    // The table holds only ids, so each interface is looked up and disposed of through Retire
    // before the ids are cleared.
    for (const KeptCell& cell : std::as_const(kept_))
        Retire(cell.id);
    kept_.clear();
}

// The cells follow their items: each made so far is filed again under its row now, and those
// whose row is gone or hidden are let go.
void LazyTreeAccessible::modelChange(QAccessibleTableModelChangeEvent*) {
    // Built aside, because refiling in place could overwrite an entry not yet visited.
    QHash<int, KeptCell> kept;
    for (auto made = kept_.cbegin(); made != kept_.cend(); ++made) {
        // With 3 columns, the cell at row 4, column 1 is filed under (4 + 1) * 3 + 1 = 16; after
        // two rows are inserted above it, it moves to (6 + 1) * 3 + 1 = 22.
        const int now = indexOfChild(QAccessible::accessibleInterface(made->id));
        // When two entries claim one number, the first keeps it and the other is retired.
        if (now >= 0 && !kept.contains(now))
            kept.insert(now, *made);
        else
            Retire(made->id);
    }
    kept_ = std::move(kept);
}

// Returns the interface filed under this number, or makes, registers and files a new one, so
// repeated questions get the same object while it is kept. The counter asks_ serves as a clock:
// each request stamps its entry with a higher number than any before.
QAccessibleInterface* LazyTreeAccessible::Kept(int index,
                                               QAccessibleInterface* (*make)(LazyTreeView*, int,
                                                                             int),
                                               int row, int column) const {
    if (const auto found = kept_.find(index); found != kept_.end()) {
        // An id may no longer have an interface behind it; the code then falls through, and the
        // insert below replaces the stale entry.
        if (QAccessibleInterface* kept = QAccessible::accessibleInterface(found->id)) {
            found->asked = ++asks_;
            return kept;
        }
    }
    QAccessibleInterface* made = make(View(), row, column);
    kept_.insert(index, {QAccessible::registerAccessibleInterface(made), ++asks_});
    // Trimming waits for twice the limit and then cuts back to it, so its cost is spread over many
    // new cells. The interface just made has the highest stamp and therefore stays.
    if (kept_.size() > 2 * kLazyTreeCellsKept)
        LetTheOldestGo();
    return made;
}

// Keeps the kLazyTreeCellsKept cells asked for last; a reader that walks on asks again for any
// it still wants, and is given a new cell of the same row.
void LazyTreeAccessible::LetTheOldestGo() const {
    std::vector<quint64> asked;
    asked.reserve(kept_.size());
    for (const KeptCell& cell : std::as_const(kept_))
        asked.push_back(cell.asked);
    // Needs at least kLazyTreeCellsKept entries, which the test in Kept ensures. With a limit of 2
    // and stamps 5, 9, 3, 7, 8, the cut falls on 8, so 8 and 9 stay.
    const auto cut = asked.end() - kLazyTreeCellsKept;
    // Puts the right stamp at the cut without sorting the rest. No two stamps are equal, so
    // exactly the limit remains.
    std::nth_element(asked.begin(), cut, asked.end());
    const quint64 oldestKept = *cut;
    for (auto cell = kept_.begin(); cell != kept_.end();) {
        if (cell->asked < oldestKept) {
            Retire(cell->id);
            cell = kept_.erase(cell);
        } else {
            ++cell;
        }
    }
}

int LazyTreeAccessible::columnCount() const {
    return View()->model() != nullptr ? View()->header()->count() : 0;
}

int LazyTreeAccessible::rowCount() const {
    return View()->model() != nullptr ? View()->visibleRowCount() : 0;
}

int LazyTreeAccessible::childCount() const {
    // The extra row is that of the titles: 10 rows of 3 columns give 33 children.
    return (rowCount() + 1) * columnCount();
}

QAccessibleInterface* LazyTreeAccessible::child(int index) const {
    const int columns = columnCount();
    if (index < 0 || columns == 0 || index >= childCount())
        return nullptr;
    if (index < columns)
        return Kept(index, MakeTitle, -1, index);
    // With 3 columns, index 7 is row 7 / 3 - 1 = 1, column 7 % 3 = 1. The zero-column case has
    // returned above, before this division.
    return cellAt(index / columns - 1, index % columns);
}

QAccessibleInterface* LazyTreeAccessible::cellAt(int row, int column) const {
    const int columns = columnCount();
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns)
        return nullptr;
    // The number is the one child takes, so both ways of asking reach the same kept cell.
    return Kept((row + 1) * columns + column, MakeCell, row, column);
}

// The inverse of child, for the parts made here; -1 for anything else, and for a cell whose item
// is gone or not shown. modelChange relies on that -1 to pick what to retire.
int LazyTreeAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const int columns = columnCount();
    if (const auto* cell = dynamic_cast<const TreeCell*>(child)) {
        const int row = cell->rowIndex();
        return cell->isValid() && row >= 0 && cell->columnIndex() < columns
                   ? (row + 1) * columns + cell->columnIndex()
                   : -1;
    }
    if (const auto* title = dynamic_cast<const ColumnTitle*>(child))
        return title->isValid() ? title->column() : -1;
    return -1;
}

// Only cells are answered here; the point is taken relative to the viewport, and column titles are
// not looked for.
QAccessibleInterface* LazyTreeAccessible::childAt(int x, int y) const {
    LazyTreeView* view = View();
    const QPoint local = view->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view->indexAt(local);
    const int row = view->visibleRowOf(index.siblingAtColumn(0));
    return row >= 0 ? cellAt(row, index.column()) : nullptr;
}

QString LazyTreeAccessible::columnDescription(int column) const {
    const QAbstractItemModel* model = View()->model();
    return model != nullptr ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

// The selected runs of siblings that are shown.
std::vector<SelectionGuard::Run> LazyTreeAccessible::ShownSelectedRuns() const {
    const LazyTreeView* view = View();
    const QItemSelectionModel* selection = view->selectionModel();
    if (selection == nullptr || view->model() == nullptr)
        return {};
    std::vector<SelectionGuard::Run> runs = SelectionGuard::runsOf(selection->selection());
    // Only the first row of a run is looked up, which rests on siblings being shown or hidden
    // together; it spares a walk through long runs.
    std::erase_if(runs, [view](const SelectionGuard::Run& run) {
        return view->visibleRowOf(view->model()->index(run.first, 0, run.parent)) < 0;
    });
    return runs;
}

QList<int> LazyTreeAccessible::selectedRows() const {
    QList<int> rows;
    const LazyTreeView* view = View();
    for (const SelectionGuard::Run& run : ShownSelectedRuns()) {
        for (int row = run.first; row <= run.last; ++row)
            rows.push_back(view->visibleRowOf(view->model()->index(row, 0, run.parent)));
    }
    // Runs follow the selection and may lie under different parents, so the rows are put in
    // visible order here.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Counted from the runs: a reader asks it at every change, and a selection may be a million.
int LazyTreeAccessible::selectedRowCount() const {
    int count = 0;
    for (const SelectionGuard::Run& run : ShownSelectedRuns())
        count += run.count();
    return count;
}

QList<QAccessibleInterface*> LazyTreeAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (const int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column)
            cells.push_back(cellAt(row, column));
    }
    return cells;
}

int LazyTreeAccessible::selectedCellCount() const {
    // Counts every column of a selected row, in step with selectedCells, but makes no cells.
    return selectedRowCount() * columnCount();
}

bool LazyTreeAccessible::isRowSelected(int row) const {
    const QModelIndex index = View()->indexAtVisibleRow(row);
    const QItemSelectionModel* selection = View()->selectionModel();
    return index.isValid() && selection != nullptr &&
           selection->isRowSelected(index.row(), index.parent());
}

bool LazyTreeAccessible::selectRow(int row) {
    LazyTreeView* view = View();
    const QModelIndex index = view->indexAtVisibleRow(row);
    if (!index.isValid() || view->selectionModel() == nullptr ||
        view->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    // The select below adds to what is there, so in single selection the old row must be cleared
    // first.
    if (view->selectionMode() == QAbstractItemView::SingleSelection)
        view->clearSelection();
    view->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool LazyTreeAccessible::unselectRow(int row) {
    LazyTreeView* view = View();
    const QModelIndex index = view->indexAtVisibleRow(row);
    if (!index.isValid() || view->selectionModel() == nullptr)
        return false;
    // Takes out this row across all its columns and leaves the rest of the selection as it was.
    view->selectionModel()->select(index,
                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

}  // namespace platform::kit
