#pragma once
// What assistive technology reads of a LazyTreeView: a tree table whose rows are the visible
// rows, each cell with its text, place, selection and, in the first column, whether it is
// open. Cells are made as they are asked for, so a folder of a million rows costs nothing
// until a reader walks it.

#include <QAccessibleWidget>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPointer>

#include <cstddef>
#include <vector>

#include "Platform/Kit/Widgets/Tables/SelectionGuard.h"

namespace platform::kit {

class LazyTreeView;

// Lets Qt's accessibility find the interface of every LazyTreeView; idempotent.
void installLazyTreeAccessibility();
// The cells let go (their rows gone, their view closed, or asked longest ago) not deleted yet:
// they go a slice per turn of the event loop, each invalid meanwhile.
size_t lazyTreeCellsWaitingDeletion();

// How many of the cells a reader asked for a view keeps, the latest asked; it lets the oldest
// go once it holds twice as many. Each kept cell follows its item, and all of them are moved
// again when the rows change: a million kept held the window a quarter of a second at a
// reset, and their memory until then.
inline constexpr int kLazyTreeCellsKept = 4096;

class LazyTreeAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit LazyTreeAccessible(LazyTreeView* view);
    ~LazyTreeAccessible() override;

    void* interface_cast(QAccessible::InterfaceType type) override;
    // The column titles first, then the cells row by row.
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    // Rows moved: the cells made so far are filed under their rows again.
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

  private:
    LazyTreeView* View() const;
    std::vector<SelectionGuard::Run> ShownSelectedRuns() const;
    QAccessibleInterface* Kept(int index, QAccessibleInterface* (*make)(LazyTreeView*, int, int),
                               int row, int column) const;
    void Forget() const;
    void LetTheOldestGo() const;

    struct KeptCell {
        QAccessible::Id id;
        quint64 asked;
    };
    mutable QHash<int, KeptCell> kept_;
    mutable quint64 asks_ = 0;
};

}  // namespace platform::kit
