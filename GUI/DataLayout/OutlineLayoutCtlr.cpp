#include "GUI/DataLayout/OutlineLayoutCtlr.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <sys/stat.h>
#include <algorithm>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/ItemCap.h"
#include "GUI/DataLayout/DataItemInfo.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/DataLayout/OutlineRows.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Drawing/ReadableColors.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {

namespace {

// Why a rename was refused, once its editor has closed: a sheet on the outline's window.
void TellRenameRefused(platform::kit::OutlineView* view, datalayout::Renamed why) {
    const QString message = why == datalayout::Renamed::kRefusedClash
                                ? platform::kit::Bundle::main().localizedString(
                                      QString::number(engine_error::kTitleExists),
                                      QString::fromLatin1(kEngineErrorMsgsTable))
                                : GuiString(GuiKey("Empty Name Message"));
    const QPointer<platform::kit::OutlineView> outline(view);
    QTimer::singleShot(0, [outline, message] {
        auto* window =
            outline != nullptr ? dynamic_cast<platform::kit::Window*>(outline->window()) : nullptr;
        platform::kit::beep();
        platform::kit::Alert::tellAtOnce(window, platform::kit::AlertStyle::Warning,
                                         GuiString(GuiKey("Rename Refused Title")), message);
    });
}

}  // namespace
namespace {

using platform::kit::OutlineItem;
using platform::kit::OutlineView;

using datalayout::kNameColumn;
using datalayout::kSizeColumn;

}  // namespace

template <class Model>
OutlineLayoutCtlr<Model>::OutlineLayoutCtlr() : treeData_(initTree(nullptr)) {
    SetIsExpandedNode(GetRootTreeNode(treeData_), true);
}

template <class Model>
OutlineLayoutCtlr<Model>::~OutlineLayoutCtlr() {
    dropFill_.reset();
    if (view_ != nullptr && view_->dataSource() == this) {
        view_->setDataSource(nullptr);
        view_->setDelegate(nullptr);
    }
    freeTreeOffMainThread(treeData_);
}

template <class Model>
void OutlineLayoutCtlr<Model>::freeTreeOffMainThread(FS_Tree* tree) {
    platform::kit::freeOffMainThread(std::unique_ptr<FS_Tree>(tree));
}

template <class Model>
void OutlineLayoutCtlr<Model>::install(OutlineView& view) {
    view_ = &view;
    if (view.tableColumns().empty()) {
        view.addTableColumn(
            {kNameColumn, GuiString(GuiKey("Name Column")), platform::kit::ColumnKind::Text, true},
            240);
        view.addTableColumn({kSizeColumn, GuiString(GuiKey("Size Column"))});
    }
    view.registerForDraggedTypes(acceptedDragTypes());
    view.setDelegate(this);
    view.setDataSource(this);
    view.expandItem(datalayout::itemOfNode(GetRootTreeNode(treeData_)));
}

template <class Model>
FS_Node* OutlineLayoutCtlr<Model>::NodeOf(OutlineItem item) const {
    return datalayout::nodeOfItem(treeData_, item);
}

template <class Model>
void OutlineLayoutCtlr<Model>::Post(const QString& name, const QVariantMap& userInfo) {
    platform::kit::NotificationCenter::defaultCenter().post(
        name, static_cast<QObject*>(view_.data()), userInfo);
}

template <class Model>
void OutlineLayoutCtlr<Model>::FillDrop(const QStringList& paths,
                                        layoutfill::LayoutFiller::Adding adding) {
    QWidget* window = view_ != nullptr ? view_->window() : nullptr;
    // The window may take the layout for a burn's checks meanwhile: the drop ends there.
    adding.layoutTakes = [this] { return !layoutIsBusy_; };
    adding.room = roomForAdding();
    if (!adding.pastCap)
        adding.pastCap = [this](const QString& path) { this->notePastCap(path); };
    dropFill_ = layoutfill::LayoutFiller::Add(paths, std::move(adding),
                                              layoutfill::FillSheet::of(window), {});
}

template <class Model>
std::shared_ptr<engine::filetree::ItemRoom> OutlineLayoutCtlr<Model>::roomForAdding() {
    auto room = engine::filetree::roomLeftIn(treeData_);
    addingRoom_ = room;
    return room;
}

template <class Model>
QString OutlineLayoutCtlr<Model>::PastCapWhy() {
    const auto room = std::exchange(addingRoom_, nullptr);
    return pastCapText(room != nullptr ? room->past() : 1);
}

template <class Model>
bool OutlineLayoutCtlr<Model>::isFilling() const {
    return view_ != nullptr && layoutfill::LayoutFiller::isFilling(view_->window());
}

template <class Model>
void OutlineLayoutCtlr<Model>::ReloadClearingSelection() {
    if (view_ == nullptr)
        return;
    view_->deselectAll();
    view_->reloadData();
}

// ---- the layout ----

template <class Model>
bool OutlineLayoutCtlr<Model>::isFolder(const QString& path) {
    return platform::kit::isFolderAtPath(path);
}

template <class Model>
bool OutlineLayoutCtlr<Model>::isSymLink(const QString& path) {
    struct stat st {};
    return ::lstat(platform::kit::nativePath(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

template <class Model>
void OutlineLayoutCtlr<Model>::setNewFilter(const QString& filter) {
    if (!filter.isEmpty())
        filterExtension_ = filter;
}

template <class Model>
bool OutlineLayoutCtlr<Model>::isDescendantOfNodeInArray(FS_Node* node,
                                                         const std::vector<FS_Node*>& nodes) {
    if (node == nullptr)
        return true;
    return std::any_of(nodes.begin(), nodes.end(),
                       [node](FS_Node* item) { return IsDescendant(node, item) != 0; });
}

// ---- the outline ----

template <class Model>
int OutlineLayoutCtlr<Model>::outlineViewNumberOfChildrenOfItem(OutlineView&, OutlineItem item) {
    return datalayout::outlineChildCount(treeData_, item);
}

template <class Model>
OutlineItem OutlineLayoutCtlr<Model>::outlineViewChildOfItem(OutlineView&, int index,
                                                             OutlineItem item) {
    return datalayout::outlineChild(treeData_, index, item);
}

template <class Model>
bool OutlineLayoutCtlr<Model>::outlineViewIsItemExpandable(OutlineView&, OutlineItem item) {
    return datalayout::outlineExpandable(treeData_, item);
}

template <class Model>
bool OutlineLayoutCtlr<Model>::outlineViewShouldExpandItem(OutlineView&, OutlineItem item) {
    return IsFolderNode(NodeOf(item)) != 0;
}

template <class Model>
QVariant OutlineLayoutCtlr<Model>::outlineViewObjectValueForTableColumnByItem(OutlineView&,
                                                                              const QString& column,
                                                                              OutlineItem item) {
    return datalayout::outlineValue(treeData_, column, item);
}

template <class Model>
bool OutlineLayoutCtlr<Model>::outlineViewShouldEditTableColumnItem(OutlineView&,
                                                                    const QString& column,
                                                                    OutlineItem) {
    return column == kNameColumn;
}

template <class Model>
void OutlineLayoutCtlr<Model>::outlineViewSetObjectValueForTableColumnByItem(OutlineView&,
                                                                             const QVariant& value,
                                                                             const QString& column,
                                                                             OutlineItem item) {
    if (column != kNameColumn)
        return;
    const datalayout::Renamed renamed = datalayout::renameItem(treeData_, NodeOf(item), value);
    if (renamed == datalayout::Renamed::kRefusedEmpty ||
        renamed == datalayout::Renamed::kRefusedClash) {
        // The editor closes on the old title; nothing is reloaded under it.
        TellRenameRefused(view_, renamed);
        return;
    }
    if (renamed != datalayout::Renamed::kNothing)
        Post(PYQ_LayoutChangedNotification);
    if (renamed == datalayout::Renamed::kVolume)
        Post(PYQ_DataRootNodeChangedNotification);
    // The folder keeps its titles sorted: the item's row moves, and no other row is asked.
    if (view_ != nullptr) {
        view_->deselectAll();
        view_->reloadItem(item);
    }
    ItemRenamed();
}

template <class Model>
void OutlineLayoutCtlr<Model>::outlineViewWillDisplayCellForTableColumnItem(
    OutlineView& view, platform::kit::Cell& cell, const QString& column, OutlineItem item) {
    // Only colours and the icon are set here: the question of state alone, asked of every
    // row of a folder as it opens, has nothing to learn.
    if (cell.stateOnly)
        return;
    FS_Node* node = NodeOf(item);
    if (column == kSizeColumn) {
        // Blue, of a shade that reads on both stripes of the palette in use, light or dark.
        cell.textColor = platform::kit::readableOnRows(Qt::blue, view.palette());
        return;
    }
    if (column != kNameColumn)
        return;
    if (dataItemInfoOf(node) == nullptr)
        this->setupNodeInfo(node);
    if (const DataItemInfo* info = dataItemInfoOf(node))
        cell.image = info->icon;
    NameCellShown(view.palette(), cell, node);
}

// ---- drags ----

template <class Model>
bool OutlineLayoutCtlr<Model>::outlineViewWriteItemsToPasteboard(
    OutlineView&, const std::vector<OutlineItem>& items, platform::kit::Pasteboard& pasteboard) {
    draggedNodes_.clear();
    for (OutlineItem item : items)
        draggedNodes_.push_back(NodeOf(item));
    pasteboard.setItems(layoutDragType(), datalayout::layoutDragItems(draggedNodes_), view_.data());
    return true;
}

template class OutlineLayoutCtlr<DataTreeModel>;
template class OutlineLayoutCtlr<Mp3LayoutModel>;

}  // namespace gui
