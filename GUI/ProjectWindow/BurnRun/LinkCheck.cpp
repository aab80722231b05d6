// The check before every burn that the layout's source files still exist, and the
// missing-files sheet in which the user relinks, removes or gives up.

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/LinkRule.h"
#include "Engine/FileTree/ReadPermission.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/BurnRun/SourceLinks.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Editing/DataOutlineHelpers.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::NotificationCenter;
using platform::kit::OutlineView;
using platform::kit::performOnMainThread;
using platform::kit::Sheet;
using platform::kit::TableView;

namespace {

// Above this many files (plus tracks) the check and the size pass show the process sheet.
constexpr uint32_t kQuietCheckFiles = 3000;

// stat follows a chain of links to its end, so a link to a regular file passes, while a dangling
// link, a folder, a pipe or a null path fails.
bool RegularFollowingLinks(const char* path) {
    struct stat info {};
    return path != nullptr && ::stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// A track is a file: a link whose target is gone is as missing as the file, a pipe or a device
// (or a link to one) holds no track, and a file the user may not read would reach the disc as
// silence or not at all.
bool TrackCannotBeRead(FS_Node* node) {
    // The two kinds of null differ: a null node is not reported, but a node without a path is,
    // because RegularFollowingLinks is false for it. MayNotRead is asked only about a path already
    // found to be a regular file.
    const char* path = node != nullptr ? GetFullPathNameNode(node) : nullptr;
    return node != nullptr &&
           (!RegularFollowingLinks(path) || engine::filetree::MayNotRead(path));
}

// lstat looks at the link and not at its target, so this stays true for a dangling link. That is
// how the callers tell a broken link from a path where nothing stands any more.
bool IsLink(const char* path) {
    struct stat info {};
    return path != nullptr && ::lstat(path, &info) == 0 && S_ISLNK(info.st_mode);
}

// A folder that is there and cannot be listed; one that is gone speaks through its items.
bool CannotBeListed(const char* path) {
    struct stat info {};
    // A path that is gone, or is no folder, answers false here, so sourceProblemOf returns kNone
    // for it and the walk goes on to the items below.
    if (::stat(path, &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    DIR* dir = ::opendir(path);
    if (dir == nullptr)
        return true;
    // readdir returns null both at the end of a folder and on an error, and only errno tells them
    // apart. It has to be zero before the call, or a value left by an earlier call would make a
    // readable folder look unlistable. The result is kept before closedir, which may set errno
    // itself.
    errno = 0;
    const bool listed = ::readdir(dir) != nullptr || errno == 0;
    ::closedir(dir);
    return !listed;
}

// A link that leads nowhere a file is, by the system's `error`.
SourceProblem UnreachableLinkProblem(const char* path, int error) {
    // The system gives ELOOP both for links that lead back to themselves and for a chain longer
    // than it will follow. LinksLoop separates them: a to b and back to a is kLinkLoop, while a
    // long row of different links that does end somewhere is kLinkChain.
    if (error != ELOOP)
        return SourceProblem::kDanglingLink;
    return engine::filetree::LinksLoop(path) ? SourceProblem::kLinkLoop
                                             : SourceProblem::kLinkChain;
}

// Every path through here returns a problem, never kNone, so an item that stands for a link is
// listed whatever the link leads to now.
SourceProblem LinkItemProblem(const char* path) {
    using engine::filetree::LinkKind;
    const engine::filetree::LinkJudgement judged = engine::filetree::JudgeLink(path);
    switch (judged.kind) {
        case LinkKind::kUnreachable:
            // Unreachable covers two cases. If lstat finds no link at the path, the item itself is
            // gone and is plainly missing; if the link is still there, the error kept in the
            // judgement says why it leads nowhere.
            if (!IsLink(path))
                return SourceProblem::kMissing;
            return UnreachableLinkProblem(path, judged.error);
        case LinkKind::kLoop:
            return SourceProblem::kLinkLoop;
        case LinkKind::kNotRegular:
        case LinkKind::kOutside:
            return SourceProblem::kNotRegular;
        case LinkKind::kNotALink:
        case LinkKind::kFile:
        case LinkKind::kFolder:
            break;
    }
    // It leads somewhere a disc can take now, or is no longer a link: read it again.
    return SourceProblem::kLinkChanged;
}

// The state of one walk over the tree, passed to IterateTreeCB through the walk's untyped context
// pointer. It points at the caller's list, flag and progress function, so it must not outlive the
// call to findMissingInTree that fills it.
struct WalkContext {
    const LinkCheckProgress* progress;  // null: nothing shown
    std::vector<FS_Node*>* missing;
    // Read only when progress is set. A quiet check runs through to its end, and missingHandOver
    // looks at the flag afterwards.
    const std::atomic<bool>* cancel;
    // Starts at the number of tracks already checked, so that the bar goes on from there instead
    // of falling back to zero.
    uint32_t examined = 0;
    // False where the sizes held by the nodes are not final yet; a differing size then says
    // nothing about the source.
    bool sizesPlanned = true;
};

// Drops only kChanged, and only when sizes are not planned. A missing, unreadable or irregular
// file is listed in either case.
bool Listed(const WalkContext& walk, SourceProblem problem) {
    return problem != SourceProblem::kNone &&
           (problem != SourceProblem::kChanged || walk.sizesPlanned);
}

void IterateTreeCB(FS_Node* node, int32_t* stop, void* context, uint16_t /*depth*/,
                   int32_t* skip) {
    auto& walk = *static_cast<WalkContext*>(context);
    // Items imported from an ISO 9660 image are passed over before anything is asked about a
    // source on disk. They are not counted in examined either.
    if (IsISO9660ImportItem(node) != 0)
        return;
    if (IsFolderNode(node) != 0) {
        // Listed once: what lies below goes with it.
        if (sourceProblemOf(node) != SourceProblem::kNone) {
            walk.missing->push_back(node);
            *skip = 1;
        }
        return;
    }
    if (walk.progress != nullptr) {
        // The flag is looked at once for each file and not at folders, which have returned above.
        // Setting stop ends the whole walk, whereas skip only leaves out what lies below the
        // current node.
        if (walk.cancel->load()) {
            *stop = 1;
            return;
        }
        ++walk.examined;
        // Each report queues a block for the main thread, so only every 50th file sends one; 3100
        // files make 62 reports instead of 3100.
        if (walk.examined % 50 == 0)
            (*walk.progress)(walk.examined, GetTitleNode(node));
    }
    if (Listed(walk, sourceProblemOf(node)))
        walk.missing->push_back(node);
}

}  // namespace

// Reads the disk anew at each call. The check uses it to find problems and the sheet's table uses
// it, through sourceProblemText, to name them, so a file put back in the meantime gives kNone
// there although it is still listed.
SourceProblem sourceProblemOf(FS_Node* node) {
    const char* path = GetFullPathNameNode(node);
    if (IsFolderNode(node) != 0) {
        // A folder made in the layout has no source to list.
        if (path == nullptr || *path != '/')
            return SourceProblem::kNone;
        // Made unreadable since it was added (a project reopened): named for that, once.
        if (engine::filetree::MayNotReadFolder(path))
            return SourceProblem::kNoReadPermission;
        return CannotBeListed(path) ? SourceProblem::kUnlistable : SourceProblem::kNone;
    }
    // An item standing for a link itself is there because the link rule did not follow it:
    // no disc holds the link's text, so it is never passed.
    const FSRef* ref = GetNodeFSRef(node);
    // This has to come before the stat below, which follows links: a link item whose target is a
    // good file would otherwise be judged by that file.
    if (path != nullptr && ref != nullptr && ref->designatesLink)
        return LinkItemProblem(path);
    struct stat info {};
    if (path != nullptr && ::stat(path, &info) == 0) {
        // The type is tested before permission and size, so a folder or a pipe that has taken the
        // file's place is named as such. For a regular file the sizes must match exactly: one
        // added with 1000 bytes and now holding 1001 is kChanged.
        if (!S_ISREG(info.st_mode))
            return SourceProblem::kNotRegular;
        if (engine::filetree::MayNotRead(path))
            return SourceProblem::kNoReadPermission;
        // The image is planned with the size read at Add; the data streamed must fit it.
        return static_cast<uint64_t>(info.st_size) != dataActualSizeNode(node)
                   ? SourceProblem::kChanged
                   : SourceProblem::kNone;
    }
    // errno is saved at once because the lstat in IsLink may overwrite it. With a null path no
    // stat was made and the value means nothing, but IsLink is then false and it goes unused.
    const int why = errno;
    if (!IsLink(path))
        return SourceProblem::kMissing;
    return UnreachableLinkProblem(path, why);
}

// An empty string means there is nothing to add to the path. That holds for kMissing as well as
// for kNone, so a file that is simply gone is shown by its path alone.
QString sourceProblemText(FS_Node* node) {
    switch (sourceProblemOf(node)) {
        case SourceProblem::kNotRegular:
            return GuiString(GuiKey("Not A Regular File"));
        case SourceProblem::kUnlistable:
            return GuiString(GuiKey("Folder Not Listed"));
        case SourceProblem::kLinkLoop:
            return GuiString(GuiKey("Link Loop"));
        case SourceProblem::kLinkChain:
            return GuiString(GuiKey("Link Chain Too Long"));
        case SourceProblem::kDanglingLink:
            return GuiString(GuiKey("Dangling Link"));
        case SourceProblem::kLinkChanged:
            return GuiString(GuiKey("Link Changed"));
        case SourceProblem::kNoReadPermission:
            return leftOutReasonText(LeftOutReason::kNoReadPermission);
        case SourceProblem::kChanged: {
            struct stat info {};
            // The file is measured a second time, since sourceProblemOf returns only the kind. If
            // it vanished between the two calls the present size is given as 0. The planned size
            // goes into the text first and the present one second.
            const uint64_t now = ::stat(GetFullPathNameNode(node), &info) == 0
                                     ? static_cast<uint64_t>(info.st_size)
                                     : 0;
            return platform::kit::format(GuiString(GuiKey("File Changed")),
                                         dataActualSizeNode(node), now);
        }
        case SourceProblem::kNone:
        case SourceProblem::kMissing:
            break;
    }
    return {};
}

QString sourceProblemsText(const std::vector<FS_SourceProblem>& problems,
                           const QString& otherwise) {
    // Enough to know which files to look at; the burn log holds every one.
    constexpr size_t kNamed = 10;
    // Each problem adds exactly one line, so the number of lines also counts the problems named so
    // far.
    QStringList lines;
    for (const FS_SourceProblem& problem : problems) {
        // Reached with ten lines only when an eleventh problem exists, so the subtraction cannot
        // wrap. Thirteen problems give ten named lines and a last one that counts 3 more; exactly
        // ten give no such line.
        if (lines.size() == kNamed) {
            lines << platform::kit::format(GuiString(GuiKey("More Source Files Changed")),
                                           problems.size() - kNamed);
            break;
        }
        const QString path = platform::kit::pathText(problem.path.c_str());
        switch (problem.kind) {
            case FS_SourceProblemKind::kGrew:
                lines << platform::kit::format(GuiString(GuiKey("Source File Grew")), path,
                                               problem.plannedBytes, problem.actualBytes);
                break;
            case FS_SourceProblemKind::kShrank:
                lines << platform::kit::format(GuiString(GuiKey("Source File Shrank")), path,
                                               problem.plannedBytes, problem.actualBytes);
                break;
            case FS_SourceProblemKind::kMissing:
                lines << platform::kit::format(GuiString(GuiKey("Source File Gone")), path);
                break;
            case FS_SourceProblemKind::kReadFailed:
                lines << platform::kit::format(GuiString(GuiKey("Source File Unread")), path,
                                               problem.plannedBytes, problem.actualBytes);
                break;
        }
    }
    // With no problems in the list the caller's own text is used unchanged.
    return lines.isEmpty() ? otherwise : lines.join(u'\n');
}

QString sourceProblemsTitle(const std::vector<FS_SourceProblem>& problems,
                            const QString& otherwise) {
    // Growing and shrinking both count as a change. A file that is gone or failed to read does
    // not, and its presence picks the wider title below.
    const auto changed = [](const FS_SourceProblem& problem) {
        return problem.kind == FS_SourceProblemKind::kGrew ||
               problem.kind == FS_SourceProblemKind::kShrank;
    };
    // This also catches an empty list, for which all_of below would be true and claim a change.
    // After it at least one file has changed: one grown and one shrunk give the plain title, one
    // grown and one missing give the title that names unread files too.
    if (std::none_of(problems.begin(), problems.end(), changed))
        return otherwise;
    return GuiString(std::all_of(problems.begin(), problems.end(), changed)
                         ? GuiKey("Source Files Changed Title")
                         : GuiKey("Source Files Changed Or Unread Title"));
}

// Counted by reading the tree alone: the worker that asks must not write the folders' totals
// while the outline paints them.
uint32_t countTreeFiles(FS_Tree* tree) {
    uint32_t files = 0;
    if (tree == nullptr)
        return 0;
    // The lambda captures nothing so that it can be passed as a plain function pointer; the
    // counter travels through the context argument instead. Folders are walked through but not
    // counted, which matches the progress count in IterateTreeCB.
    WalkWholeTree(
        tree,
        [](FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
            if (IsFolderNode(node) == 0)
                ++*static_cast<uint32_t*>(context);
        },
        &files, nullptr);
    return files;
}

void findMissingInTree(FS_Tree* tree, std::vector<FS_Node*>& missing,
                       const std::atomic<bool>& cancel, const LinkCheckProgress* progress,
                       uint32_t examined, bool sizesPlanned) {
    if (tree == nullptr)
        return;
    // Results are appended to missing, so tracks found earlier keep their place before the tree's
    // nodes. With 12 tracks already examined, the first report from the tree comes at its 38th
    // counted file, when the count reaches 50.
    WalkContext context{progress, &missing, &cancel, examined, sizesPlanned};
    uint16_t depth = 0;
    WalkWholeTree(tree, IterateTreeCB, &context, &depth);
}

void findMissingInList(FS_List* list, std::vector<FS_Node*>& missing) {
    // A null list counts as empty, so a layout without its model gives no missing files rather
    // than a failure.
    const uint32_t count = list != nullptr ? SizeOfList(list) : 0;
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(i));
        if (TrackCannotBeRead(node))
            missing.push_back(node);
    }
}

// ---- starting the checks ----

void BaseLayoutWinCtlr::startBurnChecks() {
    // The old results are dropped and the layouts locked before the worker starts, because it goes
    // through the same tree and lists that the user could otherwise edit. abandonBurn undoes the
    // lock, the drive's status and the disabled drive button again.
    missingFilesArray.clear();
    setLayoutsLockedForBurn(true);
    SetDestinationStatus(kDriveBurning);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(false);
    if (dstDriveRef == kImageFileDeviceRef || dstDriveRef == kIsoWriterDeviceRef)
        startWaitForThreadTimer();
    setWorking(Work::LinkCheck, true);
    // The data check is the default, for all layout types not named in the switch. The choice is a
    // member pointer copied into the thread's lambda, since this function returns before the
    // worker is done.
    void (BaseLayoutWinCtlr::*check)() = &BaseLayoutWinCtlr::fileLinkCheckThreadFunction;
    switch (currentLayoutType) {
        case kLayoutMixedMode:
        case kLayoutCDExtra:
            check = &BaseLayoutWinCtlr::audioDataLinkCheckThreadFunction;
            break;
        case kLayoutAudio:
        case kLayoutLiveAudio:
            check = &BaseLayoutWinCtlr::audioFileLinkCheckThreadFunction;
            break;
        case kLayoutVCD:
        case kLayoutSVCD:
            check = &BaseLayoutWinCtlr::videoFileLinkCheckThreadFunction;
            break;
        default:
            break;
    }
    platform::kit::detachThread([this, check] { (this->*check)(); });
}

// ---- the checks (workers) ----

namespace {

// What the data checks read of the window, taken on the main thread.
struct CheckInputs {
    // These point at the models' own data. Between the main thread's block and the end of the
    // check only the burn lock keeps the user from changing it.
    FS_Tree* tree = nullptr;
    // Stays null except for mixed mode and CD Extra, which makes the track count 0 and leaves the
    // track loop without a turn.
    FS_List* audio = nullptr;
};

}  // namespace

void BaseLayoutWinCtlr::fileLinkCheckThreadFunction() {
    // A plain data layout takes the same way as a mixed one, with no audio list to check first.
    audioDataLinkCheckThreadFunction();
}

void BaseLayoutWinCtlr::audioDataLinkCheckThreadFunction() {
    CheckInputs in;
    // The block fills local variables by reference, so the call has to wait for it. If it reports
    // failure the worker ends here and hands nothing over.
    if (!performOnMainThread(
            [&] {
                in.tree = dataModel() != nullptr ? dataModel()->treeData() : nullptr;
                // The folders' totals are made current here, where the outline reads them as
                // it paints, not on this thread.
                if (in.tree != nullptr)
                    TreeInfo(in.tree, nullptr, nullptr, nullptr, nullptr, true);
                if (currentLayoutType == kLayoutMixedMode || currentLayoutType == kLayoutCDExtra)
                    in.audio = audioModel() != nullptr ? audioModel()->listData() : nullptr;
            },
            true))
        return;
    const uint32_t tracks = in.audio != nullptr ? SizeOfList(in.audio) : 0;
    const uint32_t total = countTreeFiles(in.tree) + tracks;
    // Strictly more than the limit: 3000 files stay quiet and 3001 show the sheet. Tracks count
    // too, so 2995 files and 12 tracks make 3007 and show it.
    const bool show = total > kQuietCheckFiles;
    // Waited for, so that the sheet is up and needShowDataProcessProgBar is set before any
    // progress report, and before missingHandOver or callDataProcessFunction reads that flag.
    performOnMainThread(
        [this, show, total] {
            needShowDataProcessProgBar = show;
            if (show)
                BeginProcessSheet(GuiKey("Verifying Files"), static_cast<int>(total), true);
        },
        true);

    std::vector<FS_Node*> missing;
    // The reports are not waited for, so the check does not slow down to the speed of the
    // painting. The title is copied into a QString on this thread, because the node's own text
    // must not be needed when the block runs later.
    LinkCheckProgress progress = [this](uint32_t examined, const char* title) {
        performOnMainThread(
            [this, examined, text = QString::fromUtf8(title != nullptr ? title : "")] {
                if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
                    bar->setValue(static_cast<int>(examined));
                if (auto* field = outlet<QLabel>(QStringLiteral("PStextField")))
                    field->setText(text);
            },
            false);
    };
    // The tracks first, each advancing the bar by one.
    for (uint32_t i = 0; i < tracks && !cancelConvert.load(); ++i) {
        // A null node is not reported as missing, as TrackCannotBeRead answers false for it.
        FS_Node* node = NodeAtIndex(in.audio, static_cast<uint32_t>(i));
        if (TrackCannotBeRead(node))
            missing.push_back(node);
        // i counts from 0 and the bar from 1, hence i + 1: the 50th track reports 50. The tree
        // walk then starts at the full number of tracks.
        if (show && (i + 1) % 50 == 0)
            progress(i + 1, GetTitleNode(node));
    }
    // An MP3 disc's encoded files get their sizes only when they are made.
    findMissingInTree(in.tree, missing, cancelConvert, show ? &progress : nullptr, tracks,
                      currentLayoutType != kLayoutMP3);
    // Reports come only at multiples of 50, so the bar would stop short: with 3120 files the last
    // one is 3100. This fills it to the end.
    if (show)
        performOnMainThread(
            [this] {
                if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
                    bar->setValue(bar->maximum());
            },
            false);
    missingHandOver(std::move(missing), true, false);
}

void BaseLayoutWinCtlr::audioFileLinkCheckThreadFunction() {
    ListLinkCheck(true);
}

void BaseLayoutWinCtlr::videoFileLinkCheckThreadFunction() {
    ListLinkCheck(false);
}

// The audio and video checks: every track of the one list, no progress shown.
void BaseLayoutWinCtlr::ListLinkCheck(bool audio) {
    FS_List* list = nullptr;
    // The list's pointer is fetched on the main thread, and the call waits because the block
    // writes to a local variable. Only the walk over the list runs on this worker.
    if (!performOnMainThread(
            [&] {
                if (audio)
                    list = audioModel() != nullptr ? audioModel()->listData() : nullptr;
                else
                    list = videoModel() != nullptr ? videoModel()->listData() : nullptr;
            },
            true))
        return;
    std::vector<FS_Node*> missing;
    findMissingInList(list, missing);
    missingHandOver(std::move(missing), false, audio);
}

// On the check's worker: the three ways a check ends.
void BaseLayoutWinCtlr::missingHandOver(std::vector<FS_Node*> missing, bool data, bool audio) {
    // Cancel is tested first, because a cancelled walk may have stopped early and its list, even
    // an empty one, proves nothing about the files it did not reach.
    if (cancelConvert.load()) {
        performOnMainThread([this] { abandonBurn(); }, false);
        return;
    }
    if (missing.empty()) {
        if (data) {
            performOnMainThread([this] { callDataProcessFunction(); }, false);
        } else if (audio) {
            // Waited for, so that the working flags are right before the audio pass begins. That
            // pass then runs on this same worker, while the data and video passes are started from
            // the main thread and get a worker of their own.
            performOnMainThread(
                [this] {
                    setWorking(Work::LinkCheck, false);
                    setWorking(Work::SizePass, true);
                },
                true);
            audioProcessFunction();
        } else {
            performOnMainThread([this] { callVideoProcessFunction(); }, false);
        }
        return;
    }
    // The list moves to the main thread, which alone fills and edits missingFilesArray from here
    // on. The lambda is mutable because it moves the list out of its own capture.
    performOnMainThread(
        [this, found = std::move(missing)]() mutable {
            missingFilesArray = std::move(found);
            // The process sheet has to leave the window before the missing-files sheet is attached
            // to it.
            if (needShowDataProcessProgBar)
                EndProcessSheet();
            // The button may still read OK from an earlier round in which the list was emptied, so
            // its text is set back for a list that has entries.
            if (auto* close = outlet<QPushButton>(QStringLiteral("missingFilesCancelButton")))
                close->setText(GuiString(GuiKey("Cancel")));
            PresentMissingFilesSheet();
        },
        true);
}

// ---- the next steps (main thread) ----

void BaseLayoutWinCtlr::callDataProcessFunction() {
    // Both flags change in one go on the main thread. GiveUpBurnChecks takes the absence of both
    // to mean that no worker is left and abandons the burn itself, so there must be no moment
    // between them for it to see.
    setWorking(Work::LinkCheck, false);
    setWorking(Work::SizePass, true);
    if (needShowDataProcessProgBar) {
        auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
        // A range of 0 to 0 makes QProgressBar show a busy indicator, as the measure has no known
        // number of steps. EndProcessSheet puts a real range back.
        if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
            bar->setRange(0, 0);
        // A large layout's measure takes long enough to be given up.
        if (auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton")))
            cancel->show();
        if (auto* title = outlet<QLabel>(QStringLiteral("PSTitleField")))
            title->setText(GuiString(GuiKey("Processing Data")));
        if (auto* text = outlet<QLabel>(QStringLiteral("PStextField")))
            text->clear();
        // After a check without missing files the sheet is still up and is simply reused. After
        // the missing-files sheet it has been ended by missingHandOver and must be started again.
        if (sheet != nullptr && !Sheet::isAttached(sheet))
            Sheet::begin(sheet, window(), [this, sheet](int code) {
                sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
            });
    }
    platform::kit::detachThread([this] { dataProcessThreadFunction(); });
}

void BaseLayoutWinCtlr::callVideoProcessFunction() {
    setWorking(Work::LinkCheck, false);
    setWorking(Work::SizePass, true);
    platform::kit::detachThread([this] { videoProcessThreadFunction(); });
}

// ---- the missing-files sheet ----

void BaseLayoutWinCtlr::PresentMissingFilesSheet() {
    // Runs for the first showing and again after each relink or cancelled file panel, both of
    // which come here with the sheet ended. It therefore sets up the rows and buttons from
    // scratch.
    auto* sheet = outlet<QDialog>(QStringLiteral("missingFilesSheet"));
    const QList<QPushButton*> buttons = {
        outlet<QPushButton>(QStringLiteral("missingFilesBrowseButton")),
        outlet<QPushButton>(QStringLiteral("missingFilesDeleteButton")),
        outlet<QPushButton>(QStringLiteral("missingFilesCancelButton"))};
    // No button can be pressed until the sheet is attached; the order in the list above matters,
    // as index 2 is used for Cancel below.
    for (QPushButton* button : buttons)
        if (button != nullptr)
            button->setEnabled(false);
    if (auto* table = outlet<TableView>(QStringLiteral("missingFilesView")))
        table->reloadData();
    if (sheet != nullptr)
        Sheet::begin(sheet, window(), [this, sheet](int code) {
            sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
        });
    buttons[2]->setEnabled(true);
    // Browse and Delete follow the selection.
    missingFilesSelectionDidChange();
}

// Serves the one button in both its roles. With entries left it reads Cancel and gives the burn
// up; once the list is empty it reads OK and the burn goes on.
void BaseLayoutWinCtlr::missingFilesCancel(QObject* /*sender*/) {
    if (auto* sheet = outlet<QDialog>(QStringLiteral("missingFilesSheet")))
        Sheet::end(sheet, 1);
    if (!missingFilesArray.empty()) {
        missingFilesArray.clear();
        abandonBurn();
        return;
    }
    ContinueAfterMissingFiles();
}

void BaseLayoutWinCtlr::ContinueAfterMissingFiles() {
    FS_Tree* tree = dataModel() != nullptr ? dataModel()->treeData() : nullptr;
    FS_List* audio = audioModel() != nullptr ? audioModel()->listData() : nullptr;
    FS_List* video = videoModel() != nullptr ? videoModel()->listData() : nullptr;
    // The next pass is chosen by what the layout still holds and not by its type, because deleting
    // may have emptied a part of it. A tree with nodes goes first, then tracks, then videos; when
    // nothing is left there is nothing to burn.
    if (tree != nullptr && NumNodes(tree) > 0) {
        callDataProcessFunction();
    } else if (audio != nullptr && SizeOfList(audio) > 0) {
        // On a worker: the pass may ask the overburn question and balance the volume.
        setWorking(Work::LinkCheck, false);
        setWorking(Work::SizePass, true);
        platform::kit::detachThread([this] { audioProcessFunction(); });
    } else if (video != nullptr && SizeOfList(video) > 0) {
        callVideoProcessFunction();
    } else {
        abandonBurn();
    }
}

void BaseLayoutWinCtlr::missingFilesBrowse(QObject* /*sender*/) {
    auto panel = std::make_shared<platform::kit::OpenPanel>();
    panel->setCanChooseFiles(true);
    panel->setCanChooseDirectories(false);
    panel->setAllowsMultipleSelection(false);
    panel->setDirectory(QDir::homePath());
    // The missing-files sheet makes room on the window for the file panel. The table's selection
    // has to survive this, since the chosen row is read from it only when the panel ends. The
    // lambda holds the shared pointer, which keeps the panel alive until then.
    if (auto* sheet = outlet<QDialog>(QStringLiteral("missingFilesSheet")))
        Sheet::end(sheet, 1);
    panel->beginSheetForDirectory(window(), [this, panel](int code) {
        openMissingFilesPanelDidEndReturnCode(code, panel->filename());
    });
}

void BaseLayoutWinCtlr::openMissingFilesPanelDidEndReturnCode(int returnCode,
                                                              const QString& chosen) {
    auto* table = outlet<TableView>(QStringLiteral("missingFilesView"));
    const int row = table != nullptr ? table->selectedRow() : -1;
    // A cancelled panel, an empty name or a row that no longer fits the list changes nothing and
    // brings the sheet back.
    if (returnCode != 1 || chosen.isEmpty() || row < 0 ||
        row >= static_cast<int>(missingFilesArray.size())) {
        PresentMissingFilesSheet();
        return;
    }
    FS_Node* node = missingFilesArray[static_cast<size_t>(row)];
    FS_List* audio = audioModel() != nullptr ? audioModel()->listData() : nullptr;
    // Only a node from the audio list needs its new file measured; data and video nodes are
    // relinked at once on the main thread.
    if (audio == nullptr || IndexOfNodeInList(audio, node) == -1) {
        RelinkMissingFile(node, chosen);
        return;
    }
    // A track's new file is measured on a worker, its record rebuilt with that measure; the
    // link check keeps the window open meanwhile.
    platform::kit::detachThread([this, node, chosen] {
        // Shared between the worker that fills it and the main-thread block that reads it later,
        // since the worker does not wait and its local variables are gone by then.
        auto measured = std::make_shared<AudioMeasureOffer::Measures>();
        (*measured)[chosen] = MeasureWithDecoder(chosen);
        performOnMainThread(
            [this, node, chosen, measured] {
                // Named so that it lives until RelinkMissingFile returns: the track's record is
                // rebuilt inside that call, through RefreshRelinkedNode and setupNodeInfo. An
                // unnamed temporary would be gone before it.
                const AudioMeasureOffer offered(measured);
                RelinkMissingFile(node, chosen);
            },
            false);
    });
}

void BaseLayoutWinCtlr::RelinkMissingFile(FS_Node* node, const QString& chosen) {
    // After a measure on a worker the list may have changed. The node's address is only compared
    // until it is found here, so a node deleted in the meantime is not touched.
    const auto entry = std::find(missingFilesArray.begin(), missingFilesArray.end(), node);
    if (entry == missingFilesArray.end()) {
        PresentMissingFilesSheet();
        return;
    }
    const QByteArray path = platform::kit::nativePath(chosen);
    // Re-keyed: a sibling with that name keeps the node's old title (no duplicate records).
    SetTitleNode(node, platform::kit::nativePath(QFileInfo(chosen).fileName()).constData(), true);
    // Reading the new source forgets the node's record without freeing it; the layout
    // builds a new one.
    SetUserData(node, nullptr);
    SetFullPathNameNode(node, path.constData());
    // Comes after the title and path are set, because the new record is to describe the new
    // source.
    RefreshRelinkedNode(node);
    // entry was found before the refresh, so nothing that answers the refresh's notification may
    // add to or erase from missingFilesArray, or the iterator would no longer be valid.
    missingFilesArray.erase(entry);
    ReloadLayoutViews();
    // Relinking the last entry goes straight on to the next pass. Deleting the last one instead
    // leaves the sheet up and waits for OK.
    if (missingFilesArray.empty()) {
        if (auto* close = outlet<QPushButton>(QStringLiteral("missingFilesCancelButton")))
            close->setText(GuiString(GuiKey("OK")));
        ContinueAfterMissingFiles();
        return;
    }
    PresentMissingFilesSheet();
}

void BaseLayoutWinCtlr::RefreshRelinkedNode(FS_Node* node) {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    FS_List* audio = audioModel() != nullptr ? audioModel()->listData() : nullptr;
    FS_List* video = videoModel() != nullptr ? videoModel()->listData() : nullptr;
    if (audio != nullptr && SizeOfList(audio) > 0) {
        if (IndexOfNodeInList(audio, node) != -1) {
            // The record comes before the notification, so that whoever answers it finds the one
            // RelinkMissingFile cleared already built again. The video and data branches keep the
            // same order.
            audioModel()->setupNodeInfo(node);
            center.post(PYQ_TracksAddedNotification, AudioTable());
        }
    } else if (video != nullptr && SizeOfList(video) > 0) {
        if (IndexOfNodeInList(video, node) != -1) {
            videoModel()->setupNodeInfo(node);
            center.post(PYQ_VCDMovieAddedNotification, VideoTable());
        }
    } else if (dataModel() != nullptr && dataModel()->treeData() != nullptr) {
        dataModel()->setupNodeInfo(node);
        center.post(PYQ_FilesAddedNotification, DataOutline());
    }
}

void BaseLayoutWinCtlr::ReloadLayoutViews() {
    if (auto* table = outlet<TableView>(QStringLiteral("missingFilesView")))
        table->reloadData();
    for (const char* name : {"audioLayoutView", "vcdLayoutView"})
        if (auto* view = outlet<TableView>(QString::fromLatin1(name))) {
            // The selection goes before the reload, because after a removal the same row numbers
            // may stand for other nodes.
            view->clearSelection();
            view->reloadData();
        }
    if (auto* outline = outlet<OutlineView>(QStringLiteral("dataLayoutView"))) {
        outline->clearSelection();
        outline->reloadData();
    }
}

void BaseLayoutWinCtlr::missingFilesDelete(QObject* /*sender*/) {
    auto* table = outlet<TableView>(QStringLiteral("missingFilesView"));
    if (table == nullptr)
        return;
    QList<int> rows = table->selectedRowIndexes();
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    FS_Tree* tree = dataModel() != nullptr ? dataModel()->treeData() : nullptr;
    FS_List* audio = audioModel() != nullptr ? audioModel()->listData() : nullptr;
    FS_List* video = videoModel() != nullptr ? videoModel()->listData() : nullptr;
    // An empty list is treated like an absent one, so the loop below does not search it and goes
    // on to the next holder.
    if (audio != nullptr && SizeOfList(audio) == 0)
        audio = nullptr;
    if (video != nullptr && SizeOfList(video) == 0)
        video = nullptr;
    // The change is posted for the layouts that change, after the removal.
    bool audioChanged = false;
    bool dataChanged = false;
    bool videoChanged = false;
    table->clearSelection();
    // Rows become nodes before anything is erased, since each erase shifts the rows after it: with
    // rows 1 and 3 selected, removing row 1 first would turn the old row 3 into row 2. The
    // pointers are not affected.
    std::vector<FS_Node*> chosen;
    for (int row : rows)
        if (row >= 0 && row < static_cast<int>(missingFilesArray.size()))
            chosen.push_back(missingFilesArray[static_cast<size_t>(row)]);
    for (FS_Node* node : chosen) {
        // Only the address is compared here, as the node may already have been deleted along with
        // its folder and must not be read.
        const auto entry = std::find(missingFilesArray.begin(), missingFilesArray.end(), node);
        if (entry == missingFilesArray.end())
            continue;  // it went with a folder deleted before it
        missingFilesArray.erase(entry);
        int32_t index = -1;
        // Every other holder lets go of the node before it is deleted.
        if (audio != nullptr && (index = IndexOfNodeInList(audio, node)) != -1) {
            // The list of CDDB nodes holds the same pointer, so it is cleared of it while the node
            // still exists.
            std::erase(audioModel()->getArrayOfCDDBNodes(), node);
            DeleteItemAt(audio, static_cast<uint32_t>(index));
            audioChanged = true;
        } else if (video != nullptr && (index = IndexOfNodeInList(video, node)) != -1) {
            DeleteItemAt(video, static_cast<uint32_t>(index));
            videoChanged = true;
        } else if (tree != nullptr) {
            // Entries below the node are dropped before RemoveTreeNode, both because IsDescendant
            // needs the node in place and because they would be left pointing at deleted nodes.
            // The encoded tree forgets the node before the removal for the same reason.
            std::erase_if(missingFilesArray,
                          [node](FS_Node* other) { return IsDescendant(other, node) != 0; });
            if (Mp3LayoutModel* mp3 = mp3Model())
                dataoutline::ForgetEncodedTree(*mp3, node);
            RemoveTreeNode(tree, node, true);
            dataChanged = true;
        }
        // Done for each node, so that the table's rows match the shortened list before the next
        // removal.
        table->reloadData();
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (audioChanged) {
        center.post(PYQ_LayoutChangedNotification, AudioTable());
        center.post(PYQ_TracksAddedNotification, AudioTable());
    }
    if (videoChanged) {
        center.post(PYQ_LayoutChangedNotification, VideoTable());
        center.post(PYQ_VCDMovieAddedNotification, VideoTable());
    }
    if (dataChanged) {
        center.post(PYQ_LayoutChangedNotification, DataOutline());
        center.post(PYQ_FilesAddedNotification, DataOutline());
    }
    ReloadLayoutViews();
    // With nothing left to complain about, the button becomes OK; pressing it runs
    // missingFilesCancel, which finds the list empty and continues the burn.
    if (missingFilesArray.empty())
        if (auto* close = outlet<QPushButton>(QStringLiteral("missingFilesCancelButton")))
            close->setText(GuiString(GuiKey("OK")));
    missingFilesSelectionDidChange();
}

// ---- the missing-files table ----

int BaseLayoutWinCtlr::missingFilesRowCount() const {
    return static_cast<int>(missingFilesArray.size());
}

QVariant BaseLayoutWinCtlr::missingFilesObjectValue(const QString& column, int row) const {
    // Any other column, and any row outside the list, gives an empty value, so a table that asks
    // with an old row number does no harm.
    if (column != QLatin1String("FileName") || row < 0 ||
        row >= static_cast<int>(missingFilesArray.size()))
        return {};
    FS_Node* node = missingFilesArray[static_cast<size_t>(row)];
    const char* path = GetFullPathNameNode(node);
    // A node without a path is shown by its title. Otherwise the row is the path, followed by the
    // reason in brackets when there is one, as in "/music/a.wav (reason)". The reason is read from
    // the disk whenever the cell is asked for.
    if (path != nullptr && *path != '\0') {
        // An item that is there but no disc can hold as it stands says why it is listed.
        const QString why = sourceProblemText(node);
        return why.isEmpty() ? platform::kit::pathText(path)
                             : platform::kit::pathText(path) + QStringLiteral(" (") + why + u')';
    }
    const char* title = GetTitleNode(node);
    return QString::fromUtf8(title != nullptr ? title : "");
}

void BaseLayoutWinCtlr::missingFilesSelectionDidChange() {
    auto* table = outlet<TableView>(QStringLiteral("missingFilesView"));
    // One file is picked in the panel for one entry, so Browse needs exactly one selected row,
    // while Delete takes any number from one up. Without a table both stay disabled.
    const int selected = table != nullptr ? table->numberOfSelectedRows() : 0;
    if (auto* browse = outlet<QPushButton>(QStringLiteral("missingFilesBrowseButton")))
        browse->setEnabled(selected == 1);
    if (auto* remove = outlet<QPushButton>(QStringLiteral("missingFilesDeleteButton")))
        remove->setEnabled(selected >= 1);
}

// ---- the common ends of a refused or abandoned burn ----

void BaseLayoutWinCtlr::abandonBurn() {
    // Gives back what startBurnChecks took. It can be called with no process sheet up, as
    // EndProcessSheet then does nothing.
    EndProcessSheet();
    SetDestinationStatus(kDriveReady);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
    // Nodes left on temporary MP3 files would be saved that way.
    if (currentLayoutType == kLayoutMP3)
        RestoreMp3Layout();
    // Last, so that the layout cannot be edited until an MP3 layout's nodes are restored.
    releaseBurnLocks();
}

// A quit gives up the checks: a worker of theirs ends at its next look at the cancel flag,
// and a sheet they wait on is answered as its Cancel would answer it.
void BaseLayoutWinCtlr::GiveUpBurnChecks() {
    // At most one of the sheets below is answered, and each branch returns because the answer ends
    // the burn itself. Only the process sheet, which has a worker behind it, goes on to the test
    // at the end.
    StopMeasure();
    if (Sheet::isAttached(outlet<QDialog>(QStringLiteral("burnOptionSheet")))) {
        BSCancelSheet(nullptr);
        return;
    }
    if (auto* missing = outlet<QDialog>(QStringLiteral("missingFilesSheet"));
        Sheet::isAttached(missing)) {
        // Not the same as calling missingFilesCancel: that would continue the burn if the list had
        // just been emptied, while here it is abandoned in either case.
        Sheet::end(missing, 1);
        missingFilesArray.clear();
        abandonBurn();
        return;
    }
    if (Sheet::isAttached(outlet<QDialog>(QStringLiteral("overburnWindow")))) {
        overburnCancel(nullptr);
        return;
    }
    // The flag is read and cleared in one step, so a second call does not abandon the same burn
    // again.
    if (std::exchange(namesAlertUp_, false)) {
        abandonBurn();
        return;
    }
    // This takes away the sheet but not the work. While a link check runs, its worker still reads
    // the layout, so unlocking is left to missingHandOver, which sees the cancel flag and posts
    // abandonBurn.
    if (auto* process = outlet<QDialog>(QStringLiteral("PSWindow")); Sheet::isAttached(process)) {
        process->hide();
        Sheet::end(process, 1);
    }
    // An image's burn about to start from the wait-for-thread timer starts no more.
    if (!isWorking(Work::LinkCheck) && !isWorking(Work::SizePass))
        abandonBurn();
}

void BaseLayoutWinCtlr::releaseBurnLocks() {
    setLayoutsLockedForBurn(false);
    stopWaitForThreadTimer();
    // All three stages are cleared, whichever was reached, so this can end a burn at any point of
    // its preparation.
    for (Work work : {Work::LinkCheck, Work::SizePass, Work::Burn})
        setWorking(work, false);
}

void BaseLayoutWinCtlr::SetDestinationStatus(uint16_t status) {
    // An image file or ISO writer is no entry in the device list, and neither is a ref of 0, so
    // for these no status is stored. The notification is posted in every case.
    const bool recorder = dstDriveRef != 0 && dstDriveRef != kImageFileDeviceRef &&
                          dstDriveRef != kIsoWriterDeviceRef;
    if (recorder && updatedDeviceList() != nullptr)
        updatedDeviceList()->updateStatusStatus(dstDriveRef, status);
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

void BaseLayoutWinCtlr::setLayoutsLockedForBurn(bool locked) {
    // Each of the three setters changes its own flag only and leaves the combined result to
    // ApplyLayoutsLock, so the locks may overlap and end in any order.
    lockedForBurn_ = locked;
    ApplyLayoutsLock();
}

void BaseLayoutWinCtlr::setLayoutsLockedForSave(bool locked) {
    lockedForSave_ = locked;
    ApplyLayoutsLock();
}

void BaseLayoutWinCtlr::setLayoutsLockedForEncoding(bool locked) {
    lockedForEncoding_ = locked;
    ApplyLayoutsLock();
}

void BaseLayoutWinCtlr::ApplyLayoutsLock() {
    // Each lock is undone by its own end alone: a save that ends while the MP3 files are
    // encoded leaves the layout busy.
    const bool busy =
        lockedForBurn_ || lockedForSave_ || lockedForEncoding_ || isWorking(Work::Removing);
    // The models are told only when the combined state changes. If a save starts during a burn,
    // busy is already true and nothing is sent; the same holds when the save ends first.
    if (busy != modelsBusy_) {
        modelsBusy_ = busy;
        if (DataTreeModel* data = dataModel())
            data->setLayoutIsBusy(busy);
        if (AudioListModel* audio = audioModel())
            audio->setLayoutIsBusy(busy);
        if (VideoListModel* video = videoModel())
            video->setLayoutIsBusy(busy);
    }
    // Narrower than busy: encoding and removing make the models busy but leave the controls alone.
    const bool locked = lockedForBurn_ || lockedForSave_;
    // Needed for correctness, not only to save work. A second pass while locked would record the
    // controls as disabled, and unlocking would then leave them so.
    if (locked == layoutsLocked_)
        return;
    layoutsLocked_ = locked;
    // Every edit, not only drops: the workers read the tree and the lists. Unlocking gives
    // each control back the state it had.
    if (!locked) {
        for (const auto& [control, enabled] : lockedControls_)
            if (control != nullptr)
                control->setEnabled(enabled);
        lockedControls_.clear();
        return;
    }
    for (const char* name :
         {"dataLayoutView", "audioLayoutView", "vcdLayoutView", "removeDataTrackButton",
          "removeAudioTrackButton", "removeVideoTrackButton", "dataOptionsButton",
          "videoOptionsButton", "formatButton", "dataFilterButton", "audioFilterButton",
          "layoutBurnOptionsButton", "organizePlayListButton"})
        if (auto* control = outlet<QWidget>(QString::fromLatin1(name))) {
            // The state is recorded before the control is disabled, so one that was already off
            // stays off after unlocking.
            lockedControls_.emplace_back(control, control->isEnabled());
            control->setEnabled(false);
        }
}

void BaseLayoutWinCtlr::ShowAlert(const char* titleKey, const char* messageKey) {
    ShowAlert(GuiString(titleKey), GuiString(messageKey));
}

void BaseLayoutWinCtlr::ShowAlert(const QString& title, const QString& message) {
    platform::kit::Window* projectWindow = window();
    // With another sheet on the window the message is dropped and not kept for later, so a caller
    // cannot count on it being seen.
    if (projectWindow->attachedSheet() != nullptr)
        return;
    platform::kit::beep();
    platform::kit::Alert::beginSheet(projectWindow, platform::kit::AlertStyle::Warning, title,
                                     message, {}, {});
}

void BaseLayoutWinCtlr::BeginProcessSheet(const char* titleKey, int maximum, bool showCancel) {
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar"));
    auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton"));
    // At least 1, because a range of 0 to 0 would turn the bar into a busy indicator.
    bar->setRange(0, std::max(maximum, 1));
    bar->setValue(0);
    cancel->setVisible(showCancel);
    outlet<QLabel>(QStringLiteral("PSTitleField"))->setText(GuiString(titleKey));
    outlet<QLabel>(QStringLiteral("PStextField"))->clear();
    // Held back until the sheet is attached, so that Cancel cannot be pressed before there is a
    // sheet to end.
    cancel->setEnabled(false);
    // A sheet that is already up is reused with the new title and range; starting it twice would
    // attach it and its end handler again.
    if (!Sheet::isAttached(sheet))
        Sheet::begin(sheet, window(), [this, sheet](int code) {
            sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
        });
    cancel->setEnabled(true);
}

void BaseLayoutWinCtlr::EndProcessSheet() {
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    if (sheet == nullptr || !Sheet::isAttached(sheet))
        return;
    // A miniaturized window is brought back before its sheet is ended.
    if (window()->isMiniaturized())
        window()->deminiaturize();
    Sheet::end(sheet, 1);
    // Turns the busy range of callDataProcessFunction back into a real one: a maximum of 0 becomes
    // 1, while one of 3120 stays as it is.
    if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
        bar->setRange(0, std::max(bar->maximum(), 1));
    // BeginProcessSheet may have hidden the button, and callers that reuse the sheet expect to
    // find it.
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton")))
        cancel->show();
}

}  // namespace gui
