// The drops the data outline takes: moves inside it, copies from another data outline,
// previous sessions from the window's session table, files and folders from outside.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/LinkRule.h"
#include "Engine/FileTree/NumberedTitles.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {
namespace {

using platform::kit::DraggingInfo;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;

std::string Native(const QString& path) {
    return platform::kit::nativePath(path).toStdString();
}

// The item of `path`, one an adding adds itself, left out at the item cap.
engine::filetree::LeftOutItem PastCap(const QString& path) {
    return {Native(path), engine::filetree::kPastItemCap, "left out", false, true};
}

QString ImportedTitle(const QString& volume, int counter) {
    const QString imported = GuiString(GuiKey("Imported String"));
    if (counter == 0)
        return platform::kit::format(QStringLiteral("%@ (%@)"), volume, imported);
    return platform::kit::format(QStringLiteral("%@ (%@)%d"), volume, imported, counter);
}

platform::kit::Window* WindowOf(OutlineView* view) {
    return view != nullptr ? dynamic_cast<platform::kit::Window*>(view->window()) : nullptr;
}

// A question on the outline's window, after a sheet it shows; application-modal when the
// window is not shown or the same question waits there already.
void Ask(OutlineView* view, const QString& title, const QString& message,
         const QStringList& buttons, std::function<void(int)> onEnd,
         const QString& details = {}) {
    platform::kit::Window* window = WindowOf(view);
    if (window != nullptr && window->isVisible() &&
        platform::kit::Alert::beginSheet(window, platform::kit::AlertStyle::Warning, title, message,
                                         buttons, onEnd, details))
        return;
    onEnd(platform::kit::Alert::runModal(platform::kit::AlertStyle::Warning, title, message,
                                         buttons, details));
}

}  // namespace

bool DataLayoutCtlr::outlineViewAcceptDropItemChildIndex(OutlineView& /*view*/,
                                                         const DraggingInfo& info, OutlineItem item,
                                                         int /*index*/) {
    FS_Node* target = NodeOf(item);
    const platform::kit::Pasteboard& pasteboard = info.draggingPasteboard();
    // The session table's drag names this outline as its owner, so only a layout drag's owner
    // is a dragging source here.
    const QString& dragType = layoutDragType();
    const QObject* source = info.draggingSource({dragType});
    const auto handles = datalayout::draggedNodeHandles(info, dragType);
    if (source != nullptr && source == view_) {
        if (handles)  // K1, M1
            MoveNodes(datalayout::liveNodesOf(*handles, treeData_), target);
    } else if (handles) {  // K2: the nodes count only while their outline's tree holds them
        if (DataLayoutCtlr* other = forView(pasteboard.owner(dragType)))
            CopyNodes(datalayout::liveNodesOf(*handles, other->treeData()), target);
    } else if (takesSessions() &&
               pasteboard.availableType({datalayout::kSessionImportTableViewPboardType})) {
        // K3, S1: only this outline's own session table.
        if (const auto sessions = datalayout::sessionDragOwnedBy(info, view_))
            ImportSessions(sessions->drive, sessions->rows);
    } else if (pasteboard.availableType({platform::kit::kFilenamesPboardType, dragType,
                                         datalayout::kSessionImportTableViewPboardType}) ==
               platform::kit::kFilenamesPboardType) {
        DropFiles(*pasteboard.filenames(), target);  // K4, which ends the drop itself
        return true;
    }
    // Folders read or merged in place bypass the tree's running totals.
    TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
    ReloadClearingSelection();
    return true;
}

// ---- move ----

void DataLayoutCtlr::MoveNodes(const std::vector<FS_Node*>& nodes, FS_Node* target) {
    // M2: the root, a move into itself or below, and a title clash leave the node in place.
    // One pass over each folder, however many rows were dragged.
    MoveTreeNodes(treeData_, nodes, target);
    Post(PYQ_LayoutChangedNotification);  // M3
}

// ---- copy from another data outline ----

void DataLayoutCtlr::CopyNodes(const std::vector<FS_Node*>& nodes, FS_Node* target) {
    datalayout::LeftOutList clashes;
    // Whether the copy went in; one whose title the target holds already is named.
    const auto add = [&](FS_Node* copy, FS_Node* item) {
        const int16_t rc = AddTreeNode(treeData_, copy, target);
        if (rc == engine_error::kTitleExists)
            clashes.push_back({GetFullPathNameNode(item), {}, {}, true});
        return rc == 0;
    };
    for (FS_Node* item : nodes) {
        const char* title = GetTitleNode(item);
        const bool folder = IsFolderNode(item) != 0;
        if (IsISO9660ImportItem(item) != 0) {
            // C2, C3: only an imported folder with children brings what it holds; the items
            // after it are copied too.
            if (!folder || GetNumberOfChildren(item) == 0)
                continue;
            FS_Node* copy = initNode(nullptr, title, nullptr, false);
            recursiveAddNodeChildrenWithoutImportUseParent(item, copy);
            if (GetNumberOfChildren(copy) == 0 || !add(copy, item)) {
                termNode(copy);
                continue;
            }
            MarkTemporary(copy);
        } else if (folder) {  // C4
            FS_Node* copy = initNode(nullptr, title, nullptr, false);
            SetIsExpandedNode(copy, true);
            recursiveAddNodeChildrenWithoutImportUseParent(item, copy);
            if (!add(copy, item)) {
                termNode(copy);
                continue;
            }
            MarkTemporary(copy);
        } else {  // C5
            FSRef ref;
            if (!engine::filetree::SourceRefOf(GetFullPathNameNode(item), &ref))
                continue;
            FS_Node* copy = initNodeByFSRef(&ref, title, nullptr, nullptr);
            if (IsValid(copy) == 0) {
                termNode(copy);
                continue;
            }
            if (IsFolderNode(copy) != 0) {
                SetIsExpandedNode(copy, true);
                CCIterateFolder(ref, copy);
            }
            if (!add(copy, item)) {
                termNode(copy);
                continue;
            }
            MarkTemporary(copy);
        }
    }
    Post(PYQ_FilesAddedNotification);  // C6, once for the whole drop
    Post(PYQ_LayoutChangedNotification);
    ReportLeftOut(clashes);
}

// ---- previous sessions ----

void DataLayoutCtlr::ImportSessions(deviceRef drive, const QList<int>& rows) {
    TNC_ISO9660Session* sessions = nullptr;
    uint16_t count = 0;
    // S2: the list is read again; the disc may have changed since the drag began.
    if (TNC_GetValidISOSessionInfo(drive, &sessions, &count) != 0) {
        std::free(sessions);
        return;
    }
    std::unique_ptr<TNC_ISO9660Session, decltype(&std::free)> owned(sessions, &std::free);
    int counter = 0;  // runs on over the sessions of one drop
    for (int row : rows) {
        if (row < 0 || row >= count)
            continue;
        FS_Tree* read = nullptr;
        if (TNC_ISO9660SessionToFSTree(&sessions[row], &read) != 0 || read == nullptr) {
            termTree(read);
            continue;
        }
        FS_Node* folder = GetRootTreeNode(read);
        RemoveTreeNode(read, folder, false);
        termTree(read);
        const QString volume = QString::fromUtf8(sessions[row].volumeName).trimmed();
        SetTitleNode(folder, ImportedTitle(volume, counter).toUtf8().constData(), false);
        int16_t rc = 0;
        // S4: directly below the root, whatever the target.
        while ((rc = AddTreeNode(treeData_, folder, nullptr)) == engine_error::kTitleExists) {
            ++counter;
            SetTitleNode(folder, ImportedTitle(volume, counter).toUtf8().constData(), false);
        }
        if (rc != 0) {
            termNode(folder);
            continue;
        }
        Post(PYQ_FilesAddedNotification);  // S5
        Post(PYQ_LayoutChangedNotification);
        if (view_ != nullptr)
            view_->reloadData();
    }
}

// ---- files and folders from outside ----

void DataLayoutCtlr::DropFiles(const QStringList& dropped, FS_Node* target) {
    QStringList paths;
    for (const QString& path : dropped)
        paths << QDir::cleanPath(path);
    auto leftOut = std::make_shared<datalayout::LeftOutList>();
    droppedNodes_.clear();
    const bool single = paths.size() == 1;
    // Folders (not links to one) are read ahead on a worker; the paths then go in one a turn.
    layoutfill::LayoutFiller::Adding adding{
        layoutfill::IsFolderItself,
        [this](const QString& path) { return prereadFolder(Native(path)); },
        [this, single, target, leftOut](const QString& path) {
            DropOnePath(path, single, target, *leftOut);
            return true;
        },
        [this, leftOut] {
            droppedNodes_.clear();
            // F12, also when nothing was added.
            if (postsFilesDropped())
                Post(PYQ_FilesDroppedNotification);
            // Every path went in with its counted totals: a walk of a tree up to the item cap
            // would hold the window.
            Post(PYQ_FilesAddedNotification, {{kTotalsKeptKey, true}});
            Post(PYQ_LayoutChangedNotification);
            ReportLeftOut(*leftOut);
            ReloadClearingSelection();
        },
        {}};
    adding.pastCap = [leftOut](const QString& path) { leftOut->push_back(PastCap(path)); };
    FillDrop(paths, std::move(adding));
}

void DataLayoutCtlr::DropOnePath(const QString& path, bool single, FS_Node* target,
                                 datalayout::LeftOutList& leftOut) {
    const QString name = datalayout::droppedItemName(path);  // F1
    const bool folder = isFolder(path);                      // F3
    if (const QString why = fileRefusal(path); !why.isEmpty()) {
        leftOut.push_back({Native(path), why.toStdString(), "left out"});
        return;  // F2, and whatever a burn could not read
    }
    const bool package = folder && platform::kit::Workspace::isFilePackageAtPath(path);
    FSRef ref;
    if (!myPathMakeFSRefRetFSRef(path, &ref))
        return;  // F4
    const bool plainFolder = single && folder && !package;
    if (TakesDVDVideoFolder(name, folder && !package, single)) {
        ReplaceDVDVideoFolder(path, name, leftOut);  // F5, F6
        return;
    }
    if (plainFolder && TakeFolderAsDisc(ref, name, leftOut))
        return;
    FS_Node* node =
        initNodeByFSRef(&ref, platform::kit::nativePath(name).constData(), nullptr, nullptr);  // F8
    AddDroppedNode(node, path, folder, package, target, leftOut);
}

bool DataLayoutCtlr::TakeFolderAsDisc(const FSRef& ref, const QString& name,
                                      datalayout::LeftOutList& leftOut) {
    if (NumNodes(treeData_) != 0 ||
        !platform::kit::UserDefaults::standard().boolForKey(PYQFolderReplaceCDKey))
        return false;
    // F7: the volume takes the folder's name, icon and contents.
    FS_Node* root = GetRootTreeNode(treeData_);
    // Its icon is the folder's now; and re-reading a node's source forgets its record
    // without freeing it.
    SetUserData(root, nullptr);
    SetFullPathNameNode(root, ref.path.c_str());
    SetTitleNode(root, platform::kit::nativePath(name).constData(), false);
    SetIsExpandedNode(root, true);
    MarkTemporary(root);
    datalayout::CCIterateFolder(ref, root, ReadRules(&leftOut));
    if (view_ != nullptr)
        view_->reloadData();
    return true;
}

void DataLayoutCtlr::AddDroppedNode(FS_Node* node, const QString& path, bool folder, bool package,
                                    FS_Node* parent, datalayout::LeftOutList& leftOut) {
    if (IsValid(node) == 0) {  // F9
        termNode(node);
        return;
    }
    // F10, by the link rule: a link it follows is its target.
    const FSRef* ref = GetNodeFSRef(node);
    if (ref != nullptr && ref->designatesLink)
        setSymbolic(node, true);
    const bool read = folder && IsShortcutNode(node) == 0;
    if (read) {
        SetPackageNode(node, package);
        SetIsExpandedNode(node, true);
        datalayout::CCIterateFolder(FSRef{Native(path), false}, node, ReadRules(&leftOut));
    }
    if (AddOrMerge(node, parent, leftOut, false, read) != 0) {  // F11
        termNode(node);
        return;
    }
    if (view_ != nullptr)
        view_->reloadData();
}

// Adds `node` below `parent`. A folder whose title a folder of the same drop has in other
// letter case gives that one its contents instead (`merging`: below such a folder). 0 when
// `node` went into the tree; otherwise the caller deletes it, and an item that found no
// place is named in `leftOut`. `counted`: the read counted the node's totals, which the tree
// then takes without walking the node again.
int16_t DataLayoutCtlr::AddOrMerge(FS_Node* node, FS_Node* parent, datalayout::LeftOutList& leftOut,
                                   bool merging, bool counted) {
    const int16_t rc = engine::filetree::AddOrNumber(treeData_, node, parent, counted);
    if (rc == 0) {
        MarkTemporary(node);
        droppedNodes_.push_back(node);
        return 0;
    }
    FS_Node* into = parent != nullptr ? parent : GetRootTreeNode(treeData_);
    FS_Node* twin = rc == engine_error::kTitleExists
                        ? datalayout::childWithTitle(into, GetTitleNode(node))
                        : nullptr;
    const bool sameDrop = merging || std::find(droppedNodes_.begin(), droppedNodes_.end(), twin) !=
                                         droppedNodes_.end();
    if (twin == nullptr || !sameDrop || IsFolderNode(twin) == 0 || IsFolderNode(node) == 0) {
        if (rc == engine_error::kTitleExists)
            leftOut.push_back({GetFullPathNameNode(node), {}, {}, true});
        return rc;
    }
    while (GetNumberOfChildren(node) != 0) {
        FS_Node* child = GetChildNodeAtIndex(node, 0);
        RemoveChildNode(node, child, false);
        if (AddOrMerge(child, twin, leftOut, true, counted) != 0)
            termNode(child);
    }
    return rc;
}

void DataLayoutCtlr::ReportLeftOut(const datalayout::LeftOutList& leftOut) {
    if (leftOut.empty())
        return;
    // Name clashes alone keep their own words; anything else names why it was left out.
    const bool clashesOnly = std::all_of(leftOut.begin(), leftOut.end(),
                                         [](const auto& item) { return item.caseTwin; });
    QStringList lines;
    // The item past the cap says how many the adding left out there.
    QString pastCap;
    for (const auto& item : leftOut) {
        QString line = platform::kit::pathDisplayText(platform::kit::pathText(item.path));
        if (item.pastCap && pastCap.isEmpty())
            pastCap = PastCapWhy();
        if (!clashesOnly && !item.why.empty())
            line += QStringLiteral(": ") +
                    (item.pastCap ? pastCap : QString::fromStdString(item.why));
        lines << line;
    }
    platform::kit::beep();
    Ask(view_, GuiString(GuiKey("Name Clash Title")),
        GuiString(clashesOnly ? GuiKey("Name Clash Message") : GuiKey("Items Left Out Message")) +
            u'\n' + firstLinesNamed(lines),
        {}, [](int) {}, allLinesWhenCut(lines));
}

QString DataLayoutCtlr::FilterRefusal() const {
    return leftOutReasonText(FilterReason());
}

QString DataLayoutCtlr::fileRefusal(const QString& path) const {
    const std::optional<LeftOutReason> problem = chosenItemRefusal()(path);
    return problem ? leftOutReasonText(*problem) : QString();
}

void DataLayoutCtlr::noteRefusedItem(const QString& path, LeftOutReason why) {
    addingLeftOut_.push_back({Native(path), leftOutReasonText(why).toStdString(), "left out"});
}

void DataLayoutCtlr::reportNameClashes(const QStringList& paths) {
    for (const QString& path : paths)
        addingLeftOut_.push_back({Native(path), {}, {}, true});
}

void DataLayoutCtlr::reportLeftOut() {
    ReportLeftOut(std::exchange(addingLeftOut_, {}));
}

void DataLayoutCtlr::notePastCap(const QString& path) {
    addingLeftOut_.push_back(PastCap(path));
}

FS_Node* DataLayoutCtlr::RootChildTitled(const QString& title) const {
    FS_Node* root = GetRootTreeNode(treeData_);
    const QByteArray wanted = title.toUtf8();
    const uint32_t count = GetNumberOfChildren(root);
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* child = GetChildNodeAtIndex(root, i);
        if (QByteArray(GetTitleNode(child)) == wanted)
            return child;
    }
    return nullptr;
}

void DataLayoutCtlr::ReplaceRootFolder(const QString& path, const QString& name,
                                       datalayout::LeftOutList& leftOut) {
    FS_Node* old = RootChildTitled(name);
    if (old == nullptr)
        return;
    RemoveTreeNode(treeData_, old, true);
    if (view_ != nullptr)
        view_->reloadData();
    FSRef ref;
    if (!myPathMakeFSRefRetFSRef(path, &ref))
        return;
    FS_Node* node =
        initNodeByFSRef(&ref, platform::kit::nativePath(name).constData(), nullptr, nullptr);
    AddDroppedNode(node, path, true, false, GetRootTreeNode(treeData_), leftOut);
}

bool DataLayoutCtlr::TakesDVDVideoFolder(const QString& name, bool plainFolder, bool single) const {
    if (!isDVDVideo_ || !plainFolder ||
        (name != QStringLiteral("VIDEO_TS") && name != QStringLiteral("AUDIO_TS")))
        return false;
    FS_Node* own = RootChildTitled(name);
    return single || (own != nullptr && GetNumberOfChildren(own) == 0);
}

bool DataLayoutCtlr::addDVDVideoFolder(const QString& path, bool single) {
    const QString name = datalayout::droppedItemName(path);
    const bool plainFolder = isFolder(path) && !platform::kit::Workspace::isFilePackageAtPath(path);
    if (!TakesDVDVideoFolder(name, plainFolder, single))
        return false;
    FS_Node* own = RootChildTitled(name);
    const bool asks = own != nullptr && GetNumberOfChildren(own) != 0;
    datalayout::LeftOutList leftOut;
    ReplaceDVDVideoFolder(path, name, leftOut);
    if (!asks)
        ShowReplacedFolder(leftOut);
    return true;
}

void DataLayoutCtlr::ShowReplacedFolder(const datalayout::LeftOutList& leftOut) {
    TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
    ReloadClearingSelection();
    Post(PYQ_FilesAddedNotification);
    Post(PYQ_LayoutChangedNotification);
    ReportLeftOut(leftOut);
}

// F5, F6: a DVD-Video disc's root folder is replaced, after asking when it holds anything.
void DataLayoutCtlr::ReplaceDVDVideoFolder(const QString& path, const QString& name,
                                           datalayout::LeftOutList& leftOut) {
    FS_Node* old = RootChildTitled(name);
    if (old == nullptr)
        return;
    if (GetNumberOfChildren(old) == 0) {
        ReplaceRootFolder(path, name, leftOut);
        return;
    }
    const bool video = name == QStringLiteral("VIDEO_TS");
    const QStringList buttons{GuiString(GuiKey("Yes String")), GuiString(GuiKey("No String"))};
    // The drop is over when the answer comes; the outline may have changed or gone meanwhile.
    auto onEnd = [this, path, name, life = std::weak_ptr<int>(life_)](int answer) {
        if (life.expired() || answer != platform::kit::kAlertFirstButtonReturn)
            return;
        datalayout::LeftOutList missed;
        ReplaceRootFolder(path, name, missed);
        ShowReplacedFolder(missed);
    };
    Ask(view_, GuiString(video ? GuiKey("Overwrite VIDEO_TS") : GuiKey("Overwrite AUDIO_TS")),
        GuiString(video ? GuiKey("Overwrite VIDEO_TS Message")
                        : GuiKey("Overwrite AUDIO_TS Message")),
        buttons, onEnd);
}

}  // namespace gui
