// Drags out of and drops into the audio track table: rows moved inside it, rows copied from
// another audio table, and files and folders from outside; the folder walk.

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "GUI/AudioLayout/AudioLayoutCtlr.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"

namespace gui {
namespace {

using platform::kit::DraggingInfo;
using platform::kit::DropOperation;
using platform::kit::TableView;

// The keys of a copy job as AddCandidateFile fills it: the first three when a place for the copy
// is reserved, the node's handle only once the node exists.
const QString kOriginalTrackTitle = QStringLiteral("OriginalTrackTitle");
const QString kSourceTrackPath = QStringLiteral("SourceTrackPath");
const QString kDestinationTrackPath = QStringLiteral("DestinationTrackPath");
const QString kTargetNodeRef = QStringLiteral("TargetNodeRef");

// The order is the order of preference: a drag that offers file names as well as table rows counts
// as file names wherever PreferredType decides. These are the types install registers on the view.
const QStringList& DragTypes() {
    static const QStringList types{platform::kit::kFilenamesPboardType,
                                   PYQ_AudioLayoutTableViewPboardType, kFilesPromisePboardType};
    return types;
}

// The first of the drag types the drag offers.
QString PreferredType(const DraggingInfo& info) {
    return info.draggingPasteboard().availableType(DragTypes()).value_or(QString());
}

QVariant HandleOf(FS_Node* node) {
    return QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<uintptr_t>(node)));
}

// Turns the number back into a pointer without knowing whether the node still lives. The caller
// must find it in a live list before reading through it. A value that is no number gives null.
FS_Node* NodeOfHandle(const QVariant& item) {
    bool ok = false;
    const qulonglong handle = item.toULongLong(&ok);
    return ok ? reinterpret_cast<FS_Node*>(static_cast<uintptr_t>(handle)) : nullptr;
}

FS_Node* NewTrackNode(const QString& path, const QString& title) {
    return initNode(platform::kit::nativePath(path).constData(),
                    platform::kit::nativePath(title).constData(), nullptr, false);
}

// The paths from `first` on, left out at the track limit.
void LeaveOutOverLimit(const QStringList& paths, qsizetype first, LeftOutFiles& into) {
    for (qsizetype i = first; i < paths.size(); ++i)
        into.push_back({paths[i], LeftOutReason::kTrackLimit});
}

}  // namespace

// ---- drag out ----

bool AudioLayoutCtlr::tableViewWriteRowsToPasteboard(TableView& view, const QList<int>& rows,
                                                     platform::kit::Pasteboard& pasteboard) {
    QVariantList items;
    for (const int row : rows) {
        FS_Node* node = row >= 0 ? NodeAtIndex(listData_, static_cast<uint32_t>(row)) : nullptr;
        if (node != nullptr)
            items << HandleOf(node);
    }
    // With no row that names a node there is nothing to drag, and the selection stays as it was.
    if (items.isEmpty())
        return false;
    pasteboard.setItems(PYQ_AudioLayoutTableViewPboardType, items, &view);
    // The dragged rows become the selection because MoveRows takes its tracks from the selection,
    // not from the handles on the pasteboard. Without this, dragging an unselected row would move
    // other tracks.
    view.selectRowIndexes(rows);
    return true;
}

// ---- validation ----

unsigned AudioLayoutCtlr::tableViewValidateDropProposedRowProposedDropOperation(
    TableView& view, const DraggingInfo& info, int row, DropOperation /*operation*/) {
    const unsigned refuse = platform::kit::kDragOperationNone;
    if (layoutIsBusy_ || IsFilling())
        return refuse;
    const QString type = PreferredType(info);
    if (type == platform::kit::kFilenamesPboardType) {
        const QStringList paths = info.draggingPasteboard().filenames().value_or(QStringList());
        const bool fromHere = info.draggingSource(DragTypes()) == &view;
        // The first path that is a folder or passes the filter decides for the whole drag. One
        // usable file among many is enough; the others are judged one by one when the drop is
        // carried out.
        for (const QString& path : paths) {
            // A folder's tracks go where the line shows, as a file's do.
            if (isFolder(path)) {
                view.setDropRowDropOperation(row, DropOperation::Above);
                return platform::kit::kDragOperationCopy;
            }
            if (FilterTakes(path)) {
                view.setDropRowDropOperation(row, DropOperation::Above);
                return fromHere ? platform::kit::kDragOperationMove
                                : platform::kit::kDragOperationCopy;
            }
        }
        return refuse;
    }
    if (type == PYQ_AudioLayoutTableViewPboardType) {
        const bool fromHere = info.draggingSource({PYQ_AudioLayoutTableViewPboardType}) == &view;
        // Rows of another table count only while that table still has a live model, since the drop
        // must look their nodes up in its list.
        if (!fromHere &&
            forView(info.draggingSource({PYQ_AudioLayoutTableViewPboardType})) == nullptr)
            return refuse;
        const int count = numberOfRowsInTableView(view);
        view.setDropRowDropOperation(row < 0 ? count : row, DropOperation::Above);
        return fromHere ? platform::kit::kDragOperationMove : platform::kit::kDragOperationCopy;
    }
    // Promised files, and anything else.
    return refuse;
}

// ---- the drop ----

bool AudioLayoutCtlr::tableViewAcceptDropRowDropOperation(TableView& view, const DraggingInfo& info,
                                                          int row, DropOperation /*operation*/) {
    // Asked again although validation did so: a fill or a burn's checks may have begun since the
    // drag was last validated.
    if (layoutIsBusy_ || IsFilling())
        return false;
    const QString type = PreferredType(info);
    const QObject* source = info.draggingSource({PYQ_AudioLayoutTableViewPboardType});
    const platform::kit::Pasteboard& pasteboard = info.draggingPasteboard();
    // Moving rows adds no track, so it comes before the limit test: a full table of 99 can still
    // be reordered.
    if (source == &view && pasteboard.items(PYQ_AudioLayoutTableViewPboardType))
        return MoveRows(row);
    if (AtTrackLimit()) {
        // A full table takes nothing: every dropped file is named.
        LeftOutFiles overLimit;
        if (type == platform::kit::kFilenamesPboardType)
            LeaveOutOverLimit(pasteboard.filenames().value_or(QStringList()), 0, overLimit);
        post(PYQ_AudioTooManyTracksNotification, leftOutUserInfo(overLimit));
        return false;
    }
    bool completed = false;
    if (type == platform::kit::kFilenamesPboardType)
        // Ends the drop itself, once the files were measured on a worker.
        return DropFiles(pasteboard.filenames().value_or(QStringList()), row);
    if (type == PYQ_AudioLayoutTableViewPboardType)
        completed = CopyRowsOfOtherTable(
            pasteboard.items(PYQ_AudioLayoutTableViewPboardType).value_or(QVariantList()),
            forView(source), row);
    // False also after a partial copy that ran into the track limit; CopyRowsOfOtherTable has then
    // told of it and reloaded the table itself.
    if (!completed)
        return false;
    reloadTable();
    if (!arrayOfCDDBNodes_.empty())
        startUpdateCDDBTimer();
    return true;
}

bool AudioLayoutCtlr::MoveRows(int row) {
    if (view_ == nullptr)
        return false;
    QList<int> rows = view_->selectedRowIndexes();
    // In ascending order the moved tracks keep their order among themselves, in whatever order
    // they were selected.
    std::sort(rows.begin(), rows.end());
    // Nodes are remembered instead of rows, and the side each came from is noted beforehand,
    // because every move shifts the row numbers of other tracks.
    struct Moved {
        FS_Node* node;
        bool fromAbove;
    };
    std::vector<Moved> moved;
    for (const int selected : rows) {
        if (FS_Node* node = NodeAtIndex(listData_, static_cast<uint32_t>(selected)))
            moved.push_back({node, selected < row});
    }
    view_->deselectAll();
    const int count = static_cast<int>(TrackCount(listData_));
    int target = std::clamp(row < 0 ? count : row, 0, count);
    for (const Moved& m : moved) {
        MoveItemTo(listData_, m.node, static_cast<uint32_t>(target));
        // A track from above the drop line leaves a gap that closes as it lands, so the next one
        // uses the same target: rows 0 and 1 dropped at 3 both go to 3. A track from below pushes
        // the line down by one: rows 3 and 4 dropped at 1 go to 1 and then 2.
        if (!m.fromAbove)
            ++target;
    }
    view_->reloadData();
    QList<int> movedRows;
    for (const Moved& m : moved)
        movedRows << IndexOfNodeInList(listData_, m.node);
    view_->selectRowIndexes(movedRows);
    post(PYQ_TracksAddedNotification);
    post(PYQ_LayoutChangedNotification);
    reloadTable();
    return true;
}

bool AudioLayoutCtlr::CopyRowsOfOtherTable(const QVariantList& handles, AudioLayoutCtlr* source,
                                           int row) {
    // The handles are taken only while they still name tracks of a live audio list.
    if (source == nullptr || source == this)
        return false;
    if (view_ != nullptr)
        view_->deselectAll();
    LeftOutFiles overLimit;
    std::vector<FS_Node*> copied;
    int at = row;
    for (const QVariant& handle : handles) {
        FS_Node* original = NodeOfHandle(handle);
        // The pointer is only looked for in the source's list here. A track deleted since the drag
        // began is not found and is skipped before anything is read through its handle.
        if (original == nullptr || IndexOfNodeInList(source->listData(), original) < 0)
            continue;
        const QString path = platform::kit::pathText(GetFullPathNameNode(original));
        // After the first refusal the rest are only named, so the alert lists each track that
        // found no place.
        if (!overLimit.empty() || AtTrackLimit()) {
            overLimit.push_back({path, LeftOutReason::kTrackLimit});
            continue;
        }
        FS_Node* node = NewTrackNode(path, QString::fromUtf8(GetTitleNode(original)));
        if (node == nullptr)
            continue;
        SetOriginPathNode(node, OriginPathNode(original));
        insertTrack(node, at);
        // Dropped at 2, three copies go to 2, 3 and 4. A negative row stays negative, so each copy
        // is appended.
        if (at >= 0)
            ++at;
        CopyTrackRecord(node, original);
        copied.push_back(node);
    }
    if (view_ != nullptr && !copied.empty()) {
        view_->reloadData();
        QList<int> copiedRows;
        for (FS_Node* node : copied)
            copiedRows << IndexOfNodeInList(listData_, node);
        view_->selectRowIndexes(copiedRows);
    }
    // The tracks copied before the limit stay. PostTooManyTracks announces them, which is why the
    // notifications below are not needed on this path.
    if (!overLimit.empty()) {
        PostTooManyTracks(overLimit);
        reloadTable();
        return false;
    }
    post(PYQ_TracksAddedNotification);
    post(PYQ_LayoutChangedNotification);
    reloadTable();
    return true;
}

// The original's record measured the file and found its icon: the copy takes both rather than
// opening the file again on the main thread.
void AudioLayoutCtlr::CopyTrackRecord(FS_Node* node, FS_Node* original) {
    const AudioTrackInfo* known = TrackRecord(original);
    if (known == nullptr) {
        setupNodeInfo(node);
        return;
    }
    const auto* icon = static_cast<const QIcon*>(known->icon);
    AttachMeasuredTrackRecord(node, icon != nullptr ? *icon : QIcon(),
                              {known->seconds, known->timeScale});
}

// Sets up the adding and returns at once; true means the drop was taken, not that its tracks are
// in. ReadAheadOf gathers listings and measures on a worker, then one step per dropped path adds
// to the list. A step that ends early hands over the copies and reports what was left out itself,
// since the final callback does nothing after a stop.
bool AudioLayoutCtlr::DropFiles(const QStringList& paths, int row) {
    using layoutfill::LayoutFiller;
    // Shared by the steps and the final callback, which run after this method has returned and its
    // locals are gone.
    auto jobs = std::make_shared<std::vector<CDTrackCopyJob>>();
    // Where the next dropped file goes: past the ones before it, so the drop keeps its order.
    auto next = std::make_shared<int>(row);
    leftOut_.clear();
    std::vector<LayoutFiller::Step> steps;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        steps.push_back([this, paths, i, next, jobs] {
            const QString& path = paths[i];
            // The window may take the list for a burn's checks meanwhile.
            if (layoutIsBusy_) {
                HandOverJobs(*jobs);
                ReportLeftOut();
                return LayoutFiller::StepEnd::kStop;
            }
            LeftOutFiles overLimit;
            if (AtTrackLimit()) {
                LeaveOutOverLimit(paths, i, overLimit);
                PostTooManyTracks(overLimit);
                HandOverJobs(*jobs);
                return LayoutFiller::StepEnd::kStop;
            }
            if (isFolder(path)) {
                // The walk hands over the copy jobs of its own files, so *jobs holds only those of
                // files dropped directly. It also moves *next past the tracks it put in.
                const WalkEnd end = Walk(path, *next, &overLimit);
                if (end == WalkEnd::Limit) {
                    // The walk has named the rest of its own folder. The paths after this one are
                    // added here: if the second of four hits the limit, the third and fourth
                    // follow.
                    LeaveOutOverLimit(paths, i + 1, overLimit);
                    PostTooManyTracks(overLimit);
                }
                if (end != WalkEnd::Done) {
                    HandOverJobs(*jobs);
                    ReportLeftOut();
                    return LayoutFiller::StepEnd::kStop;
                }
                return LayoutFiller::StepEnd::kDone;
            }
            // Out of temporary space: AddCandidateFile has already posted that and handed over the
            // jobs, so only the left-out files remain to be told.
            if (!AddOneFile(path, *next, *jobs)) {
                ReportLeftOut();
                return LayoutFiller::StepEnd::kStop;
            }
            return LayoutFiller::StepEnd::kDone;
        });
    }
    fill_ = std::make_unique<LayoutFiller>(
        ReadAheadOf(paths), std::move(steps),
        layoutfill::FillSheet::of(view_ != nullptr ? view_->window() : nullptr), nullptr,
        [this, jobs](LayoutFiller::End end) {
            // A Cancel keeps the tracks added, and their copies still start; a drop that
            // stopped has handed its copies over already.
            if (end == LayoutFiller::End::kStopped)
                return;
            ReportLeftOut();
            HandOverJobs(*jobs);
            reloadTable();
            if (!arrayOfCDDBNodes_.empty())
                startUpdateCDDBTimer();
        });
    return true;
}

// The folders are listed and the files' decoders probed on a worker, where the filter and the
// m4p rule are asked as the list would ask them; a file chosen itself is probed whatever the
// filter, since one without sound is named.
layoutfill::LayoutFiller::ReadAhead AudioLayoutCtlr::ReadAheadOf(const QStringList& paths) {
    // The worker must not touch the list, so its function captures copies of the paths, the filter
    // and the "All" title, and no `this`. `ahead` is shared by both functions: the first fills it,
    // the second offers it to the steps.
    auto ahead = std::make_shared<ReadAhead>();
    return {[paths, ahead, filter = filterExtension_, all = GuiString(GuiKey("All"))](
                const std::atomic<bool>& stop, std::atomic<uint64_t>& items) {
                auto measures = std::make_shared<AudioMeasureOffer::Measures>();
                // Under "All" a folder's file the filter refuses is named by what it holds.
                auto measure = [&](const QString& file, bool filtered) {
                    // Measures only files whose measure can be of use: protected ones are refused
                    // and those needing conversion leave before trackFileProblem is asked. A file
                    // from a folder must also pass the filter unless the filter is "All"; one
                    // dropped directly is measured in any case.
                    if (!IsProtectedM4P(file) &&
                        (!filtered || filter == all ||
                         VYRUtils::filterTestFilter(file, filter, all)) &&
                        !VYRUtils::audioNeedsConvert(file))
                        (*measures)[file] = MeasureWithDecoder(file);
                    ++items;
                };
                for (const QString& path : paths) {
                    if (stop)
                        break;
                    if (!platform::kit::isFolderAtPath(path)) {
                        measure(path, false);
                        continue;
                    }
                    auto& read = ahead->folders[path];
                    read = FilesOf(path, &stop, ahead->leftOut[path]);
                    for (const std::string& file : read.files) {
                        if (stop)
                            break;
                        measure(platform::kit::pathText(file.c_str()), true);
                    }
                }
                // Handed out in one piece at the end, also after a stop, when it holds the
                // measures made up to then.
                ahead->measures = std::move(measures);
            },
            [this, ahead]() -> std::shared_ptr<void> {
                // readAhead_ is set for exactly as long as this object lives, so a walk outside a
                // fill finds null and reads the folder itself. The object refers to *ahead without
                // owning it; the enclosing function keeps that alive.
                struct Offer {
                    Offer(AudioLayoutCtlr& list, const ReadAhead& ahead)
                        : list(list), measures(ahead.measures) {
                        list.readAhead_ = &ahead;
                    }
                    ~Offer() { list.readAhead_ = nullptr; }
                    AudioLayoutCtlr& list;
                    AudioMeasureOffer measures;
                };
                return std::make_shared<Offer>(*this, *ahead);
            }};
}

void AudioLayoutCtlr::addPathsAfterReading(const QStringList& paths,
                                           std::function<bool(const QString& path)> addPath,
                                           std::function<void()> finish) {
    // With a fill already running in the window nothing is added, and neither addPath nor finish
    // is called.
    if (IsFilling())
        return;
    // A stop has finished the adding itself; a Cancel keeps what was added.
    fill_ = layoutfill::LayoutFiller::AddEach(
        paths, ReadAheadOf(paths), std::move(addPath), std::move(finish),
        layoutfill::FillSheet::of(view_ != nullptr ? view_->window() : nullptr));
}

bool AudioLayoutCtlr::IsFilling() const {
    // Asks by window, not by fill_, so a fill that another list of the same window started also
    // counts. Without a view the answer is false.
    return view_ != nullptr && layoutfill::LayoutFiller::isFilling(view_->window());
}

// ---- one file ----

bool AudioLayoutCtlr::IsProtectedM4P(const QString& path) {
    // The suffix is compared in lower case, so "M4P" counts too. With a media layer at or below
    // the version bound no file is treated as protected.
    return QFileInfo(path).suffix().toLower() == QStringLiteral("m4p") &&
           VYRUtils::quickTimeVersionLong() > 0x06517FFF;
}

// True means the file is dealt with: its own notification has gone out, and the caller skips it
// without adding it to leftOut_.
bool AudioLayoutCtlr::IsRefusedM4P(const QString& path) {
    if (!IsProtectedM4P(path))
        return false;
    post(PYQ_M4PTracksAddedNotification);
    return true;
}

bool AudioLayoutCtlr::FilterTakes(const QString& path) const {
    return VYRUtils::filterTestFilter(path, filterExtension_);
}

bool AudioLayoutCtlr::AtTrackLimit() const {
    // With the limit at 98, a list of 98 tracks still takes one more; from 99 on this is true.
    return static_cast<int>(TrackCount(listData_)) > kAudioTrackRowLimit;
}

// The tracks that did go in are announced before the refusals, so a caller that stops at the limit
// can leave all the telling to this method.
void AudioLayoutCtlr::PostTooManyTracks(const LeftOutFiles& overLimit) {
    post(PYQ_TracksAddedNotification);
    post(PYQ_LayoutChangedNotification);
    // What the limit left out, after what was left out before it.
    ReportLeftOut();
    post(PYQ_AudioTooManyTracksNotification, leftOutUserInfo(overLimit));
}

// Clearing after the post makes a second call harmless: the ends of an adding may each call this,
// and a file is told once.
void AudioLayoutCtlr::ReportLeftOut() {
    if (leftOut_.empty())
        return;
    post(PYQ_InvalidAudioFileDroppedNotification, leftOutUserInfo(leftOut_));
    leftOut_.clear();
}

void AudioLayoutCtlr::HandOverJobs(std::vector<CDTrackCopyJob>& jobs) {
    if (copyToHD_ && !jobs.empty())
        startSwapCDTrackToHDThreadFromDriveRef(jobs, cdRomRef_);
    // Emptied even when copying is off, so that a later call with the same vector cannot start a
    // copy twice.
    jobs.clear();
}

// The result says whether the drop may go on, not whether a track was added: a refused or left-out
// file gives true, and only a lack of temporary space gives false.
bool AudioLayoutCtlr::AddOneFile(const QString& path, int& row, std::vector<CDTrackCopyJob>& jobs) {
    if (IsRefusedM4P(path))
        return true;
    if (!FilterTakes(path)) {
        // What is wrong with the file itself is named first; the filter is given as the reason
        // only for a file without such a problem.
        leftOut_.push_back({path, trackFileProblem(path).value_or(FilterChoice())});
        return true;
    }
    return AddCandidateFile(path, row, jobs);
}

// The filter's choice; under "All" no filter chose: the window takes no sound of that kind.
LeftOutReason AudioLayoutCtlr::FilterChoice() const {
    return ShowsAll() ? LeftOutReason::kKindNotTaken : LeftOutReason::kFilter;
}

bool AudioLayoutCtlr::ShowsAll() const {
    // The filter holds the title shown for the choice, so it is compared with the translated word.
    return filterExtension_ == GuiString(GuiKey("All"));
}

// A file of a folder the filter refuses: a chosen filter's choice, named without opening the
// file; under "All" what the file holds, as for a file chosen itself.
LeftOutReason AudioLayoutCtlr::FolderFileRefusal(const QString& path) const {
    return ShowsAll() ? trackFileProblem(path).value_or(LeftOutReason::kKindNotTaken)
                      : LeftOutReason::kFilter;
}

bool AudioLayoutCtlr::AddCandidateFile(const QString& path, int& row,
                                       std::vector<CDTrackCopyJob>& jobs) {
    if (VYRUtils::audioNeedsConvert(path)) {
        post(PYQ_ConvertingAACToAIFFNotification);
        // No node is made yet. The conversion gets the present row as its place, and `row` does
        // not move on.
        convertAACToAIFFTitleArtistPosition(path, QString(), QString(), row);
        return true;
    }
    // Tested before any temporary copy is reserved: a file that fails leaves nothing behind.
    if (const std::optional<LeftOutReason> problem = trackFileProblem(path)) {
        leftOut_.push_back({path, *problem});
        return true;
    }
    const QFileInfo source(path);
    QString trackPath = path;
    CDTrackCopyJob job;
    deviceRef drive = 0;
    if (copyToHD_ && IsPathFromCD(path, &drive)) {
        setCDRomRef(drive);
        const QString reserved =
            tmpFolderMgr != nullptr
                ? tmpFolderMgr->getTempFilePathBySizeDesiredName(
                      static_cast<uint64_t>(std::max<qint64>(source.size(), 0)), source.fileName())
                : QString();
        if (reserved.isEmpty()) {
            post(PYQ_NoFreeSpaceNotification);
            // The drop ends here, but tracks added earlier already point to their reserved files,
            // so those copies must still be started.
            HandOverJobs(jobs);
            return false;
        }
        // A source that is gone gets no job: the node then keeps the path on the CD and is set up
        // like an ordinary file.
        if (source.exists()) {
            job[kOriginalTrackTitle] = source.fileName();
            job[kSourceTrackPath] = path;
            job[kDestinationTrackPath] = reserved;
            trackPath = reserved;
        }
    }
    FS_Node* node = NewTrackNode(trackPath, source.fileName());
    if (node == nullptr)
        return true;
    insertTrack(node, row);
    // The next file goes in after this one; a conversion's result keeps its own place.
    if (row >= 0)
        ++row;
    drive = 0;
    // The reserved file has no content yet, as the copy starts only in HandOverJobs. The record is
    // therefore made from the path on the CD. The handle lets the job name the node it belongs to.
    if (!job.isEmpty() && IsPathFromCD(job.value(kSourceTrackPath).toString(), &drive)) {
        AttachCDOriginTrackRecord(node, path, iconImageOfSizePath(QSize(16, 16), trackPath));
        job[kTargetNodeRef] = HandleOf(node);
        jobs.push_back(job);
    } else {
        setupNodeInfo(node);
    }
    // Asked apart from the copying, since a CD track also goes on the list for CDDB titles when
    // copying to disk is off. Zeroing `drive` first keeps the test below from seeing an older
    // answer.
    drive = 0;
    if (IsPathFromCD(path, &drive) && drive != 0) {
        setCDRomRef(drive);
        arrayOfCDDBNodes_.push_back(node);
    }
    post(PYQ_TracksAddedNotification);
    post(PYQ_LayoutChangedNotification);
    return true;
}

// ---- folder walk ----

// The Add panel's folders go at the end, whatever row it names: their tracks, and their
// conversions' results, then keep the folder's order.
void AudioLayoutCtlr::recursiveAddNodeChildrenRow(const QString& folder, int /*row*/) {
    LeftOutFiles overLimit;
    // -1 makes insertTrack append and is not counted up by AddCandidateFile, so it stays -1 for
    // the whole walk.
    int end = -1;
    if (Walk(folder, end, &overLimit) == WalkEnd::Limit)
        PostTooManyTracks(overLimit);
    ReportLeftOut();
}

// Uses no state of the list: the worker calls it with its stop flag, and Walk calls it with none
// when nothing was read ahead.
AudioLayoutCtlr::FolderFiles AudioLayoutCtlr::FilesOf(const QString& folder,
                                                      const std::atomic<bool>* stop,
                                                      LeftOutFiles& leftOut) {
    TrackFolderWalk walk = walkTrackFolder(folder, stop);
    leftOut.insert(leftOut.end(), walk.leftOut.begin(), walk.leftOut.end());
    return {std::move(walk.files), std::move(walk.folders)};
}

AudioLayoutCtlr::WalkEnd AudioLayoutCtlr::Walk(const QString& folder, int& row,
                                               LeftOutFiles* overLimit) {
    std::vector<CDTrackCopyJob> jobs;
    FolderFiles read;
    LeftOutFiles walkLeftOut;
    // The empty iterator only fills the other branch; it is not compared, because the next test
    // checks readAhead_ first.
    const auto listed = readAhead_ != nullptr ? readAhead_->folders.find(folder)
                                              : decltype(readAhead_->folders)::iterator{};
    if (readAhead_ != nullptr && listed != readAhead_->folders.end()) {
        read = listed->second;
        if (const auto named = readAhead_->leftOut.find(folder); named != readAhead_->leftOut.end())
            walkLeftOut = named->second;
    } else {
        read = FilesOf(folder, nullptr, walkLeftOut);
    }
    leftOut_.insert(leftOut_.end(), walkLeftOut.begin(), walkLeftOut.end());
    // What was taken or named: the folders holding none of it are named.
    std::vector<QString> accounted;
    for (const LeftOutFile& file : walkLeftOut)
        accounted.push_back(file.path);
    // Files the filter refused, named unless their folder is named for holding none it takes.
    LeftOutFiles refused;
    const std::vector<std::string>& files = read.files;
    for (auto file = files.begin(); file != files.end(); ++file) {
        // Asked before each file, as each may add a track. The file at hand and all after it are
        // named, so `overLimit` must not be null.
        if (AtTrackLimit()) {
            for (auto rest = file; rest != files.end(); ++rest)
                overLimit->push_back(
                    {platform::kit::pathText(rest->c_str()), LeftOutReason::kTrackLimit});
            HandOverJobs(jobs);
            return WalkEnd::Limit;
        }
        const QString entry = platform::kit::pathText(file->c_str());
        // A protected file has an alert of its own.
        if (IsRefusedM4P(entry)) {
            accounted.push_back(entry);
            continue;
        }
        if (!FilterTakes(entry)) {
            // Not added to `accounted`: a folder with nothing but refused files then counts as
            // holding nothing and is named once in their place.
            refused.push_back({entry, FolderFileRefusal(entry)});
            continue;
        }
        // Noted before the adding, so a file that is left out there, and named for it, still keeps
        // its folder from being called empty.
        accounted.push_back(entry);
        if (!AddCandidateFile(entry, row, jobs))
            return WalkEnd::NoSpace;
    }
    const LeftOutFiles empty = foldersHoldingNothing(
        folder, read.folders, accounted, [](const QString&) { return LeftOutReason::kNoTracks; });
    leftOut_.insert(leftOut_.end(), empty.begin(), empty.end());
    QSet<QString> namedFolders;
    for (const LeftOutFile& named : empty)
        namedFolders.insert(named.path);
    // Climbs from the file to its parents: for "/a/b/c.wav" it tries "/a/b", then "/a", and stops
    // when the only slash left is the first character. The path is taken by value because it is
    // cut short on the way.
    const auto inNamedFolder = [&namedFolders](QString path) {
        for (qsizetype slash = path.lastIndexOf(u'/'); slash > 0; slash = path.lastIndexOf(u'/')) {
            path.truncate(slash);
            if (namedFolders.contains(path))
                return true;
        }
        return false;
    };
    for (const LeftOutFile& file : refused) {
        if (!inNamedFolder(file.path))
            leftOut_.push_back(file);
    }
    HandOverJobs(jobs);
    return WalkEnd::Done;
}

}  // namespace gui
