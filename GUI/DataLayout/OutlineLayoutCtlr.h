#pragma once
// What the data and MP3 outlines' models share: they own the layout's tree and serve it to an
// outline with "Name" (icon and editable title) and "Size" columns, rename items in place and
// drag them out as layout items. `Model` is the interface the window reaches the model
// through (DataTreeModel or Mp3LayoutModel).

#include <QPalette>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {

template <class Model>
class OutlineLayoutCtlr : public Model, public platform::kit::OutlineDelegate {
  public:
    // Deletes the tree with every node and record.
    ~OutlineLayoutCtlr() override;
    OutlineLayoutCtlr(const OutlineLayoutCtlr&) = delete;
    OutlineLayoutCtlr& operator=(const OutlineLayoutCtlr&) = delete;

    // Serves `view`: its columns, the drag types the model takes, its data source and
    // delegate; the root shown expanded.
    void install(platform::kit::OutlineView& view);
    platform::kit::OutlineView* outlineView() const { return view_; }

    // DataTreeModel
    FS_Tree* treeData() override { return treeData_; }
    bool isFolder(const QString& path) override;
    bool isSymLink(const QString& path) override;
    void setNewFilter(const QString& filter) override;
    void setLayoutIsBusy(bool busy) override { layoutIsBusy_ = busy; }
    std::shared_ptr<engine::filetree::ItemRoom> roomForAdding() override;

    bool layoutIsBusy() const { return layoutIsBusy_; }
    // Whether `node` is one of `nodes` or lies below one; a null node counts as below.
    static bool isDescendantOfNodeInArray(FS_Node* node, const std::vector<FS_Node*>& nodes);

    // OutlineDataSource
    int outlineViewNumberOfChildrenOfItem(platform::kit::OutlineView& view,
                                          platform::kit::OutlineItem item) override;
    platform::kit::OutlineItem outlineViewChildOfItem(platform::kit::OutlineView& view, int index,
                                                      platform::kit::OutlineItem item) override;
    bool outlineViewIsItemExpandable(platform::kit::OutlineView& view,
                                     platform::kit::OutlineItem item) override;
    QVariant outlineViewObjectValueForTableColumnByItem(platform::kit::OutlineView& view,
                                                        const QString& column,
                                                        platform::kit::OutlineItem item) override;
    void outlineViewSetObjectValueForTableColumnByItem(platform::kit::OutlineView& view,
                                                       const QVariant& value, const QString& column,
                                                       platform::kit::OutlineItem item) override;
    bool outlineViewShouldEditTableColumnItem(platform::kit::OutlineView& view,
                                              const QString& column,
                                              platform::kit::OutlineItem item) override;
    bool outlineViewWriteItemsToPasteboard(platform::kit::OutlineView& view,
                                           const std::vector<platform::kit::OutlineItem>& items,
                                           platform::kit::Pasteboard& pasteboard) override;

    // OutlineDelegate
    bool outlineViewShouldExpandItem(platform::kit::OutlineView& view,
                                     platform::kit::OutlineItem item) override;
    void outlineViewWillDisplayCellForTableColumnItem(platform::kit::OutlineView& view,
                                                      platform::kit::Cell& cell,
                                                      const QString& column,
                                                      platform::kit::OutlineItem item) override;

  protected:
    // An empty layout: a root folder "Untitled", shown expanded.
    OutlineLayoutCtlr();

    // The type this outline's own drags carry, and every type a drop onto it may carry.
    virtual const QString& layoutDragType() const = 0;
    virtual QStringList acceptedDragTypes() const = 0;
    // After a rename in place, for what else shows the item's title.
    virtual void ItemRenamed() {}
    // The name cell of `node` just before it is drawn in a view of `palette`.
    virtual void NameCellShown(const QPalette& /*palette*/, platform::kit::Cell& /*cell*/,
                               FS_Node* /*node*/) {}

    FS_Node* NodeOf(platform::kit::OutlineItem item) const;
    // Posts `name` with the outline as object.
    void Post(const QString& name, const QVariantMap& userInfo = {});
    void ReloadClearingSelection();
    // Lets a tree this outline shows no more go: a large one would hold the window while
    // it is freed, so it is freed off the main thread.
    static void freeTreeOffMainThread(FS_Tree* tree);
    // Adds dropped paths through a fill under the window's progress sheet (GUI/LayoutFill),
    // in the room the layout has left under the item cap; the item past it is noted with
    // notePastCap unless `adding` names it itself.
    void FillDrop(const QStringList& paths, layoutfill::LayoutFiller::Adding adding);
    // Whether a fill of this outline's window runs; drops are refused meanwhile.
    bool isFilling() const;
    // The words of the first item the last adding left out at the item cap: how many it left
    // out there in all. Forgets that adding.
    QString PastCapWhy();

    QPointer<platform::kit::OutlineView> view_;
    FS_Tree* treeData_ = nullptr;
    std::vector<FS_Node*> draggedNodes_;
    QString filterExtension_;
    bool layoutIsBusy_ = false;
    // A running drop's fill; its steps use the model, so a model ends it before anything else.
    std::shared_ptr<layoutfill::LayoutFiller> dropFill_;
    // The room of the last adding, which counts what it left out at the cap.
    std::shared_ptr<const engine::filetree::ItemRoom> addingRoom_;
};

extern template class OutlineLayoutCtlr<DataTreeModel>;
extern template class OutlineLayoutCtlr<Mp3LayoutModel>;

}  // namespace gui
