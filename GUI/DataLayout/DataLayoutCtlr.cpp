#include "GUI/DataLayout/DataLayoutCtlr.h"

#include <QFileInfo>

#include <algorithm>

#include "Engine/FileTree/LinkRule.h"
#include "GUI/DataLayout/DataItemInfo.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/DataLayout/OutlineRows.h"
#include "GUI/LayoutFill/PrereadFolder.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Drawing/ReadableColors.h"

namespace gui {
namespace {

using platform::kit::kRootItem;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;

// The live models, so that a drop can find another outline's model without touching a
// window that is gone.
std::vector<DataLayoutCtlr*>& LiveModels() {
    static std::vector<DataLayoutCtlr*> models;
    return models;
}

}  // namespace

DataLayoutCtlr::DataLayoutCtlr() {
    LiveModels().push_back(this);
}

DataLayoutCtlr::~DataLayoutCtlr() {
    std::erase(LiveModels(), this);
}

QStringList DataLayoutCtlr::acceptedDragTypes() const {
    return {platform::kit::kFilenamesPboardType, layoutDragType(),
            datalayout::kSessionImportTableViewPboardType};
}

DataLayoutCtlr* DataLayoutCtlr::forView(const QObject* view) {
    if (view == nullptr)
        return nullptr;
    for (DataLayoutCtlr* model : LiveModels()) {
        if (static_cast<const QObject*>(model->view_.data()) == view)
            return model;
    }
    return nullptr;
}

const QString& DataLayoutCtlr::layoutDragType() const {
    return datalayout::kDataLayoutOutlineViewPboardType;
}

void DataLayoutCtlr::MarkTemporary(FS_Node* node) const {
    if (isDiscSpanningOn_)
        SetTempNode(node, true);
}

// ---- the layout ----

void DataLayoutCtlr::setTreeData(FS_Tree* tree) {
    if (tree == nullptr || tree == treeData_)
        return;
    freeTreeOffMainThread(treeData_);
    treeData_ = tree;
    draggedNodes_.clear();
    if (view_ != nullptr) {
        view_->reloadData();
        view_->expandItem(datalayout::itemOfNode(GetRootTreeNode(treeData_)));
    }
}

void DataLayoutCtlr::setupNodeInfo(FS_Node* node) {
    setupDataItemInfo(treeData_, node);
}

QIcon DataLayoutCtlr::iconImageOfSizePathNode(QSize size, const QString& path, FS_Node* node) {
    return dataItemIcon(treeData_, size, path, node);
}

namespace {

// Whether the extension filter `filter` takes the file at `path`; `all` is the text of "All".
bool FilterTakes(const QString& filter, const QString& all, const QString& path) {
    if (filter.isNull())
        return false;
    if (filter == all)
        return true;
    const QString suffix = QFileInfo(path).suffix().toLower();
    // JPEG files go by three names.
    if (filter.compare(QStringLiteral("jpg"), Qt::CaseInsensitive) == 0)
        return suffix == QStringLiteral("jpg") || suffix == QStringLiteral("jpeg") ||
               suffix == QStringLiteral("jpe");
    return suffix == filter.toLower();
}

}  // namespace

bool DataLayoutCtlr::filterTest(const QString& path) {
    return FilterTakes(filterExtension_, GuiString(GuiKey("All")), path);
}

layoutfill::LayoutFiller::Refusal DataLayoutCtlr::chosenItemRefusal() const {
    return [filter = filterExtension_, all = GuiString(GuiKey("All")), byFilter = FilterReason(),
            content = ChosenContent()](const QString& path) -> std::optional<LeftOutReason> {
        // A link to a folder that holds it would bring that folder into itself without end;
        // one the user may not read would stand empty, or stop the burn.
        if (platform::kit::isFolderAtPath(path))
            return chosenFolderProblem(path);
        // A pipe, a device or a link to nothing would fail the burn: named as what it is,
        // whatever its name says, as is a file the user may not read.
        if (const std::optional<LeftOutReason> kind = fileKindProblem(path))
            return kind;
        if (!FilterTakes(filter, all, path))
            return byFilter;
        return content ? content(path) : std::nullopt;
    };
}

bool DataLayoutCtlr::myPathMakeFSRefRetFSRef(const QString& path, FSRef* ref) {
    return engine::filetree::SourceRefOf(platform::kit::nativePath(path).toStdString(), ref);
}

datalayout::FolderReadRules DataLayoutCtlr::ReadRules(datalayout::LeftOutList* leftOut) const {
    datalayout::FolderReadRules rules;
    rules.passesFilter = [this](const std::string& name) {
        return const_cast<DataLayoutCtlr*>(this)->filterTest(platform::kit::pathText(name.c_str()));
    };
    rules.markTemporary = isDiscSpanningOn_;
    rules.unreadableRefusal = leftOutReasonText(LeftOutReason::kNoReadPermission).toStdString();
    rules.unenterableRefusal = leftOutReasonText(LeftOutReason::kNoOpenPermission).toStdString();
    // A pipe, a device or a link to nothing met in a folder is named as a chosen one is.
    rules.refusesContent = walkContentRule({});
    rules.leftOut = leftOut;
    return rules;
}

int DataLayoutCtlr::CCIterateFolder(const FSRef& folder, FS_Node* parent) {
    return datalayout::CCIterateFolder(folder, parent, ReadRules(nullptr));
}

std::shared_ptr<layoutfill::PrereadFolder> DataLayoutCtlr::prereadFolder(const std::string& path) {
    datalayout::FolderReadRules rules = ReadRules(nullptr);
    // The worker asks a copy of the filter, never this model.
    rules.passesFilter = [filter = filterExtension_,
                          all = GuiString(GuiKey("All"))](const std::string& name) {
        return FilterTakes(filter, all, platform::kit::pathText(name.c_str()));
    };
    return std::make_shared<layoutfill::PrereadFolder>(
        path, [walk = datalayout::WalkRules(rules)](layoutfill::PrereadFolder& into) {
            engine::filetree::FolderReadRules read = walk;
            read.stop = into.stop();
            read.room = into.room();
            read.onLeftOut = [&into](const engine::filetree::LeftOutItem& item) {
                into.leftOut().push_back(item);
            };
            read.onBatch = [&into](size_t entries) { into.Count(entries); };
            return engine::filetree::ReadFolderInto(into.path(), nullptr, into.node(), read).error;
        });
}

void DataLayoutCtlr::CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) {
    datalayout::CCIterateFolder(folder, parent, ReadRules(&addingLeftOut_));
}

void DataLayoutCtlr::recursiveAddNodeChildrenWithoutImportUseParent(FS_Node* source,
                                                                    FS_Node* destination) {
    const uint32_t count = GetNumberOfChildren(source);
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* child = GetChildNodeAtIndex(source, i);
        const char* title = GetTitleNode(child);
        if (IsISO9660ImportItem(child) != 0) {
            if (IsFolderNode(child) == 0 || GetNumberOfChildren(child) == 0)
                continue;
            FS_Node* folder = initNode(nullptr, title, destination, false);
            MarkTemporary(folder);
            recursiveAddNodeChildrenWithoutImportUseParent(child, folder);
            if (GetNumberOfChildren(folder) == 0)
                termNode(folder);
            continue;
        }
        FS_Node* copy = initNode(GetFullPathNameNode(child), title, destination, false);
        MarkTemporary(copy);
        if (IsFolderNode(child) != 0 && IsFolderNode(copy) != 0) {
            SetIsExpandedNode(copy, true);
            recursiveAddNodeChildrenWithoutImportUseParent(child, copy);
        }
        // A title clash left the copy outside: it is nobody's.
        if (GetParentNode(copy) != destination)
            termNode(copy);
    }
}

// Red for an item imported from a previous session, in a shade that reads on both stripes;
// the palette's own text colour (black on a light one) for the others.
void DataLayoutCtlr::NameCellShown(const QPalette& palette, platform::kit::Cell& cell,
                                   FS_Node* node) {
    cell.textColor = IsISO9660ImportItem(node) != 0
                         ? platform::kit::readableOnRows(Qt::red, palette)
                         : palette.color(QPalette::Text);
}

// ---- drag and drop ----

unsigned DataLayoutCtlr::outlineViewValidateDropProposedItemProposedChildIndex(
    OutlineView& view, const platform::kit::DraggingInfo& info, OutlineItem item, int index) {
    if (layoutIsBusy_ || isFilling())
        return platform::kit::kDragOperationNone;  // V1
    view.setDropItemDropChildIndex(item, -1);      // V7: always into the folder itself
    const auto refuse = platform::kit::kDragOperationNone;
    const bool onItem = index == -1;
    if (onItem && item == kRootItem && NumNodes(treeData_) != 0)
        return refuse;  // V2
    FS_Node* target = item == kRootItem ? nullptr : NodeOf(item);
    if (onItem && (target == nullptr || IsFolderNode(target) == 0))
        return refuse;  // V3
    if (target != nullptr && IsShortcutNode(target) != 0)
        return refuse;  // V4
    const bool fromHere =
        info.draggingSource({datalayout::kDataLayoutOutlineViewPboardType}) == view_;
    if (fromHere) {
        // Asked at every move of the pointer: the dragged handles are only compared with
        // live nodes, never followed, so a stale one costs nothing and harms nothing.
        std::vector<FS_Node*> dragged =
            datalayout::draggedNodeHandles(info).value_or(std::vector<FS_Node*>{});
        std::sort(dragged.begin(), dragged.end());
        auto isDragged = [&dragged](FS_Node* node) {
            return std::binary_search(dragged.begin(), dragged.end(), node);
        };
        if (target == nullptr)
            return refuse;  // V5: no item counts as lying below
        for (FS_Node* above = target; above != nullptr; above = GetParentNode(above)) {
            if (isDragged(above))
                return refuse;  // V5
        }
        FS_Node* root = GetRootTreeNode(treeData_);
        const uint32_t count = GetNumberOfChildren(root);
        for (uint32_t i = 0; isDVDVideo_ && i < count; ++i) {
            FS_Node* child = GetChildNodeAtIndex(root, i);
            const QByteArray title(GetTitleNode(child));
            if (isDragged(child) && (title == "VIDEO_TS" || title == "AUDIO_TS"))
                return refuse;  // V6
        }
    }
    return platform::kit::kDragOperationMove;
}

}  // namespace gui
