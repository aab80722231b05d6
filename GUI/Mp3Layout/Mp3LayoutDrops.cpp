// The drops the MP3 outline takes: moves inside it, copies from another MP3 outline, files
// and folders from outside; and the folder import they share. Files that are not MP3 files
// are queued for encoding as they enter; AAC files go to conversion first.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <filesystem>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/LinkRule.h"
#include "Engine/FileTree/NumberedTitles.h"
#include "GUI/DataLayout/LayoutDrags.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/LayoutFill/PrereadFolder.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/Mp3Layout/Mp3LayoutCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Files/ContentSignatures.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Tables/DropTarget.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {
namespace {

using platform::kit::DraggingInfo;
using platform::kit::kRootItem;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;
namespace fs = std::filesystem;

// Up to this size an MP3 file is judged by its first frame alone (folders of tens of
// thousands of songs are read); beyond it, longer than a song at the highest bit rate runs,
// also by the decoder.
constexpr uintmax_t kMp3BytesTakenByHeader = 32u << 20;
// Free-format MPEG audio tops at 640 kbit/s; tags and pictures ahead of the frames take up to
// a few megabytes.
constexpr uintmax_t kMostMp3BytesPerSecond = 640'000 / 8;
constexpr uintmax_t kMostMp3TagBytes = 16u << 20;

// Protected AAC files play only in the program that bought them.
constexpr int32_t kLastQuickTimeDecodingM4P = 0x06517FFF;

QString LowerExtension(const QString& path) {
    return QFileInfo(path).suffix().toLower();
}

bool IsMp3(const QString& path) {
    return LowerExtension(path) == QStringLiteral("mp3");
}

bool IsPackage(const QString& path) {
    return platform::kit::Workspace::isFilePackageAtPath(path);
}

bool RefusedM4P(const QString& path) {
    return LowerExtension(path) == QStringLiteral("m4p") &&
           VYRUtils::quickTimeVersionLong() > kLastQuickTimeDecodingM4P;
}

// What an MP3 CD takes of a file chosen or met in a folder: an MP3 file that starts as an MP3
// stream (its header only: folders of tens of thousands of songs are read; one of more bytes
// than a song at the highest bit rate is also decoded, and its sound must fill its bytes), or
// a file with sound to encode. An AAC file's conversion tells of its own faults. `measure` is
// the decoder's measure of a file.
ContentTest Mp3Content(AudioMeasure (*measure)(const QString& path)) {
    return [measure](const QString& path) -> std::optional<LeftOutReason> {
        if (VYRUtils::audioNeedsConvert(path))
            return std::nullopt;
        if (!IsMp3(path))
            return measuredProblem(measure(path));
        const std::string native = platform::kit::nativePath(path).toStdString();
        if (!platform::files::FileStartsAsMp3(native))
            return LeftOutReason::kNotMp3;
        std::error_code error;
        const uintmax_t bytes = fs::file_size(native, error);
        if (error || bytes <= kMp3BytesTakenByHeader)
            return std::nullopt;
        // Burnt as it is: a few seconds of frames before gigabytes of damage are no song.
        const AudioMeasure measured = measure(path);
        if (const std::optional<LeftOutReason> problem = measuredProblem(measured))
            return problem;
        const uintmax_t soundBytes =
            measured.frames / measured.timeScale * kMostMp3BytesPerSecond + kMostMp3TagBytes;
        return bytes > soundBytes ? std::optional(LeftOutReason::kNotMp3) : std::nullopt;
    };
}

// On the main thread: the measures a drop's worker took, else the decoder's.
const ContentTest& Mp3ContentHere() {
    static const ContentTest test = Mp3Content([](const QString& path) {
        const AudioMeasure* offered = AudioMeasureOffer::Find(path);
        return offered != nullptr ? *offered : MeasureWithDecoder(path);
    });
    return test;
}

// On a worker: the decoder's measure itself.
const ContentTest& Mp3ContentOnWorker() {
    static const ContentTest test = Mp3Content(&MeasureWithDecoder);
    return test;
}

// What a dropped link holds, read against the link's own folder; nothing for a link whose
// target is gone.
std::optional<QString> LinkTarget(const QString& link) {
    std::error_code error;
    const fs::path from(platform::kit::nativePath(link).toStdString());
    fs::path target = fs::read_symlink(from, error);
    if (error)
        return std::nullopt;
    if (target.is_relative())
        target = from.parent_path() / target;
    target = target.lexically_normal();
    if (!fs::exists(target, error))
        return std::nullopt;
    return platform::kit::pathText(target.c_str());
}

// The item whose content a dropped path brings: a link's target. Asks nothing of the layout.
QString ContentOf(const QString& path) {
    return platform::kit::isLinkAtPath(path) ? LinkTarget(path).value_or(path) : path;
}

// The decoder's measures of the dropped files (a link's of its target), taken on the fill's
// worker and offered to the drop's steps: the main thread opens none of them.
layoutfill::LayoutFiller::ReadAhead MeasuresOf(const QStringList& paths) {
    auto measures = std::make_shared<AudioMeasureOffer::Measures>();
    return {[paths, measures](const std::atomic<bool>& stop, std::atomic<uint64_t>& items) {
                for (const QString& path : paths) {
                    if (stop)
                        return;
                    const QString file = ContentOf(path);
                    if (!platform::kit::isFolderAtPath(file) &&
                        !VYRUtils::audioNeedsConvert(file) && !fileKindProblem(file))
                        (*measures)[file] = MeasureWithDecoder(file);
                    ++items;
                }
            },
            [measures]() -> std::shared_ptr<void> {
                return std::make_shared<AudioMeasureOffer>(measures);
            }};
}

}  // namespace

// ---- validation ----

bool Mp3LayoutCtlr::PathQualifies(const QString& path) {
    const bool folder = isFolder(path);
    if (mp3FilterON_)
        return IsMp3(path) || folder;
    return filterTest(path) || (folder && !IsPackage(path));
}

unsigned Mp3LayoutCtlr::outlineViewValidateDropProposedItemProposedChildIndex(
    OutlineView& view, const DraggingInfo& info, OutlineItem item, int index) {
    const auto refuse = platform::kit::kDragOperationNone;
    if (layoutIsBusy_ || isFilling())
        return refuse;
    view.setDropItemDropChildIndex(item, -1);  // always into the folder itself
    const bool onItem = index == -1;
    if (onItem && item == kRootItem && NumNodes(treeData_) != 0)
        return refuse;
    FS_Node* target = item == kRootItem ? nullptr : NodeOf(item);
    if (onItem && (target == nullptr || IsFolderNode(target) == 0))
        return refuse;
    if (target != nullptr && IsShortcutNode(target) != 0)
        return refuse;
    const platform::kit::Pasteboard& pasteboard = info.draggingPasteboard();
    if (info.draggingSource({kOutlinePboardType}) == view_) {
        std::vector<FS_Node*> dragged = datalayout::draggedNodeHandles(info, kOutlinePboardType)
                                            .value_or(std::vector<FS_Node*>{});
        std::sort(dragged.begin(), dragged.end());
        if (target == nullptr)
            return refuse;
        // Handles are only compared, never followed: a stale one harms nothing.
        for (FS_Node* above = target; above != nullptr; above = GetParentNode(above)) {
            if (std::binary_search(dragged.begin(), dragged.end(), above))
                return refuse;
        }
    } else if (pasteboard.availableType(
                   {platform::kit::kFilenamesPboardType, kOutlinePboardType}) ==
               platform::kit::kFilenamesPboardType) {
        const QStringList paths = pasteboard.filenames().value_or(QStringList{});
        if (std::none_of(paths.begin(), paths.end(),
                         [this](const QString& path) { return PathQualifies(path); }))
            return refuse;
    }
    return platform::kit::kDragOperationMove;
}

// ---- acceptance ----

bool Mp3LayoutCtlr::outlineViewAcceptDropItemChildIndex(OutlineView&, const DraggingInfo& info,
                                                        OutlineItem item, int) {
    FS_Node* target = NodeOf(item);
    const platform::kit::Pasteboard& pasteboard = info.draggingPasteboard();
    const auto handles = datalayout::draggedNodeHandles(info, kOutlinePboardType);
    bool completed = true;
    if (handles && info.draggingSource({kOutlinePboardType}) == view_) {
        completed = MoveNodes(datalayout::liveNodesOf(*handles, treeData_), target);
    } else if (handles) {
        // The nodes count only while their outline's tree holds them.
        if (Mp3LayoutCtlr* other = forView(pasteboard.owner(kOutlinePboardType)))
            completed = CopyNodes(datalayout::liveNodesOf(*handles, other->treeData()), target);
    } else if (pasteboard.availableType(
                   {platform::kit::kFilenamesPboardType, kOutlinePboardType}) ==
               platform::kit::kFilenamesPboardType) {
        // Ends the drop itself, perhaps after the folders were read on a worker.
        return DropFiles(*pasteboard.filenames(), target, item != kRootItem);
    }
    TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
    if (!completed)
        return false;
    ReloadClearingSelection();
    playList_.reload();
    return true;
}

bool Mp3LayoutCtlr::MoveNodes(const std::vector<FS_Node*>& nodes, FS_Node* target) {
    // The root, a move into itself or below, and a title clash leave the node in place.
    // One pass over each folder, however many rows were dragged.
    MoveTreeNodes(treeData_, nodes, target);
    Post(PYQ_LayoutChangedNotification);
    return true;
}

bool Mp3LayoutCtlr::CopyNodes(const std::vector<FS_Node*>& nodes, FS_Node* target) {
    for (FS_Node* item : nodes) {
        const QString source = platform::kit::pathText(GetFullPathNameNode(item));
        const char* title = GetTitleNode(item);
        if (mp3FilterON_ && !IsMp3(source) && !isFolder(source))
            continue;
        if (IsFolderNode(item) != 0) {
            FS_Node* folder = initNode(nullptr, title, nullptr, false);
            SetIsExpandedNode(folder, true);
            recursiveAddNodeChildrenUseParent(item, folder);
            if (!AddOrName(folder, target, GetFullPathNameNode(item)))
                continue;
            Post(PYQ_FilesAddedNotification);
            Post(PYQ_LayoutChangedNotification);
            Reload();
            continue;
        }
        FS_Node* node = initNode(GetFullPathNameNode(item), title, nullptr, false);
        if (IsValid(node) == 0) {
            termNode(node);
            continue;
        }
        const bool folder = IsFolderNode(node) != 0;
        if (folder) {
            SetIsExpandedNode(node, true);
            CCIterateFolder(FSRef{GetFullPathNameNode(node), false}, node);
        } else if (!IsMp3(source) && !QueueForEncoding(node)) {
            termNode(node);
            Post(PYQ_NoFreeSpaceNotification);
            return false;
        }
        AddNewNode(node, folder, target, target != GetRootTreeNode(treeData_));
    }
    Post(PYQ_FilesAddedNotification);
    Post(PYQ_LayoutChangedNotification);
    reportLeftOut();
    return true;
}

void Mp3LayoutCtlr::recursiveAddNodeChildrenUseParent(FS_Node* source, FS_Node* destination) {
    const uint32_t count = GetNumberOfChildren(source);
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* child = GetChildNodeAtIndex(source, i);
        const char* title = GetTitleNode(child);
        const char* path = GetFullPathNameNode(child);
        if (IsFolderNode(child) != 0) {
            FS_Node* folder = initNode(path, title, destination, false);
            // A title clash left the copy outside: it is nobody's.
            if (GetParentNode(folder) != destination) {
                reportNameClashes({platform::kit::pathText(path)});
                termNode(folder);
                continue;
            }
            SetIsExpandedNode(folder, true);
            if (IsFolderNode(folder) != 0)
                recursiveAddNodeChildrenUseParent(child, folder);
            continue;
        }
        FS_Node* copy = initNode(path, title, nullptr, false);
        if (IsValid(copy) == 0 || IsShortcutNode(copy) != 0) {
            termNode(copy);
            continue;
        }
        if (!IsMp3(platform::kit::pathText(path)) && !QueueForEncoding(copy)) {
            termNode(copy);
            Post(PYQ_NoFreeSpaceNotification);
            return;
        }
        if (!AddOrName(copy, destination, path))
            continue;
        AppendToPlayList(copy);
    }
}

// ---- files and folders from outside ----

bool Mp3LayoutCtlr::DropFiles(const QStringList& dropped, FS_Node* target, bool hasTargetItem) {
    QStringList paths;
    for (const QString& path : dropped)
        paths << QDir::cleanPath(path);
    const bool single = paths.size() == 1;
    auto stopped = std::make_shared<bool>(false);
    leftOut_.clear();
    // Named once the drop ends, early or not.
    auto report = [this] { reportLeftOut(); };
    FillDrop(paths,
             {[](const QString& path) {
                  const QString read = ContentOf(path);
                  return platform::kit::isFolderAtPath(read) && !IsPackage(read);
              },
              [this](const QString& path) {
                  return prereadFolder(platform::kit::nativePath(ContentOf(path)).toStdString());
              },
              [this, single, target, hasTargetItem, stopped, report](const QString& path) {
                  if (DropOnePath(path, single, target, hasTargetItem) != PathResult::kNoSpace)
                      return true;
                  // The drop ends here; what it added stays, nothing more is told.
                  TreeInfo(treeData_, nullptr, nullptr, nullptr, nullptr, true);
                  *stopped = true;
                  report();
                  return false;
              },
              [this, report] {
                  report();
                  // Every path went in with its totals counted: a walk of a tree up to the
                  // item cap would hold the window.
                  Post(PYQ_FilesAddedNotification, {{kTotalsKeptKey, true}});
                  Post(PYQ_LayoutChangedNotification);
                  ReloadClearingSelection();
                  playList_.reload();
              },
              {},
              MeasuresOf(paths)});
    return !*stopped;
}

Mp3LayoutCtlr::FileEntry Mp3LayoutCtlr::EntryFor(const QString& path, bool mp3Only,
                                                 const QString& filter, const QString& all) {
    const bool m4p = RefusedM4P(path);
    const bool passes = !filter.isEmpty() && VYRUtils::filterTestFilter(path, filter, all);
    if (m4p)
        return FileEntry::kRefusedM4P;
    if ((mp3Only && !IsMp3(path)) || !passes)
        return FileEntry::kSkipped;
    return VYRUtils::audioNeedsConvert(path) ? FileEntry::kToConvert : FileEntry::kTaken;
}

void Mp3LayoutCtlr::TakeEntry(FileEntry entry, const QString& path, FS_Node* parent) {
    if (entry == FileEntry::kRefusedM4P) {
        Post(PYQ_M4PMP3TracksAddedNotification);
    } else if (entry == FileEntry::kToConvert) {
        Post(PYQ_ConvertingAACToAIFFNotification);
        convertAACToAIFFParentNode(path, parent);
        converting_.push_back(path);
    }
}

bool Mp3LayoutCtlr::TakesFile(const QString& path, FS_Node* parent) {
    const FileEntry entry =
        EntryFor(path, mp3FilterON_, filterExtension_, GuiString(GuiKey("All")));
    TakeEntry(entry, path, parent);
    return entry == FileEntry::kTaken;
}

void Mp3LayoutCtlr::reportLeftOut() {
    const QString pastCap = PastCapWhy();
    for (LeftOutFile& file : leftOut_) {
        if (file.reason == LeftOutReason::kOther &&
            file.why == QString::fromLatin1(engine::filetree::kPastItemCap))
            file.why = pastCap;
    }
    if (!leftOut_.empty())
        Post(PYQ_InvalidAudioFileDroppedNotification, leftOutUserInfo(leftOut_));
    leftOut_.clear();
    converting_.clear();
}

void Mp3LayoutCtlr::reportNameClashes(const QStringList& paths) {
    for (const QString& path : paths)
        leftOut_.push_back({path, LeftOutReason::kNameTaken});
}

// Adds `node` below `parent`; an item whose title the folder holds already is named, and any
// that found no place is discarded with its encode entries. Whether it went in.
bool Mp3LayoutCtlr::AddOrName(FS_Node* node, FS_Node* parent, const char* source) {
    const int16_t rc = engine::filetree::AddOrNumber(treeData_, node, parent);
    if (rc == 0)
        return true;
    if (rc == engine_error::kTitleExists)
        reportNameClashes({platform::kit::pathText(source)});
    Discard(node);
    return false;
}

void Mp3LayoutCtlr::notePastCap(const QString& path) {
    leftOut_.push_back({path, LeftOutReason::kOther,
                        QString::fromLatin1(engine::filetree::kPastItemCap)});
}

layoutfill::LayoutFiller::ReadAhead Mp3LayoutCtlr::chosenFilesAhead(const QStringList& paths) {
    return MeasuresOf(paths);
}

bool Mp3LayoutCtlr::takesChosenFile(const QString& path) {
    const std::optional<LeftOutReason> problem = addedFileProblem(path, Mp3ContentHere());
    if (problem)
        leftOut_.push_back({path, *problem});
    return !problem;
}

bool Mp3LayoutCtlr::keepsReadFolder(FS_Node* folder) {
    const auto namedBelow = [this](const std::string& native) {
        const QString inside = platform::kit::pathText(native.c_str()) + u'/';
        return std::any_of(leftOut_.begin(), leftOut_.end(),
                           [&](const LeftOutFile& file) { return file.path.startsWith(inside); });
    };
    const auto name = [this](const std::string& native) {
        const QString path = platform::kit::pathText(native.c_str());
        leftOut_.push_back({path, folderLeftOutReason(path)});
    };
    // A folder of AAC files holds their conversions once they end: the folders holding a file
    // queued, gathered once, not searched for each folder.
    QSet<QString> awaiting;
    for (QString folder : converting_) {
        for (qsizetype slash = folder.lastIndexOf(u'/'); slash > 0;
             slash = folder.lastIndexOf(u'/')) {
            folder.truncate(slash);
            if (awaiting.contains(folder))
                break;
            awaiting.insert(folder);
        }
    }
    const auto awaited = [&awaiting](const std::string& native) {
        return awaiting.contains(platform::kit::pathText(native));
    };
    if (!datalayout::DropFilelessFolders(folder, namedBelow, name, awaited))
        return true;
    if (const std::string path = GetFullPathNameNode(folder); !namedBelow(path))
        name(path);
    return false;
}

Mp3LayoutCtlr::PathResult Mp3LayoutCtlr::DropOnePath(const QString& dropped, bool single,
                                                     FS_Node* target, bool hasTargetItem) {
    LeftOutFiles& leftOut = leftOut_;
    QString path = dropped;
    if (isSymLink(path)) {
        const std::optional<QString> held = LinkTarget(path);
        if (!held) {
            leftOut.push_back(
                {dropped, fileKindProblem(dropped).value_or(LeftOutReason::kDanglingLink)});
            return PathResult::kSkipped;
        }
        path = *held;
    }
    const QString title = datalayout::droppedItemName(path);
    const bool folder = isFolder(path);
    if (folder && IsPackage(path))
        return PathResult::kSkipped;
    if (!folder) {
        // A pipe or a device, also behind a link, is named before any filter is asked.
        if (const std::optional<LeftOutReason> kind = fileKindProblem(path)) {
            leftOut.push_back({dropped, *kind});
            return PathResult::kSkipped;
        }
        const FileEntry entry =
            EntryFor(path, mp3FilterON_, filterExtension_, GuiString(GuiKey("All")));
        TakeEntry(entry, path, target);
        // The MP3-only switch is a filter; without it the window has none, and a file it
        // does not take is either no sound or a kind of sound it cannot encode.
        if (entry == FileEntry::kSkipped)
            leftOut.push_back({dropped, mp3FilterON_ ? LeftOutReason::kFilter
                                                     : trackFileProblem(path).value_or(
                                                           LeftOutReason::kKindNotTaken)});
        if (entry != FileEntry::kTaken)
            return PathResult::kSkipped;
    }
    // Only a file with sound can be encoded or played, and only an MP3 stream burnt as one:
    // any other is named, not burnt.
    if (!folder) {
        if (const std::optional<LeftOutReason> problem = Mp3ContentHere()(path)) {
            leftOut.push_back({dropped, *problem});
            return PathResult::kSkipped;
        }
    }
    FSRef ref;
    if (!engine::filetree::SourceRefOf(platform::kit::nativePath(path).toStdString(), &ref))
        return PathResult::kSkipped;
    if (single && folder && NumNodes(treeData_) == 0 &&
        platform::kit::UserDefaults::standard().boolForKey(PYQFolderReplaceCDKey)) {
        // The disc takes the folder's name and contents; it keeps its own picture.
        FS_Node* root = GetRootTreeNode(treeData_);
        SetUserData(root, nullptr);
        SetFullPathNameNode(root, ref.path.c_str());
        SetTitleNode(root, platform::kit::nativePath(title).constData(), false);
        SetIsExpandedNode(root, true);
        setupNodeInfo(root);
        CCIterateFolder(ref, root);
        keepsReadFolder(root);
        Post(PYQ_FilesAddedNotification);
        Post(PYQ_LayoutChangedNotification);
        Reload();
        return PathResult::kAdded;
    }
    FS_Node* node =
        initNodeByFSRef(&ref, platform::kit::nativePath(title).constData(), nullptr, nullptr);
    if (IsValid(node) == 0) {
        termNode(node);
        return PathResult::kSkipped;
    }
    if (folder) {
        SetIsExpandedNode(node, true);
        CCIterateFolder(ref, node);
        if (!keepsReadFolder(node)) {
            Discard(node);
            return PathResult::kSkipped;
        }
    } else if (!IsMp3(path) && !QueueForEncoding(node)) {
        termNode(node);
        Post(PYQ_NoFreeSpaceNotification);
        return PathResult::kNoSpace;
    }
    return AddNewNode(node, folder, target, hasTargetItem);
}

Mp3LayoutCtlr::PathResult Mp3LayoutCtlr::AddNewNode(FS_Node* node, bool folder, FS_Node* target,
                                                    bool hasTargetItem) {
    if (!AddOrName(node, target, GetFullPathNameNode(node)))
        return PathResult::kSkipped;
    if (!hasTargetItem)
        setupNodeInfo(node);
    Reload();
    if (!folder)
        AppendToPlayList(node);
    return PathResult::kAdded;
}

// ---- folder import ----

datalayout::FolderReadRules Mp3LayoutCtlr::ReadRules() {
    datalayout::FolderReadRules rules;
    rules.fileTitle = [this](const std::string& native, const std::string& name,
                             FS_Node* parent) -> std::optional<std::string> {
        ++totalItems_;
        const QString path = platform::kit::pathText(native.c_str());
        if (!TakesFile(path, parent) || !takesChosenFile(path))
            return std::nullopt;
        if (IsMp3(path))
            return name;
        return platform::kit::nativePathString(QFileInfo(path).completeBaseName() +
                                               QStringLiteral(".mp3"));
    };
    rules.fileAdded = [this](FS_Node* node) {
        if (IsShortcutNode(node) != 0) {
            // An alias stands for a file elsewhere; it is not taken, nor its place.
            RemoveChildNode(GetParentNode(node), node, true);
            datalayout::giveBackPlaces(1);
            return true;
        }
        return TakeReadFile(node);
    };
    // What else a walk leaves out, the file rules above name; the item cap's they cannot.
    rules.onLeftOut = [this](const engine::filetree::LeftOutItem& item) {
        if (item.pastCap)
            notePastCap(platform::kit::pathText(item.path.c_str()));
        else if (item.caseTwin)
            reportNameClashes({platform::kit::pathText(item.path.c_str())});
    };
    return rules;
}

bool Mp3LayoutCtlr::TakeReadFile(FS_Node* node) {
    if (!IsMp3(platform::kit::pathText(GetFullPathNameNode(node))) && !QueueForEncoding(node)) {
        RemoveChildNode(GetParentNode(node), node, true);
        Post(PYQ_NoFreeSpaceNotification);
        return false;
    }
    // Made by the read just now, so in no list yet: searching the list for it first would
    // make a folder of 60,000 files quadratic.
    AppendItem(listRef_, node);
    return true;
}

std::shared_ptr<layoutfill::PrereadFolder> Mp3LayoutCtlr::prereadFolder(const std::string& path) {
    using layoutfill::PrereadFolder;
    const std::weak_ptr<int> life = life_;
    // Every step runs on the main thread while the model lives: the filler goes first.
    auto reader = [this, life, mp3Only = mp3FilterON_, filter = filterExtension_,
                   all = GuiString(GuiKey("All"))](PrereadFolder& into) {
        datalayout::FolderReadRules rules;
        rules.stop = into.stop();
        rules.room = into.room();
        rules.fileTitle = [&, this](const std::string& native, const std::string& name,
                                    FS_Node* parent) -> std::optional<std::string> {
            const QString file = platform::kit::pathText(native.c_str());
            const FileEntry entry = EntryFor(file, mp3Only, filter, all);
            const std::optional<LeftOutReason> problem =
                entry == FileEntry::kTaken ? addedFileProblem(file, Mp3ContentOnWorker())
                                           : std::nullopt;
            into.AddStep([this, life, entry, file, parent, problem] {
                if (!life.expired()) {
                    ++totalItems_;
                    TakeEntry(entry, file, parent);
                    if (problem)
                        leftOut_.push_back({file, *problem});
                }
                return true;
            });
            if (entry != FileEntry::kTaken || problem)
                return std::nullopt;
            if (IsMp3(file))
                return name;
            return platform::kit::nativePathString(QFileInfo(file).completeBaseName() +
                                                   QStringLiteral(".mp3"));
        };
        rules.fileAdded = [&, this](FS_Node* node) {
            if (IsShortcutNode(node) != 0) {
                RemoveChildNode(GetParentNode(node), node, true);
                if (into.room() != nullptr)
                    into.room()->Give(1);
                return true;
            }
            into.NoteMade(node);
            into.AddStep([this, life, node] { return life.expired() || TakeReadFile(node); });
            return true;
        };
        rules.folderAdded = [&into](FS_Node* node) { into.NoteMade(node); };
        // Handed to ReadRules' own when the read is taken.
        rules.onLeftOut = [&into](const engine::filetree::LeftOutItem& item) {
            if (item.pastCap || item.caseTwin)
                into.leftOut().push_back(item);
        };
        return engine::filetree::ReadFolderInto(into.path(), nullptr, into.node(),
                                                datalayout::WalkRules(rules))
            .error;
    };
    return std::make_shared<PrereadFolder>(path, std::move(reader), [this, life](FS_Node* node) {
        // Steps that ran may have queued and listed its files.
        if (life.expired())
            termNode(node);
        else
            Discard(node);
    });
}

int Mp3LayoutCtlr::CCIterateFolder(const FSRef& folder, FS_Node* parent) {
    return datalayout::CCIterateFolder(folder, parent, ReadRules());
}

void Mp3LayoutCtlr::CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) {
    CCIterateFolder(folder, parent);
}

}  // namespace gui
