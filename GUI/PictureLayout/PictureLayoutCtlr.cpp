/*
 * Decides what may be dropped on a picture disc's outline and turns each dropped path into nodes
 * of the tree. While a drag hovers, outlineViewValidateDropProposedItemProposedChildIndex judges
 * it by names and target alone; on the drop, DropOnePath tests the content, builds the node, reads
 * a folder's contents under ReadRules and only then adds it to the tree. KeepsReadFolder prunes
 * what holds no files. Refusals that are to be told gather in the left-out list passed along these
 * calls.
 */
#include "GUI/PictureLayout/PictureLayoutCtlr.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/NumberedTitles.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "Platform/Files/ContentSignatures.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {

using platform::kit::kRootItem;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;

namespace {

std::string Native(const QString& path) {
    return platform::kit::nativePath(path).toStdString();
}

// What a picture disc takes: a picture the JPEG reader opens.
const ContentTest& JpegContent() {
    // Built once and shared by chosen items and folder walks, so both take the same files. An
    // empty result means the file is taken; the bytes decide, not the extension.
    static const ContentTest test = [](const QString& path) -> std::optional<LeftOutReason> {
        if (platform::files::FileStartsAsJpeg(Native(path)))
            return std::nullopt;
        return LeftOutReason::kNotJpeg;
    };
    return test;
}

engine::filetree::LeftOutItem Named(const std::string& path, LeftOutReason reason) {
    return {path, leftOutReasonText(reason).toStdString(), "left out"};
}

}  // namespace

const QString& PictureLayoutCtlr::layoutDragType() const {
    return datalayout::kPictureLayoutOutlineViewPboardType;
}

// Starts from the data outline's rules and changes only what differs, so a rule added there holds
// here too.
datalayout::FolderReadRules PictureLayoutCtlr::ReadRules(datalayout::LeftOutList* leftOut) const {
    datalayout::FolderReadRules rules = DataLayoutCtlr::ReadRules(leftOut);
    rules.markTemporary = false;
    rules.leavesOutPackages = true;
    // Pictures of other kinds are named: the user may take them for ones a disc shows.
    rules.filterRefusal = FilterRefusal().toStdString();
    rules.refusesContent = walkContentRule(JpegContent());
    return rules;
}

ContentTest PictureLayoutCtlr::ChosenContent() const {
    return JpegContent();
}

bool PictureLayoutCtlr::keepsReadFolder(FS_Node* folder) {
    return KeepsReadFolder(folder, addingLeftOut_);
}

bool PictureLayoutCtlr::KeepsReadFolder(FS_Node* folder, datalayout::LeftOutList& leftOut) const {
    const auto namedBelow = [&leftOut](const std::string& path) {
        const std::string inside = path + '/';
        return std::any_of(leftOut.begin(), leftOut.end(),
                           [&](const auto& item) { return item.path.starts_with(inside); });
    };
    const auto name = [&leftOut](const std::string& path) {
        leftOut.push_back(Named(path, folderLeftOutReason(platform::kit::pathText(path.c_str()))));
    };
    if (!datalayout::DropFilelessFolders(folder, namedBelow, name))
        return true;
    if (const std::string path = GetFullPathNameNode(folder); !namedBelow(path))
        name(path);
    return false;
}

bool PictureLayoutCtlr::PathWouldEnter(const QString& path) {
    // Comes first because a package is also a folder and would pass the test below.
    if (platform::kit::Workspace::isFilePackageAtPath(path))
        return false;
    // Only the name is tested, as this runs during the drag; a file with the right extension but
    // other content is refused by DropOnePath.
    return isFolder(path) || filterTest(datalayout::droppedItemName(path));
}

bool PictureLayoutCtlr::TargetTakesDrop(OutlineItem item, bool onItem) const {
    if (onItem && item == kRootItem && NumNodes(treeData_) != 0)
        return false;  // V2
    FS_Node* target = item == kRootItem ? nullptr : NodeOf(item);
    if (onItem && (target == nullptr || IsFolderNode(target) == 0))
        return false;                                         // V3
    // Between rows `item` is the parent: the root passes, but a link does not, since a link is
    // kept as one item without contents.
    return target == nullptr || IsShortcutNode(target) == 0;  // V4
}

unsigned PictureLayoutCtlr::outlineViewValidateDropProposedItemProposedChildIndex(
    OutlineView& view, const platform::kit::DraggingInfo& info, OutlineItem item, int index) {
    const unsigned refuse = platform::kit::kDragOperationNone;
    if (layoutIsBusy_ || isFilling())
        return refuse;  // P1
    const bool onItem = index == -1;
    FS_Node* target = item == kRootItem ? nullptr : NodeOf(item);
    const QString& dragType = layoutDragType();
    bool accepted = false;
    if (info.draggingSource({dragType}) == view_) {                 // P2
        accepted = target != nullptr && IsFolderNode(target) != 0;  // V3
        const auto dragged = datalayout::draggedNodeHandles(info, dragType);
        // Walks from the target up to the root, so a folder cannot land in itself or below itself:
        // dragging A onto C in A/B/C meets C, B and then A, and is refused.
        for (FS_Node* above = target; accepted && dragged && above != nullptr;
             above = GetParentNode(above))
            accepted = std::find(dragged->begin(), dragged->end(), above) == dragged->end();  // V5
    } else if (info.draggingPasteboard().availableType({dragType}) == dragType) {             // P3
        accepted = !onItem || (target != nullptr && IsFolderNode(target) != 0);
    } else if (const std::optional<QStringList> paths = info.draggingPasteboard().filenames()) {
        // P4: a session drag carries no file list and is refused here.
        accepted = std::any_of(paths->begin(), paths->end(),
                               [this](const QString& path) {
                                   return PathWouldEnter(QDir::cleanPath(path));
                               }) &&
                   TargetTakesDrop(item, onItem);
    }
    if (!accepted)
        return refuse;
    // Turns a drop between rows into one on the parent itself, so no position among the rows is
    // offered.
    view.setDropItemDropChildIndex(item, -1);  // P5
    return platform::kit::kDragOperationMove;
}

// Handles one dropped path. The order counts: content is tested before a node exists, and from
// initNodeByFSRef until AddOrNumber succeeds the node belongs to this method, so each early exit
// in between must call termNode.
void PictureLayoutCtlr::DropOnePath(const QString& path, bool single, FS_Node* target,
                                    datalayout::LeftOutList& leftOut) {
    const QString name = datalayout::droppedItemName(path);  // F1
    const bool folder = isFolder(path);
    if (const std::optional<LeftOutReason> problem = chosenItemRefusal()(path)) {
        leftOut.push_back(Named(Native(path), *problem));
        return;  // F2, and what is no picture
    }
    if (platform::kit::Workspace::isFilePackageAtPath(path))
        return;  // Q3: a package never enters
    FSRef ref;
    if (!myPathMakeFSRefRetFSRef(path, &ref))
        return;  // F4
    if (single && folder && !ref.designatesLink && TakeFolderAsDisc(ref, name, leftOut)) {
        // The result is not needed: the root stays even when no picture was found, and the call is
        // made for its pruning and naming.
        KeepsReadFolder(GetRootTreeNode(treeData_), leftOut);
        return;  // Q4
    }
    FS_Node* node =
        initNodeByFSRef(&ref, platform::kit::nativePath(name).constData(), nullptr, nullptr);  // F8
    if (IsValid(node) == 0) {                                                            // F9
        termNode(node);
        return;
    }
    // Q5: by the node's own kind, so a link to a folder stays one item without contents.
    if (IsFolderNode(node) != 0 && IsShortcutNode(node) == 0 && !ref.designatesLink) {
        SetIsExpandedNode(node, true);
        // Filled before it joins the tree, so a folder without pictures can be dropped with the
        // tree untouched.
        datalayout::CCIterateFolder(ref, node, ReadRules(&leftOut));
        if (!KeepsReadFolder(node, leftOut)) {
            termNode(node);
            return;
        }
    }
    if (const int16_t rc = engine::filetree::AddOrNumber(treeData_, node, target); rc != 0) {
        // A name the target folder holds already is named, never left out without a word.
        if (rc == engine_error::kTitleExists)
            leftOut.push_back({Native(path), {}, {}, true});
        termNode(node);
        return;
    }
    if (view_ != nullptr)
        view_->reloadData();
}

}  // namespace gui
