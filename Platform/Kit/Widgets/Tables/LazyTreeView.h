#pragma once
// A tree view that lays out only the rows it draws. Qt's tree view keeps a record of every
// visible row and rebuilds them all when a folder opens or the model resets, which holds the
// window for a fraction of a second per million rows; here a row is found from the expanded
// items (TreeRows) when it is drawn, hit or selected. Every row is one line high.

#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include "Platform/Kit/Widgets/Tables/TreeRows.h"

class QHeaderView;

namespace platform::kit {

class LazyTreeView : public QAbstractItemView {
  public:
    explicit LazyTreeView(QWidget* parent = nullptr);
    ~LazyTreeView() override;

    void setModel(QAbstractItemModel* model) override;
    void setRootIndex(const QModelIndex& index) override;
    QHeaderView* header() const { return header_; }
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    // Wide enough for the rows shown and the column's title.
    void resizeColumnToContents(int column);

    void expand(const QModelIndex& index);
    void collapse(const QModelIndex& index);
    bool isExpanded(const QModelIndex& index) const;
    // The index and its descendants, `depth` levels down (-1: all), in the order a walk meets
    // them. The rows are read a slice per turn of the event loop; a reset of the model or a
    // new expandRecursively ends the one under way.
    void expandRecursively(const QModelIndex& index, int depth = -1);
    bool isExpandingRecursively() const { return !expanding_.empty(); }
    // Called after an item opened or closed (through the view or the user).
    void setExpansionHandlers(std::function<void(const QModelIndex&)> expanded,
                              std::function<void(const QModelIndex&)> collapsed);

    // Visible rows, counted from the top of the tree.
    int visibleRowCount() const { return rows_.count(); }
    QModelIndex indexAtVisibleRow(int row) const { return rows_.indexAt(row); }
    int visibleRowOf(const QModelIndex& index) const { return rows_.rowOf(index); }
    // The rows, below `parent`, of its expanded children, in order.
    std::vector<int> expandedChildRows(const QModelIndex& parent) const {
        return rows_.expandedChildRows(parent);
    }
    int indentation() const;
    int rowHeight() const;

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void selectAll() override;
    // Type-ahead over the visible rows, from below the current one; keys typed within the
    // application's keyboard input interval extend the text looked for. Rows are read a
    // slice per turn of the event loop (at least kTypeAheadRowsPerTurn, then until the turn's
    // budget is spent); a row chosen or a change of the rows ends the search.
    void keyboardSearch(const QString& search) override;
    bool isTypeAheadSearching() const { return typeAhead_.left > 0; }
    // Whether a key typed now extends the text looked for.
    bool isTyping() const;
    static constexpr int kTypeAheadRowsPerTurn = 1 << 12;
    int sizeHintForColumn(int column) const override;
    void reset() override;
    void doItemsLayout() override;

  protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = {}) override;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int TopRow() const;
    int RowAtY(int y) const;
    QRect RowRect(int row) const;
    // The branch area left of a row's first cell, where its disclosure triangle is drawn.
    QRect BranchRect(const QModelIndex& index, int row) const;
    bool ToggleAt(const QPoint& point);
    void Changed();
    void RowsChanged();
    int AccessibleChild(const QModelIndex& index) const;
    void PaintRow(QPainter& painter, const QModelIndex& index, int row);
    void PaintBranch(QPainter& painter, const QModelIndex& index, const QRect& rect) const;
    QRect DropIndicatorRect(const QPoint& point) const;
    void TypeAheadSlice();
    void ExpandSlice();
    void Reconnect();
    void LayOutOnce();

    QHeaderView* header_;
    TreeRows rows_;
    mutable int rowHeight_ = 0;
    QRect dropIndicator_;
    std::function<void(const QModelIndex&)> expanded_;
    std::function<void(const QModelIndex&)> collapsed_;
    std::vector<QMetaObject::Connection> modelConnections_;
    QString typed_;
    QElapsedTimer lastTyped_;
    // The text looked for, from the visible row `at` on, `left` rows more (wrapping).
    struct TypeAhead {
        QString text;
        int column = 0;
        int at = 0;
        int left = 0;
    };
    TypeAhead typeAhead_;
    QTimer typeAheadTurn_;
    // The folders of an expandRecursively under way, innermost last: the next row to read in
    // each and how many levels below it are still opened (-1: all).
    struct Opening {
        QPersistentModelIndex folder;
        int next = 0;
        int depth = -1;
    };
    std::vector<Opening> expanding_;
    QTimer expandTurn_;
    // A geometry pass under way, and whether it was asked for again from inside.
    struct GeometryPass {
        bool busy = false;
        bool again = false;
    };
    GeometryPass geometry_;
    static constexpr int kGeometryPasses = 4;
};

}  // namespace platform::kit
