#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <algorithm>

#include "GUI/DataLayout/DataItemInfo.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/DataLayout/OutlineRows.h"
#include "GUI/Mp3Layout/Mp3AacConversion.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Bundle.h"

namespace gui {
namespace {

using platform::kit::kRootItem;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;

using datalayout::kNameColumn;
using datalayout::kSizeColumn;

OutlineItem ItemOf(FS_Node* node) {
    return reinterpret_cast<OutlineItem>(node);
}

// The live models, so that a drop finds another MP3 outline's model without touching a
// window that is gone.
std::vector<Mp3LayoutCtlr*>& LiveModels() {
    static std::vector<Mp3LayoutCtlr*> models;
    return models;
}

}  // namespace

Mp3LayoutCtlr* Mp3LayoutCtlr::forView(const QObject* view) {
    if (view == nullptr)
        return nullptr;
    for (Mp3LayoutCtlr* model : LiveModels()) {
        if (static_cast<const QObject*>(model->view_.data()) == view)
            return model;
    }
    return nullptr;
}

Mp3LayoutCtlr::Mp3LayoutCtlr()
    : treeData_(initTree(nullptr)),
      listRef_(initList()),
      aac_(std::make_unique<Mp3AacConversion>(*this)) {
    SetIsExpandedNode(GetRootTreeNode(treeData_), true);
    LiveModels().push_back(this);
}

Mp3LayoutCtlr::~Mp3LayoutCtlr() {
    std::erase(LiveModels(), this);
    aac_.reset();
    if (view_ != nullptr && view_->dataSource() == this) {
        view_->setDataSource(nullptr);
        view_->setDelegate(nullptr);
    }
    if (table_ != nullptr && table_->dataSource() == this)
        table_->setDataSource(nullptr);
    // The play list shares its nodes with the tree, which owns them.
    ClearList(listRef_, false);
    termList(listRef_);
    termTree(treeData_);
}

void Mp3LayoutCtlr::install(OutlineView& view) {
    view_ = &view;
    if (view.tableColumns().empty()) {
        view.addTableColumn(
            {kNameColumn, GuiString(GuiKey("Name Column")), platform::kit::ColumnKind::Text, true},
            240);
        view.addTableColumn({kSizeColumn, GuiString(GuiKey("Size Column"))});
    }
    // Previous sessions and data or picture items are not taken.
    view.registerForDraggedTypes({platform::kit::kFilenamesPboardType, kOutlinePboardType});
    view.setDelegate(this);
    view.setDataSource(this);
    view.expandItem(ItemOf(GetRootTreeNode(treeData_)));
}

FS_Node* Mp3LayoutCtlr::NodeOf(OutlineItem item) const {
    return item == kRootItem ? GetRootTreeNode(treeData_) : reinterpret_cast<FS_Node*>(item);
}

void Mp3LayoutCtlr::Post(const QString& name) {
    platform::kit::NotificationCenter::defaultCenter().post(name,
                                                            static_cast<QObject*>(view_.data()));
}

void Mp3LayoutCtlr::Reload() {
    if (view_ != nullptr)
        view_->reloadData();
}

void Mp3LayoutCtlr::ReloadClearingSelection() {
    if (view_ == nullptr)
        return;
    view_->deselectAll();
    view_->reloadData();
}

// ---- the layout ----

void Mp3LayoutCtlr::setTreeData(FS_Tree* tree) {
    if (tree == nullptr || tree == treeData_)
        return;
    // The play list and the encode entries name the old tree's nodes.
    ClearList(listRef_, false);
    encodeNodeDict_.clear();
    nodesToEncodeArray_.clear();
    swapped_ = false;
    termTree(treeData_);
    treeData_ = tree;
    draggedNodes_.clear();
    updateMp3Tree();
    if (view_ != nullptr)
        view_->expandItem(ItemOf(GetRootTreeNode(treeData_)));
}

void Mp3LayoutCtlr::setupNodeInfo(FS_Node* node) {
    setupDataItemInfo(treeData_, node);
    // The disc keeps its own picture, also when a folder replaced it.
    if (isRootNode(treeData_, node) != 0) {
        if (DataItemInfo* info = dataItemInfoOf(node))
            info->icon = iconImageOfSizePathNode(QSize(16, 16), QString(), node);
    }
}

QIcon Mp3LayoutCtlr::iconImageOfSizePathNode(QSize size, const QString& path, FS_Node* node) {
    if (isRootNode(treeData_, node) != 0) {
        const QIcon disc = platform::kit::Bundle::main().image(QStringLiteral("CdIcon"));
        if (!disc.isNull())
            return QIcon(disc.pixmap(size));
    }
    return dataItemIcon(treeData_, size, path, node);
}

bool Mp3LayoutCtlr::isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

bool Mp3LayoutCtlr::isSymLink(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

void Mp3LayoutCtlr::setNewFilter(const QString& filter) {
    if (!filter.isEmpty())
        filterExtension_ = filter;
}

bool Mp3LayoutCtlr::filterTest(const QString& path) {
    return !filterExtension_.isEmpty() && VYRUtils::filterTestFilter(path, filterExtension_);
}

bool Mp3LayoutCtlr::isDescendantOfNodeInArray(FS_Node* node, const std::vector<FS_Node*>& nodes) {
    if (node == nullptr)
        return true;
    return std::any_of(nodes.begin(), nodes.end(),
                       [node](FS_Node* item) { return IsDescendant(node, item) != 0; });
}

QString Mp3LayoutCtlr::currentAACConvertFile() {
    return aac_->currentFile();
}

bool Mp3LayoutCtlr::isConvertingAAC() const {
    return aac_->isRunning();
}

void Mp3LayoutCtlr::convertAACToAIFFParentNode(const QString& path, FS_Node* parent) {
    aac_->enqueue(path, parent);
}

// ---- the outline ----

int Mp3LayoutCtlr::outlineViewNumberOfChildrenOfItem(OutlineView&, OutlineItem item) {
    return datalayout::outlineChildCount(treeData_, item);
}

OutlineItem Mp3LayoutCtlr::outlineViewChildOfItem(OutlineView&, int index, OutlineItem item) {
    return datalayout::outlineChild(treeData_, index, item);
}

bool Mp3LayoutCtlr::outlineViewIsItemExpandable(OutlineView&, OutlineItem item) {
    return datalayout::outlineExpandable(treeData_, item);
}

bool Mp3LayoutCtlr::outlineViewShouldExpandItem(OutlineView&, OutlineItem item) {
    return IsFolderNode(NodeOf(item)) != 0;
}

QVariant Mp3LayoutCtlr::outlineViewObjectValueForTableColumnByItem(OutlineView&,
                                                                   const QString& column,
                                                                   OutlineItem item) {
    return datalayout::outlineValue(treeData_, column, item);
}

bool Mp3LayoutCtlr::outlineViewShouldEditTableColumnItem(OutlineView&, const QString& column,
                                                         OutlineItem) {
    return column == kNameColumn;
}

void Mp3LayoutCtlr::outlineViewSetObjectValueForTableColumnByItem(OutlineView&,
                                                                  const QVariant& value,
                                                                  const QString& column,
                                                                  OutlineItem item) {
    if (column != kNameColumn)
        return;
    const datalayout::Renamed renamed = datalayout::renameItem(treeData_, NodeOf(item), value);
    if (renamed != datalayout::Renamed::kNothing)
        Post(PYQ_LayoutChangedNotification);
    if (renamed == datalayout::Renamed::kVolume)
        Post(PYQ_DataRootNodeChangedNotification);
    ReloadClearingSelection();
    if (table_ != nullptr)
        table_->reloadData();
}

void Mp3LayoutCtlr::outlineViewWillDisplayCellForTableColumnItem(OutlineView&,
                                                                 platform::kit::Cell& cell,
                                                                 const QString& column,
                                                                 OutlineItem item) {
    FS_Node* node = NodeOf(item);
    if (column == kSizeColumn) {
        cell.textColor = Qt::blue;
        return;
    }
    if (column != kNameColumn)
        return;
    if (dataItemInfoOf(node) == nullptr)
        setupNodeInfo(node);
    if (const DataItemInfo* info = dataItemInfoOf(node))
        cell.image = info->icon;
}

bool Mp3LayoutCtlr::outlineViewWriteItemsToPasteboard(OutlineView&,
                                                      const std::vector<OutlineItem>& items,
                                                      platform::kit::Pasteboard& pasteboard) {
    draggedNodes_.clear();
    for (OutlineItem item : items)
        draggedNodes_.push_back(NodeOf(item));
    pasteboard.setItems(kOutlinePboardType, datalayout::layoutDragItems(draggedNodes_),
                        view_.data());
    return true;
}

}  // namespace gui
