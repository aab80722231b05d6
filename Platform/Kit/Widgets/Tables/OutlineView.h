#pragma once
// An outline whose items are opaque handles from a data source (0 stands for the invisible
// root). The adapter remembers each item's parent as the children are asked for.

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Kit/Widgets/Tables/ColumnModel.h"
#include "Platform/Kit/Widgets/Tables/ColumnView.h"
#include "Platform/Kit/Widgets/Tables/LazyTreeView.h"
#include "Platform/Kit/Widgets/Tables/OutlinePlaces.h"

namespace platform::kit {

inline const QString kOutlineViewSelectionDidChangeNotification =
    QStringLiteral("OutlineViewSelectionDidChangeNotification");

class OutlineView;

class OutlineDataSource {
  public:
    virtual ~OutlineDataSource() = default;
    virtual int outlineViewNumberOfChildrenOfItem(OutlineView& view, OutlineItem item) = 0;
    virtual OutlineItem outlineViewChildOfItem(OutlineView& view, int index, OutlineItem item) = 0;
    virtual bool outlineViewIsItemExpandable(OutlineView& view, OutlineItem item) = 0;
    virtual QVariant outlineViewObjectValueForTableColumnByItem(OutlineView& view,
                                                                const QString& column,
                                                                OutlineItem item) = 0;
    virtual void outlineViewSetObjectValueForTableColumnByItem(OutlineView&, const QVariant&,
                                                               const QString&, OutlineItem) {}
    // Asked for each item's cell of an editable column.
    virtual bool outlineViewShouldEditTableColumnItem(OutlineView&, const QString&, OutlineItem) {
        return true;
    }
    virtual bool outlineViewWriteItemsToPasteboard(OutlineView&, const std::vector<OutlineItem>&,
                                                   Pasteboard&) {
        return false;
    }
    virtual unsigned outlineViewValidateDropProposedItemProposedChildIndex(OutlineView&,
                                                                           const DraggingInfo&,
                                                                           OutlineItem, int) {
        return kDragOperationNone;
    }
    virtual bool outlineViewAcceptDropItemChildIndex(OutlineView&, const DraggingInfo&, OutlineItem,
                                                     int) {
        return false;
    }
};

class OutlineDelegate {
  public:
    virtual ~OutlineDelegate() = default;
    virtual bool outlineViewShouldSelectItem(OutlineView&, OutlineItem) { return true; }
    virtual bool outlineViewShouldExpandItem(OutlineView&, OutlineItem) { return true; }
    virtual void outlineViewWillDisplayCellForTableColumnItem(OutlineView&, Cell&, const QString&,
                                                              OutlineItem) {}
};

class OutlineModel;

class OutlineView : public ColumnView<LazyTreeView, OutlineModel> {
  public:
    explicit OutlineView(QWidget* parent = nullptr);
    ~OutlineView() override;
    void setDataSource(OutlineDataSource* dataSource);
    OutlineDataSource* dataSource() const { return dataSource_; }
    void setDelegate(OutlineDelegate* delegate) { delegate_ = delegate; }

    // Asks the data source again; expanded items and selected items that are still there
    // stay so (a selected run, between its first and last items).
    void reloadData();
    // After `item` changed in place (a rename): its row is drawn again, and when its parent
    // now lists it at another index (its siblings are kept sorted), it moves there. Nothing
    // else is asked again. Rows selected meanwhile keep their items.
    void reloadItem(OutlineItem item);
    void expandItem(OutlineItem item, bool children = false);
    void collapseItem(OutlineItem item);
    bool isItemExpanded(OutlineItem item) const;
    // Visible rows, counted from the top.
    int numberOfRows() const;
    OutlineItem itemAtRow(int row) const;
    int rowForItem(OutlineItem item) const;
    // The row of the child at `index` of the shown `parent`, from its parent's place: no list
    // of a folder is read to find a child the view has not met yet.
    int rowForChildOfItem(OutlineItem parent, int index) const;
    // The parent the adapter saw `item` under; kRootItem for a top-level or unknown item.
    OutlineItem parentForItem(OutlineItem item) const;
    int levelForItem(OutlineItem item) const;
    // Every selected item: those shown from the top row down, then those below a closed item.
    // Read from the selected ranges, a run of siblings at a time.
    std::vector<OutlineItem> selectedItems() const;
    // The selected items shown, as runs of siblings from the top: the visible row of a run's
    // first item, their parent, the first one's index among its children, and how many. Rows
    // below a run's first may be further down than its count, past open items between them.
    struct SelectedRun {
        int row;
        OutlineItem parent;
        int firstChild;
        int count;
    };
    std::vector<SelectedRun> selectedShownRuns() const;
    // The lowest selected row shown, as a table's; -1 when none is.
    int selectedRow() const;
    void selectItem(OutlineItem item, bool extend = false);
    // Selects the item of visible `row` and starts editing its cell in `column`; false when
    // that cell cannot be edited.
    bool editColumnRow(int column, int row);

    void setDropItemDropChildIndex(OutlineItem item, int index);
    // The model index of an item under the root or an expanded item; invalid otherwise.
    QModelIndex indexForItem(OutlineItem item) const;

  private:
    friend class OutlineModel;
    // The expanded items by their parents, each with the row it had.
    using ExpandedByParent = QHash<OutlineItem, std::vector<std::pair<OutlineItem, int>>>;
    // A selected run, by its parent, its rows and the items at its ends.
    struct KeptRun {
        OutlineItem parent;
        int first;
        int last;
        OutlineItem firstItem;
        OutlineItem lastItem;
    };
    QModelIndex FindShown(const QModelIndex& parent, OutlineItem item) const;
    void FindAllShown(const QModelIndex& parent, QSet<OutlineItem>& wanted,
                      std::vector<QModelIndex>& found) const;
    std::vector<KeptRun> KeepSelection() const;
    QItemSelection Refind(const std::vector<KeptRun>& runs) const;
    // The selected runs, the shown ones by their visible rows from the top, then the others
    // (row -1).
    std::vector<SelectedRun> RunsByRow() const;
    OutlineItem ChildOf(OutlineItem parent, int index) const;
    ExpandedByParent TakeExpanded();
    void Reexpand(const QModelIndex& parent, const ExpandedByParent& expanded);

    OutlineDataSource* dataSource_ = nullptr;
    // Kept as the view expands and collapses items, so that a reload asks no row for it.
    QSet<OutlineItem> expanded_;
    OutlineDelegate* delegate_ = nullptr;
    OutlineItem dropItem_ = kRootItem;
    int dropIndex_ = -1;
};

class OutlineModel : public ColumnModel {
  public:
    explicit OutlineModel(OutlineView& view);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    OutlineItem itemOf(const QModelIndex& index) const {
        return index.isValid() ? places_.itemOf(index.internalId()) : kRootItem;
    }
    using Place = OutlinePlace;
    // The index of an item the adapter has seen; invalid otherwise.
    QModelIndex indexOfKnown(OutlineItem item) const;
    // The item below `parent` at `row` is now at `to` (the data source moved it): the rows
    // between shift by one, indexes held follow their items, and its row is drawn again.
    void itemMoved(const QModelIndex& parent, int row, int to);
    // Where the adapter last saw `item`; none for an item it has not seen.
    std::optional<Place> placeOf(OutlineItem item) const;
    OutlineItem parentOf(OutlineItem item) const;
    // Lets the item at `index` be found by its handle without a search.
    void remember(const QModelIndex& index) { places_.remember(index.internalId()); }
    void reset() override;

  private:
    bool HasDataSource() const override;
    QVariant Value(const QModelIndex& index, const QString& column) const override;
    void Dress(const QModelIndex& index, const QString& column, Cell& cell) const override;
    void Store(const QModelIndex& index, const QString& column, const QVariant& value) override;
    bool Editable(const QModelIndex& index, const QString& column) const override;
    unsigned Validate(const DraggingInfo& info, int row, const QModelIndex& parent) const override;
    bool Accept(const DraggingInfo& info) override;

    OutlineView& view_;
    // Every row laid out is noted here, a million at a time when a large folder opens.
    mutable OutlinePlaces places_;
};

}  // namespace platform::kit
