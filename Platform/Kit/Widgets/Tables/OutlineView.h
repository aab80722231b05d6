#pragma once
// An outline whose items are opaque handles from a data source (0 stands for the invisible
// root). The adapter remembers each item's parent as the children are asked for.

#include <QAbstractItemModel>
#include <QTreeView>

#include <map>
#include <memory>
#include <vector>

#include "Platform/Kit/Widgets/Tables/DropTarget.h"

namespace platform::kit {

inline const QString kOutlineViewSelectionDidChangeNotification =
    QStringLiteral("OutlineViewSelectionDidChangeNotification");

using OutlineItem = quintptr;
inline constexpr OutlineItem kRootItem = 0;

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

class OutlineView : public QTreeView {
  public:
    explicit OutlineView(QWidget* parent = nullptr);
    ~OutlineView() override;

    void addTableColumn(TableColumn column, int width = 0);
    const std::vector<TableColumn>& tableColumns() const { return columns_; }
    void setDataSource(OutlineDataSource* dataSource);
    OutlineDataSource* dataSource() const { return dataSource_; }
    void setDelegate(OutlineDelegate* delegate) { delegate_ = delegate; }
    void registerForDraggedTypes(const QStringList& types);
    const QStringList& registeredDraggedTypes() const { return draggedTypes_; }
    void setAction(Action action) { action_ = std::move(action); }
    void setDoubleAction(Action action) { doubleAction_ = std::move(action); }

    // Asks the data source again; expanded items and selected items that are still there
    // stay so.
    void reloadData();
    void expandItem(OutlineItem item, bool children = false);
    void collapseItem(OutlineItem item);
    bool isItemExpanded(OutlineItem item) const;
    // Visible rows, counted from the top.
    int numberOfRows() const;
    OutlineItem itemAtRow(int row) const;
    int rowForItem(OutlineItem item) const;
    // The parent the adapter saw `item` under; kRootItem for a top-level or unknown item.
    OutlineItem parentForItem(OutlineItem item) const;
    int levelForItem(OutlineItem item) const;
    std::vector<OutlineItem> selectedItems() const;
    int selectedRow() const;
    void selectItem(OutlineItem item, bool extend = false);
    void deselectAll();

    void setDropItemDropChildIndex(OutlineItem item, int index);

    OutlineModel* adapter() const { return model_.get(); }

  private:
    friend class OutlineModel;
    SelectionGuard* Guard() const;
    QModelIndex IndexOf(OutlineItem item) const;
    QModelIndex FindShown(const QModelIndex& parent, OutlineItem item) const;
    void CollectExpanded(const QModelIndex& parent, std::vector<OutlineItem>& items) const;
    void Reexpand(const QModelIndex& parent, const std::vector<OutlineItem>& expanded);

    std::vector<TableColumn> columns_;
    OutlineDataSource* dataSource_ = nullptr;
    OutlineDelegate* delegate_ = nullptr;
    QStringList draggedTypes_;
    std::unique_ptr<OutlineModel> model_;
    Action action_;
    Action doubleAction_;
    OutlineItem dropItem_ = kRootItem;
    int dropIndex_ = -1;
};

class OutlineModel : public QAbstractItemModel {
  public:
    explicit OutlineModel(OutlineView& view) : view_(view) {}

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    static OutlineItem itemOf(const QModelIndex& index) {
        return index.isValid() ? index.internalId() : kRootItem;
    }
    // The index of an item the adapter has seen; invalid otherwise.
    QModelIndex indexOfKnown(OutlineItem item) const;
    OutlineItem parentOf(OutlineItem item) const;
    void reset();

  private:
    struct Place {
        OutlineItem parent;
        int row;
    };
    unsigned Validate(const DraggingInfo& info, int row, const QModelIndex& parent) const;
    Cell DressedCell(const QModelIndex& index) const;

    OutlineView& view_;
    mutable std::map<OutlineItem, Place> places_;
};

}  // namespace platform::kit
