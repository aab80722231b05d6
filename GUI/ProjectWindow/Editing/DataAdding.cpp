// Adding to and removing from the data outline: new folders, the Add buttons' open panels
// (with the MP3 encode queue of an MP3 CD) and the Remove buttons.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

#include "Base/EngineErrors.h"
#include "Base/Prefetch.h"
#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/NumberedTitles.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/ProjectWindow/Audio/Mp3Queueing.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {

using namespace dataoutline;
using platform::kit::OutlineView;

namespace {

QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

std::string Native(const QString& path) {
    return platform::kit::nativePath(path).toStdString();
}

QString LastComponent(const QString& path) {
    return QFileInfo(path).fileName();
}

// The four types of a named filter after "" (folders), or none for "All".
QStringList DataPanelTypes(const QString& filter) {
    if (filter == GuiString(GuiKey("All")))
        return {};
    return {QString(), filter, filter.left(3), filter.toLower(), filter.left(3).toLower()};
}

// The nodes of the selected rows, highest row first; the selection is cleared.
std::vector<FS_Node*> TakeSelectedNodes(OutlineView& outline) {
    std::vector<FS_Node*> nodes = SelectedShownNodesBottomUp(outline);
    outline.deselectAll();
    return nodes;
}

// A new node for the chosen item; null when its source is gone.
// Titled by the name's own bytes, which the tree reads as a disc does, as a drop titles it:
// a name that is not UTF-8 is not read as question marks.
FS_Node* NodeOfSource(const FSRef& ref, const QString& path) {
    FS_Node* node = initNodeByFSRef(&ref, platform::kit::nativePath(LastComponent(path)).constData(),
                                    nullptr, nullptr);
    if (IsValid(node) != 0)
        return node;
    termNode(node);
    return nullptr;
}

// A chosen folder becomes the disc's root when it is the only item of an empty layout.
bool FolderReplacesRoot(DataTreeModel& model, FS_Tree* tree, const QStringList& paths) {
    return platform::kit::UserDefaults::standard().boolForKey(PYQFolderReplaceCDKey) &&
           paths.size() == 1 && model.isFolder(paths.front()) &&
           !platform::kit::Workspace::isFilePackageAtPath(paths.front()) &&
           NumNodeChildren(tree, GetRootTreeNode(tree)) == 0;
}

}  // namespace

// ---- new folder ----

void BaseLayoutWinCtlr::DLnewDataItem(QObject* /*sender*/) {
    OutlineView* outline = Outline(*this);
    DataTreeModel* model = dataModel();
    FS_Tree* tree = DLgetDataTreeRef();
    if (outline == nullptr || model == nullptr || tree == nullptr || layoutIsBusy() ||
        isReadingFolders())
        return;
    const QString name = GuiString(GuiKey("New Folder String"));
    FS_Node* parent = TargetFolder(*this, tree);
    FS_Node* node = initNode(nullptr, Utf8(name).constData(), nullptr, false);
    for (int counter = 1; AddTreeNode(tree, node, parent) == -1271; ++counter) {
        termNode(node);
        node = initNode(nullptr, Utf8(name + QString::number(counter)).constData(), nullptr, false);
    }
    model->setupNodeInfo(node);
    SetIsExpandedNode(node, true);
    Post(*this, PYQ_LayoutChangedNotification);
    const int row = outline->selectedRow();
    outline->reloadData();
    if (outline->numberOfRows() > 0)
        outline->expandItem(outline->itemAtRow(row >= 0 ? row : 0));
    // The tree counted the folder in as it took it.
    totalsKept_ = true;
    DLrefreshData();
    // The new folder is chosen with its name open for typing, as a new folder is named.
    // Found by its place in its folder: a folder of a million items is not read to find it.
    const int newRow = outline->rowForChildOfItem(ItemOf(parent), IndexOfChildNode(parent, node));
    if (newRow >= 0 && outline->editColumnRow(0, newRow))
        lastRowSelected = newRow;
}

// ---- open panels ----

bool BaseLayoutWinCtlr::isReadingFolders() const {
    return (layoutFiller_ != nullptr && layoutFiller_->isRunning()) ||
           layoutfill::LayoutFiller::isFilling(const_cast<BaseLayoutWinCtlr*>(this)->window());
}

void BaseLayoutWinCtlr::BeginLayoutOpenPanel(const QStringList& types,
                                             void (BaseLayoutWinCtlr::*onEnd)(const QStringList&,
                                                                              int)) {
    // The panel up is never replaced: asked again past it (a screen reader), the Add is refused.
    if (layoutIsBusy() || isReadingFolders() || platform::kit::Sheet::refusedUnderModal(window()))
        return;
    layoutOpenPanel_ = std::make_shared<platform::kit::OpenPanel>();
    platform::kit::OpenPanel& panel = *layoutOpenPanel_;
    panel.setAllowsMultipleSelection(true);
    panel.setCanChooseDirectories(true);
    panel.setCanChooseFiles(true);
    panel.setDirectory(QDir::homePath());
    panel.setNameFieldStringValue(QString());
    panel.setAllowedFileTypes(types);
    std::weak_ptr<platform::kit::OpenPanel> weak = layoutOpenPanel_;
    panel.beginSheetForDirectory(window(), [this, weak, onEnd](int code) {
        if (auto shown = weak.lock())
            (this->*onEnd)(shown->filenames(), code);
    });
}

void BaseLayoutWinCtlr::DLaddDataItem(QObject* /*sender*/) {
    BeginLayoutOpenPanel(DataPanelTypes(dataFilterType), &BaseLayoutWinCtlr::DLopenDataPanelDidEnd);
}

void BaseLayoutWinCtlr::DLaddPictureItem(QObject* /*sender*/) {
    BeginLayoutOpenPanel(
        {QString(), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe")},
        &BaseLayoutWinCtlr::DLopenDataPanelDidEnd);
}

void BaseLayoutWinCtlr::DLaddMp3Item(QObject* /*sender*/) {
    BeginLayoutOpenPanel(VYRUtils::audioFilterTypes(audioFilterType),
                         &BaseLayoutWinCtlr::DLopenMp3PanelDidEnd);
}

// ---- adding to a data or picture layout ----

void BaseLayoutWinCtlr::DLopenDataPanelDidEnd(const QStringList& paths, int returnCode) {
    DataTreeModel* model = dataModel();
    FS_Tree* tree = DLgetDataTreeRef();
    if (returnCode != platform::kit::kOKButton || model == nullptr || tree == nullptr ||
        Outline(*this) == nullptr || layoutIsBusy() || isReadingFolders())
        return;
    const bool replaceRoot = FolderReplacesRoot(*model, tree, paths);
    auto notAdded = std::make_shared<QStringList>();
    auto totalsKept = std::make_shared<bool>(true);
    // What was added is shown once a turn: the outline reloaded and the change told once.
    auto changed = std::make_shared<bool>(false);
    FillDataLayout(
        paths, layoutfill::IsFolderItself,
        [this, replaceRoot, notAdded, totalsKept, changed,
         single = paths.size() == 1](const QString& path) {
            return AddDataPath(path, replaceRoot, single, *notAdded, *totalsKept, *changed);
        },
        [this, notAdded, totalsKept] {
            if (OutlineView* outline = Outline(*this))
                ExpandRootAndReload(*outline);
            totalsKept_ = *totalsKept;
            DLrefreshData();
            // An add that left something out says so.
            DataTreeModel* shown = dataModel();
            if (shown != nullptr && !notAdded->isEmpty())
                shown->reportNameClashes(*notAdded);
            if (shown != nullptr)
                shown->reportLeftOut();
        },
        {},
        [this, changed] {
            if (!std::exchange(*changed, false))
                return;
            if (OutlineView* outline = Outline(*this))
                outline->reloadData();
            Post(*this, PYQ_FilesDroppedNotification);
            Post(*this, PYQ_LayoutChangedNotification);
        },
        // Files the filter refuses, that the user may not read or that hold nothing of the
        // layout's kind are checked on the adding's worker, skipped, and named after it.
        model->chosenItemRefusal());
}

void BaseLayoutWinCtlr::FillDataLayout(const QStringList& paths,
                                       const std::function<bool(const QString&)>& readsAhead,
                                       std::function<bool(const QString&)> addPath,
                                       std::function<void()> finish,
                                       layoutfill::LayoutFiller::ReadAhead also,
                                       std::function<void()> shown,
                                       layoutfill::LayoutFiller::Refusal refusal) {
    cancelConvert = false;
    layoutFiller_ = layoutfill::LayoutFiller::Add(
        paths,
        {readsAhead,
         [this](const QString& path) {
             DataTreeModel* model = dataModel();
             return model != nullptr ? model->prereadFolder(Native(path)) : nullptr;
         },
         std::move(addPath),
         std::move(finish),
         // The window may have taken the layout for a burn meanwhile.
         [this] {
             return !layoutIsBusy() && dataModel() != nullptr && DLgetDataTreeRef() != nullptr &&
                    Outline(*this) != nullptr;
         },
         std::move(also),
         dataModel()->roomForAdding(),
         [this](const QString& path) {
             if (DataTreeModel* model = dataModel())
                 model->notePastCap(path);
         },
         std::move(shown), std::move(refusal),
         [this](const QString& path, LeftOutReason why) {
             if (DataTreeModel* model = dataModel())
                 model->noteRefusedItem(path, why);
         }},
        layoutfill::FillSheet::of(window()), [this] { return cancelConvert.load(); });
}

bool BaseLayoutWinCtlr::AddDataPath(const QString& path, bool replaceRoot, bool single,
                                    QStringList& notAdded, bool& totalsKept, bool& changed) {
    DataTreeModel* model = dataModel();
    FS_Tree* tree = DLgetDataTreeRef();
    theFilePath = path;
    // A DVD-Video layout's own VIDEO_TS or AUDIO_TS takes the folder, as a drop does.
    if (model->addDVDVideoFolder(path, single)) {
        totalsKept = false;
        return true;
    }
    FSRef ref;
    if (!model->myPathMakeFSRefRetFSRef(path, &ref))
        return true;
    if (replaceRoot) {
        FS_Node* root = GetRootTreeNode(tree);
        // The source by its own bytes: a folder whose name is not UTF-8 is read where it lies.
        SetFullPathNameNode(root, ref.path.c_str());
        SetTitleNode(root, platform::kit::nativePath(LastComponent(path)).constData(), true);
        SetIsExpandedNode(root, true);
        model->setupNodeInfo(root);
        // The root takes the totals of what it holds now: they are the tree's.
        model->CCIterateFolderParentNode(ref, root);
        model->keepsReadFolder(root);
        changed = true;
        return true;
    }
    FS_Node* node = NodeOfSource(ref, path);
    if (node == nullptr)
        return true;
    if (IsFolderNode(node) != 0) {
        if (platform::kit::Workspace::isFilePackageAtPath(path))
            SetPackageNode(node, true);
        SetIsExpandedNode(node, true);
        model->CCIterateFolderParentNode(ref, node);
        if (!model->keepsReadFolder(node)) {
            termNode(node);
            return true;
        }
    } else if (ref.designatesLink) {
        setSymbolic(node, true);  // a link the link rule does not follow
    }
    // The folder's totals were counted as it was read, on the fill's worker for a large one.
    if (const int16_t rc = engine::filetree::AddOrNumber(tree, node, TargetFolder(*this, tree), true);
        rc != 0) {
        if (rc == engine_error::kTitleExists)
            notAdded << path;
        termNode(node);
        return true;
    }
    model->setupNodeInfo(node);
    changed = true;
    return true;
}

// ---- adding to an MP3 CD ----

void BaseLayoutWinCtlr::DLopenMp3PanelDidEnd(const QStringList& paths, int returnCode) {
    if (returnCode != platform::kit::kOKButton || Outline(*this) == nullptr ||
        mp3Model() == nullptr || DLgetDataTreeRef() == nullptr || layoutIsBusy() ||
        isReadingFolders())
        return;
    FillDataLayout(
        paths, [](const QString& path) { return platform::kit::isFolderAtPath(path); },
        [this](const QString& path) { return AddMp3Path(path); },
        [this] {
            // Each path went in with its totals counted.
            totalsKept_ = true;
            DLrefreshData();
            if (Mp3LayoutModel* model = mp3Model())
                model->reportLeftOut();
        },
        mp3Model()->chosenFilesAhead(paths));
}

bool BaseLayoutWinCtlr::AddMp3Path(const QString& path) {
    OutlineView* outline = Outline(*this);
    Mp3LayoutModel* model = mp3Model();
    FS_Tree* tree = DLgetDataTreeRef();
    theFilePath = path;
    if (VYRUtils::audioNeedsConvert(path)) {
        Post(*this, PYQ_ConvertingAACToAIFFNotification);
        const int row = outline->selectedRow();
        model->convertAACToAIFFParentNode(path,
                                          row >= 0 ? NodeOf(outline->itemAtRow(row)) : nullptr);
        return true;
    }
    const FSRef ref{Native(path), false};
    if (!model->isFolder(path) && !model->takesChosenFile(path))
        return true;
    FS_Node* node = NodeOfSource(ref, path);
    if (node == nullptr)
        return true;
    if (IsFolderNode(node) != 0) {
        SetIsExpandedNode(node, true);
        model->CCIterateFolderParentNode(ref, node);
        if (!model->keepsReadFolder(node)) {
            termNode(node);
            return true;
        }
    } else if (QFileInfo(path).suffix().toLower() != QStringLiteral("mp3") &&
               !queueForEncoding(*model, node)) {
        termNode(node);
        Post(*this, PYQ_NoFreeSpaceNotification);
        return false;
    }
    if (const int16_t rc = engine::filetree::AddOrNumber(tree, node, TargetFolder(*this, tree));
        rc != 0) {
        if (rc == engine_error::kTitleExists)
            model->reportNameClashes({path});
        ForgetEncodedTree(*model, node);
        termNode(node);
        return true;
    }
    if (IsFolderNode(node) == 0 && model->listRef() != nullptr)
        AppendItem(model->listRef(), node);
    model->setupNodeInfo(node);
    Post(*this, PYQ_LayoutChangedNotification);
    ExpandRootAndReload(*outline);
    return true;
}

// ---- removing ----

void BaseLayoutWinCtlr::DLremoveDataItem(QObject* /*sender*/) {
    RemoveSelectedDataItems(false);
}

void BaseLayoutWinCtlr::DLremoveMp3Item(QObject* /*sender*/) {
    RemoveSelectedDataItems(true);
}

void BaseLayoutWinCtlr::RemoveSelectedDataItems(bool mp3) {
    OutlineView* outline = Outline(*this);
    if (outline == nullptr || DLgetDataTreeRef() == nullptr || (mp3 && mp3Model() == nullptr) ||
        layoutIsBusy() || isReadingFolders() || outline->numberOfSelectedRows() == 0)
        return;
    auto removal = std::make_shared<Removal>();
    removal->nodes = TakeSelectedNodes(*outline);
    removal->mp3 = mp3;
    // Also when only the root goes, which empties the layout: the document must know.
    Post(*this, PYQ_LayoutChangedNotification);
    if (auto* remove = outlet<QWidget>(QStringLiteral("removeDataTrackButton")))
        remove->setEnabled(false);
    // No other edit, drop, save or burn until the last batch is out.
    setWorking(Work::Removing, true);
    ApplyLayoutsLock();
    RemoveBatch(removal);
}

// Each batch is taken out of its folders in one pass over each, the files among it leave the
// MP3 lists in one pass over each: half a million items at once would hold the window.
void BaseLayoutWinCtlr::RemoveBatch(const std::shared_ptr<Removal>& removal) {
    OutlineView* outline = Outline(*this);
    FS_Tree* tree = DLgetDataTreeRef();
    Mp3LayoutModel* model = removal->mp3 ? mp3Model() : nullptr;
    if (outline == nullptr || tree == nullptr || (removal->mp3 && model == nullptr)) {
        EndRemoval(*removal);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const size_t end = std::min(removal->nodes.size(), removal->next + removal->batch.size());
    const std::vector<FS_Node*> batch(
        removal->nodes.begin() + static_cast<ptrdiff_t>(removal->next),
        removal->nodes.begin() + static_cast<ptrdiff_t>(end));
    removal->next = end;
    if (model != nullptr)
        ForgetEncodedTrees(*model, batch);
    std::vector<std::unique_ptr<FS_Node>> taken = DetachTreeNodes(tree, batch);
    std::move(taken.begin(), taken.end(), std::back_inserter(*removal->taken));
    const bool done = removal->next >= removal->nodes.size();
    // A Delete of one batch ends in the turn of its click; a longer one ends in a turn of its
    // own, for its end counts the tree again.
    if (done && removal->nodes.size() <= kFirstRemovalBatch) {
        EndRemoval(*removal);
        return;
    }
    outline->reloadData();
    removal->batch.took(static_cast<double>(clock.nsecsElapsed()) / 1e6);
    QTimer::singleShot(0, window(), [this, removal, done] {
        if (done)
            EndRemoval(*removal);
        else
            RemoveBatch(removal);
    });
}

void BaseLayoutWinCtlr::EndRemoval(Removal& removal) {
    // Freed on a worker: a million items would hold the window for seconds.
    platform::kit::freeOffMainThread(std::move(removal.taken));
    // Once for the lot: what it updates (the discs a spanned layout needs) weighs the tree.
    if (!removal.mp3 && !removal.nodes.empty())
        Post(*this, PYQ_FilesRemovedNotification);
    if (OutlineView* outline = Outline(*this)) {
        outline->reloadData();
        outline->deselectAll();
    }
    DLrefreshData();
    // Last: a save that waited starts here.
    setWorking(Work::Removing, false);
    ApplyLayoutsLock();
}

namespace dataoutline {
namespace {

void CollectFile(FS_Node* node, int32_t* /*stop*/, void* context, uint16_t /*depth*/,
                 int32_t* /*skipChildren*/) {
    if (IsFolderNode(node) == 0)
        static_cast<std::vector<FS_Node*>*>(context)->push_back(node);
}

}  // namespace

// The files at and below `nodes` leave the encode queue, their outputs deleted when they lie
// inside the temporary folders, and the play list: each list is passed over once.
void ForgetEncodedTrees(Mp3LayoutModel& model, const std::vector<FS_Node*>& nodes) {
    std::vector<FS_Node*> files;
    platform::forEachAhead(nodes, PrefetchNode, [&files](FS_Node* node) {
        uint16_t depth = 0;
        if (IsFolderNode(node) != 0)
            WalkAllNodeChildren(node, CollectFile, &files, &depth);
        else
            files.push_back(node);
    });
    model.forgetFiles(files);
}

void ForgetEncodedTree(Mp3LayoutModel& model, FS_Node* node) {
    ForgetEncodedTrees(model, {node});
}

}  // namespace dataoutline
}  // namespace gui
