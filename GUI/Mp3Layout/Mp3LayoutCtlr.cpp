#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"

#include <algorithm>

#include "GUI/DataLayout/DataItemInfo.h"
#include "GUI/DataLayout/OutlineRows.h"
#include "GUI/Mp3Layout/Mp3AacConversion.h"
#include "GUI/ProjectWindow/Core/ProjectMapsOnWorker.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Resources/Bundle.h"

namespace gui {
namespace {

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
    : listRef_(initList()), aac_(std::make_unique<Mp3AacConversion>(*this)) {
    LiveModels().push_back(this);
}

Mp3LayoutCtlr::~Mp3LayoutCtlr() {
    // A drop's fill still running: its reads not taken leave the queue while it stands.
    dropFill_.reset();
    loaded_.reset();
    std::erase(LiveModels(), this);
    aac_.reset();
    // The play list shares its nodes with the tree, which owns them.
    ClearList(listRef_, false);
    termList(listRef_);
}

QStringList Mp3LayoutCtlr::acceptedDragTypes() const {
    return {platform::kit::kFilenamesPboardType, kOutlinePboardType};
}

void Mp3LayoutCtlr::Reload() {
    if (view_ != nullptr)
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
    freeTreeOffMainThread(treeData_);
    treeData_ = tree;
    draggedNodes_.clear();
    loaded_.reset(dynamic_cast<Mp3LoadedLayouts*>(DecodedMaps::takeWorkedAhead(tree).release()));
    if (loaded_ != nullptr) {
        Mp3EncodeEntries entries = loaded_->takeEncodeEntries();
        encodeNodeDict_ = std::move(entries.outputs);
        nodesToEncodeArray_ = std::move(entries.queue);
        Reload();
    } else {
        updateMp3Tree();
    }
    if (view_ != nullptr)
        view_->expandItem(datalayout::itemOfNode(GetRootTreeNode(treeData_)));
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

bool Mp3LayoutCtlr::filterTest(const QString& path) {
    return !filterExtension_.isEmpty() && VYRUtils::filterTestFilter(path, filterExtension_);
}

QString Mp3LayoutCtlr::currentAACConvertFile() {
    return aac_->currentFile();
}

void Mp3LayoutCtlr::cancelAACConversion() {
    aac_->cancel();
}

bool Mp3LayoutCtlr::isConvertingAAC() const {
    return aac_->isRunning();
}

void Mp3LayoutCtlr::convertAACToAIFFParentNode(const QString& path, FS_Node* parent) {
    aac_->enqueue(path, parent);
}

void Mp3LayoutCtlr::ItemRenamed() {
    playList_.reload();
}

}  // namespace gui
