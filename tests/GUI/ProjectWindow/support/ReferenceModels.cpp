/*
 * Holds the audio, video, data and MP3 layouts of the reference windows in engine lists and trees
 * and shows them through a table or outline view. Each model is attached by install, which makes
 * it the view's data source; methods that reload check for a view first. Added files become nodes,
 * get their track record from setupNodeInfo and, for audio and video, are announced by
 * notifications sent in the view's name. Requests to convert or copy tracks are noted for the test
 * to read, and nothing is started. The MP3 model shows its rows through a data model inside it,
 * and its play list shares nodes with that model's tree.
 */
#include "tests/GUI/ProjectWindow/support/ReferenceModels.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <cstdlib>
#include <optional>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/MPEG/MU_MPEG.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"

namespace projectwindowtest {
namespace {

using platform::kit::NotificationCenter;
using platform::kit::OutlineItem;
using platform::kit::OutlineView;
using platform::kit::TableView;

const QString kTitleColumn = QStringLiteral("title");

// A view that already has columns keeps them, so installing twice does not add a second title
// column.
void AddTitleColumn(TableView& view) {
    if (view.tableColumns().empty())
        view.addTableColumn({kTitleColumn, QStringLiteral("Title")});
}

// Titles are renamed in place.
void AddTitleColumn(OutlineView& view) {
    if (view.tableColumns().empty())
        view.addTableColumn(
            {kTitleColumn, QStringLiteral("Title"), platform::kit::ColumnKind::Text, true});
}

// The files below `folder`, in name order, that `accept` takes.
QStringList FilesBelow(const QString& folder, const std::function<bool(const QString&)>& accept) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (accept(path))
            files << path;
    }
    // QDirIterator promises no order. Whole paths are sorted, so a/2.wav comes before b/1.wav.
    files.sort();
    return files;
}

// The filter rule of the layout windows: "All" takes every file, another name the
// extensions equal to it or to its first three letters.
bool FilterTakes(const QString& filter, const QString& path) {
    if (filter.isEmpty() || filter == QStringLiteral("All"))
        return true;
    const QString extension = QFileInfo(path).suffix();
    // With the filter "AIFF", x.aiff matches the whole name and x.aif its first three letters, in
    // either case, while x.aifc matches neither.
    return extension.compare(filter, Qt::CaseInsensitive) == 0 ||
           extension.compare(filter.left(3), Qt::CaseInsensitive) == 0;
}

FS_Node* NewNode(const QString& path, const QString& title) {
    return initNode(path.toUtf8().constData(), title.toUtf8().constData(), nullptr, false);
}

// Takes ownership of `list` and frees the one held. Null keeps the held list, and so does the held
// list itself, which would otherwise be freed and then kept.
void ReplaceList(FS_List*& held, FS_List* list) {
    if (list == nullptr || list == held)
        return;
    termList(held);
    held = list;
}

// A path is given for exactly one selected row; no selection, several rows or a node without a
// path give an empty string.
QString SelectedPath(TableView* view, FS_List* list) {
    if (view == nullptr || view->numberOfSelectedRows() != 1)
        return {};
    const char* path =
        GetFullPathNameNode(NodeAtIndex(list, static_cast<uint32_t>(view->selectedRow())));
    return path != nullptr ? QString::fromUtf8(path) : QString();
}

void SetBusy(ModelRecord& record, bool busy) {
    record.busy = busy;
    // Each call counts, even one that repeats the state, so going busy and idle again leaves
    // `busy` false and the count two higher.
    ++record.busyChanges;
}

}  // namespace

// ---- audio ----

ReferenceAudioListModel::ReferenceAudioListModel() : list_(initList()) {}

ReferenceAudioListModel::~ReferenceAudioListModel() {
    fill_.reset();  // an adding under way reaches this list no more
    NotificationCenter::defaultCenter().removeObserver(this);
    // The view must stop asking for rows before the list is freed. A view given another source
    // since then keeps that one.
    if (view_ != nullptr && view_->dataSource() == this)
        view_->setDataSource(nullptr);
    termList(list_);
}

void ReferenceAudioListModel::install(TableView& view) {
    view_ = &view;
    AddTitleColumn(view);
    view.setDataSource(this);
    // The callback holds a bare `this`, which is why the destructor has to remove the observer.
    NotificationCenter::defaultCenter().addObserver(
        this, gui::PYQ_CDDBInfoRetrievedNotification, view_,
        [this](const platform::kit::Notification&) { CDDBInfoReady(); });
}

// Stores the answer's artist and title for the disc, then names the tracks waiting in cddbNodes_.
// With no controller or an empty answer nothing changes and the tracks go on waiting.
void ReferenceAudioListModel::CDDBInfoReady() {
    if (gui::cddbCtlr == nullptr)
        return;
    const QVariantMap disc = gui::cddbCtlr->getCDDBDiscDict();
    if (disc.isEmpty())
        return;
    gui::StoreCDTextField(discText_.performer, disc.value(gui::CD_ARTIST_TAG).toString());
    gui::StoreCDTextField(discText_.title, disc.value(gui::CD_TITLE_TAG).toString());
    discTitle = gui::CDTextFieldString(discText_.performer) + QStringLiteral(" - ") +
                gui::CDTextFieldString(discText_.title);
    const QStringList titles = disc.value(gui::CD_TRACK_TITLE_LIST_TAG).toStringList();
    for (FS_Node* node : cddbNodes_) {
        auto* info = static_cast<AudioTrackInfo*>(UsrData(node));
        // The track number is read from the first two characters of the file name: "07 Song.aiff"
        // gives 7 and takes titles[6]. A name that starts with no number gives 0 and is skipped,
        // as is a number beyond the titles received.
        const int n = QFileInfo(QString::fromUtf8(GetFullPathNameNode(node))).fileName().left(2).toInt();
        if (info == nullptr || n < 1 || n > titles.size())
            continue;
        gui::StoreCDTextField(info->cdTextTitle, titles[n - 1]);
        SetTitleNode(node, info->cdTextTitle, false);
        gui::StoreCDTextField(info->cdTextPerformer, disc.value(gui::CD_ARTIST_TAG).toString());
    }
    // The waiting nodes are dropped once handled, so a later answer for another disc does not
    // rename them.
    cddbNodes_.clear();
    NotificationCenter::defaultCenter().post(gui::PYQ_AudioDiscTitleChangedNotification,
                                             static_cast<QObject*>(view_));
    if (view_ != nullptr)
        view_->reloadData();
}

// The node returned belongs to the list: it is gone once the list is replaced or the model ends.
FS_Node* ReferenceAudioListModel::appendTrack(const QString& path, const QString& title) {
    FS_Node* node = NewNode(path, title);
    AppendItem(list_, node);
    setupNodeInfo(node);
    if (view_ != nullptr)
        view_->reloadData();
    return node;
}

int ReferenceAudioListModel::numberOfRowsInTableView(TableView& /*view*/) {
    return static_cast<int>(SizeOfList(list_));
}

QVariant ReferenceAudioListModel::tableViewObjectValueForTableColumnRow(TableView& /*view*/,
                                                                        const QString& /*column*/,
                                                                        int row) {
    return QString::fromUtf8(GetTitleNode(NodeAtIndex(list_, static_cast<uint32_t>(row))));
}

void ReferenceAudioListModel::setListData(FS_List* list) {
    if (list == nullptr)
        return;
    ReplaceList(list_, list);
    for (uint32_t i = 0; i < SizeOfList(list_); ++i)
        setupNodeInfo(NodeAtIndex(list_, static_cast<uint32_t>(i)));
    if (view_ != nullptr)
        view_->reloadData();
}

void ReferenceAudioListModel::setupNodeInfo(FS_Node* node) {
    // Zeroed memory leaves every field not set below at zero, the CD text included.
    auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
    if (info == nullptr)
        return;
    // CD audio: 176,400 bytes a second.
    info->timeScale = 44100;
    // Whole seconds, with the rest dropped: 1,000,000 bytes give 5, not 5.67.
    info->seconds = static_cast<uint32_t>(dataActualSizeNode(node) / 176400);
    info->gain = 1.0F;
    // A length of -1 stands for a pause not yet set and becomes 2; a pause of 0 is a setting and
    // stays.
    if (GetPauseLength(node) == -1)
        SetPauseLength(node, 2);
    SetUserData(node, info);
}

// An empty name leaves the filter in force as it was.
void ReferenceAudioListModel::setNewFilter(const QString& filter) {
    if (!filter.isEmpty())
        record.filter = filter;
}

void ReferenceAudioListModel::setLayoutIsBusy(bool busy) {
    SetBusy(record, busy);
}

QString ReferenceAudioListModel::currentPath() {
    return SelectedPath(view_, list_);
}

QIcon ReferenceAudioListModel::iconImageOfSizePath(QSize /*size*/, const QString& /*path*/) {
    return QIcon::fromTheme(QStringLiteral("audio-x-generic"));
}

bool ReferenceAudioListModel::isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// The argument is in seconds, and minutes are not carried into hours: 125 gives "2:05" and 3600
// gives "60:00".
QString ReferenceAudioListModel::frameToTime(uint64_t seconds) {
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void ReferenceAudioListModel::recursiveAddNodeChildrenRow(const QString& folder, int row) {
    const QStringList files = FilesBelow(
        folder, [this](const QString& path) { return FilterTakes(record.filter, path); });
    for (const QString& path : files) {
        // An audio CD holds at most 99 tracks. The files left over are passed by silently, and
        // those added before them stay.
        if (SizeOfList(list_) >= 99)
            break;
        FS_Node* node = NewNode(path, QFileInfo(path).completeBaseName());
        // A row inside the list moves on with each file, which keeps name order: three files
        // dropped at row 2 land at 2, 3 and 4. A negative row, or one at or past the end, appends.
        if (row < 0 || row >= static_cast<int>(SizeOfList(list_)))
            AppendItem(list_, node);
        else
            InsertItemAt(list_, static_cast<uint32_t>(row++), node);
        setupNodeInfo(node);
    }
    // Sent once for the whole folder, even when no file was taken.
    PostAdded();
}

void ReferenceAudioListModel::addPathsAfterReading(const QStringList& paths,
                                                   std::function<bool(const QString& path)> addPath,
                                                   std::function<void()> finish) {
    using gui::layoutfill::LayoutFiller;
    QWidget* window = view_ != nullptr ? view_->window() : nullptr;
    // One filling at a time for the model and for its window. A request made meanwhile is dropped,
    // and its `finish` is not called.
    if (isAdding() || LayoutFiller::isFilling(window))
        return;
    // The reading step fills this map and the offer made afterwards hands it on; shared ownership
    // keeps it alive for whichever of them ends last.
    auto measures = std::make_shared<gui::AudioMeasureOffer::Measures>();
    LayoutFiller::ReadAhead ahead{
        [paths, measures](const std::atomic<bool>& stop, std::atomic<uint64_t>& items) {
            for (const QString& path : paths) {
                // Stopping is noticed between files, so a file being measured is finished first.
                if (stop)
                    break;
                // A path listed twice is measured once. Folders and files that need converting are
                // not measured, yet they count below, so an unstopped run ends with `items` raised
                // by the number of paths.
                if (!measures->contains(path) && !QFileInfo(path).isDir() &&
                    !VYRUtils::audioNeedsConvert(path))
                    (*measures)[path] = gui::MeasureWithDecoder(path);
                ++items;
            }
        },
        [measures]() -> std::shared_ptr<void> {
            return std::make_shared<gui::AudioMeasureOffer>(measures);
        }};
    fill_ = LayoutFiller::AddEach(paths, std::move(ahead), std::move(addPath), std::move(finish),
                                  gui::layoutfill::FillSheet::of(window));
}

void ReferenceAudioListModel::PostAdded() {
    // The view is reloaded first, so that an observer looking at it finds the new rows.
    if (view_ != nullptr)
        view_->reloadData();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(gui::PYQ_TracksAddedNotification, static_cast<QObject*>(view_));
    center.post(gui::PYQ_LayoutChangedNotification, static_cast<QObject*>(view_));
}

void ReferenceAudioListModel::convertAACToAIFFTitleArtistPosition(const QString& path,
                                                                  const QString& /*title*/,
                                                                  const QString& /*artist*/,
                                                                  int /*position*/) {
    // The path is noted and no track is added, so the list stays as long as it was.
    conversions << path;
}

void ReferenceAudioListModel::startSwapCDTrackToHDThreadFromDriveRef(
    const std::vector<gui::CDTrackCopyJob>& jobs, deviceRef drive) {
    // Jobs pile up over the calls while copyStarts counts the calls: two calls of three jobs leave
    // six jobs and a count two higher.
    copyJobs.insert(copyJobs.end(), jobs.begin(), jobs.end());
    ++copyStarts;
    cdRomRef = drive;
}

void ReferenceAudioListModel::setCDRomRef(deviceRef drive) {
    // A ref of 0 names no drive and keeps the one set before.
    if (drive != 0)
        cdRomRef = drive;
}

// ---- video ----

ReferenceVideoListModel::ReferenceVideoListModel() : list_(initList()) {}

ReferenceVideoListModel::~ReferenceVideoListModel() {
    if (view_ != nullptr && view_->dataSource() == this)
        view_->setDataSource(nullptr);
    termList(list_);
}

void ReferenceVideoListModel::install(TableView& view) {
    view_ = &view;
    AddTitleColumn(view);
    view.setDataSource(this);
}

int ReferenceVideoListModel::numberOfRowsInTableView(TableView& /*view*/) {
    return static_cast<int>(SizeOfList(list_));
}

QVariant ReferenceVideoListModel::tableViewObjectValueForTableColumnRow(TableView& /*view*/,
                                                                        const QString& /*column*/,
                                                                        int row) {
    return QString::fromUtf8(GetTitleNode(NodeAtIndex(list_, static_cast<uint32_t>(row))));
}

// Takes ownership like the audio model, but leaves reloading the view to the caller.
void ReferenceVideoListModel::setListData(FS_List* list) {
    if (list == nullptr)
        return;
    ReplaceList(list_, list);
    for (uint32_t i = 0; i < SizeOfList(list_); ++i)
        setupNodeInfo(NodeAtIndex(list_, static_cast<uint32_t>(i)));
}

void ReferenceVideoListModel::setupNodeInfo(FS_Node* node) {
    // No icon; the quick parse of the stream, zeroed when it cannot be opened.
    auto* info = static_cast<VideoTrackInfo*>(std::calloc(1, sizeof(VideoTrackInfo)));
    if (info == nullptr)
        return;
    if (MURef scan = MU_Init(GetFullPathNameNode(node))) {
        MU_QuickParse(scan, &info->mpegInfo);
        MU_Term(scan);
    }
    // The record goes to the node together with the function that releases it, so it is not freed
    // here.
    SetUserData(node, info, VideoTrackInfo_Release);
}

void ReferenceVideoListModel::setNewFilter(const QString& filter) {
    if (!filter.isEmpty())
        record.filter = filter;
}

void ReferenceVideoListModel::setLayoutIsBusy(bool busy) {
    SetBusy(record, busy);
}

bool ReferenceVideoListModel::isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

QString ReferenceVideoListModel::currentPath() {
    return SelectedPath(view_, list_);
}

QString ReferenceVideoListModel::secondsToTimeString(double seconds) {
    // The fraction is cut, not rounded: 59.9 gives "0:59". The length must not be negative, since
    // the cast goes to an unsigned type.
    const auto whole = static_cast<uint64_t>(seconds);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

// The row is not used: films go to the end in name order, and no limit is set on their number.
void ReferenceVideoListModel::recursiveAddNodeChildrenRow(const QString& folder, int /*row*/) {
    const QStringList files = FilesBelow(
        folder, [this](const QString& path) { return FilterTakes(record.filter, path); });
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const QString& path : files) {
        FS_Node* node = NewNode(path, QFileInfo(path).completeBaseName());
        AppendItem(list_, node);
        setupNodeInfo(node);
        // Sent for each film right after it joins the list, so an observer finds the list holding
        // the films up to this one. The view itself is reloaded once, after the last.
        center.post(gui::PYQ_VCDMovieAddedNotification, static_cast<QObject*>(view_));
        center.post(gui::PYQ_LayoutChangedNotification, static_cast<QObject*>(view_));
    }
    if (view_ != nullptr)
        view_->reloadData();
}

// ---- data ----

ReferenceDataTreeModel::ReferenceDataTreeModel(const char* volumeName)
    : tree_(initTree(initNode(nullptr, volumeName, nullptr, false))) {}

ReferenceDataTreeModel::~ReferenceDataTreeModel() {
    if (view_ != nullptr && view_->dataSource() == this)
        view_->setDataSource(nullptr);
    termTree(tree_);
}

void ReferenceDataTreeModel::install(OutlineView& view) {
    view_ = &view;
    AddTitleColumn(view);
    view.setDataSource(this);
}

// The tree's root, titled by the volume name, is the outline's one top-level row.
FS_Node* ReferenceDataTreeModel::NodeOf(OutlineItem item) const {
    // An outline item is the node's address, so it is good only as long as the node lives.
    return reinterpret_cast<FS_Node*>(item);
}

int ReferenceDataTreeModel::outlineViewNumberOfChildrenOfItem(OutlineView& /*view*/,
                                                              OutlineItem item) {
    if (item == platform::kit::kRootItem)
        return 1;
    return static_cast<int>(NumNodeChildren(tree_, NodeOf(item)));
}

OutlineItem ReferenceDataTreeModel::outlineViewChildOfItem(OutlineView& /*view*/, int index,
                                                           OutlineItem item) {
    // There is one top-level row, so the index is not looked at.
    if (item == platform::kit::kRootItem)
        return reinterpret_cast<OutlineItem>(GetRootTreeNode(tree_));
    return reinterpret_cast<OutlineItem>(
        TreeNodeAtIndex(tree_, NodeOf(item), static_cast<uint32_t>(index)));
}

void ReferenceDataTreeModel::outlineViewSetObjectValueForTableColumnByItem(OutlineView& view,
                                                                           const QVariant& value,
                                                                           const QString& /*column*/,
                                                                           OutlineItem item) {
    // The tree refuses a title another item of the folder has.
    if (SetTitleNode(NodeOf(item), value.toString().toUtf8().constData(), true) == 0)
        NotificationCenter::defaultCenter().post(gui::PYQ_LayoutChangedNotification,
                                                 static_cast<QObject*>(&view));
}

bool ReferenceDataTreeModel::outlineViewIsItemExpandable(OutlineView& /*view*/, OutlineItem item) {
    return IsFolderNode(NodeOf(item)) != 0;
}

QVariant ReferenceDataTreeModel::outlineViewObjectValueForTableColumnByItem(
    OutlineView& /*view*/, const QString& /*column*/, OutlineItem item) {
    return QString::fromUtf8(GetTitleNode(NodeOf(item)));
}

// Takes ownership of `tree` and frees the old one. The tree already held is left alone, as freeing
// it would leave tree_ dangling. The reload has to follow the exchange, because the items the view
// knows are addresses of nodes just freed.
void ReferenceDataTreeModel::setTreeData(FS_Tree* tree) {
    if (tree == nullptr || tree == tree_)
        return;
    termTree(tree_);
    tree_ = tree;
    if (view_ != nullptr)
        view_->reloadData();
}

// Data nodes carry no record of their own, unlike audio and video tracks.
void ReferenceDataTreeModel::setupNodeInfo(FS_Node* /*node*/) {}

QIcon ReferenceDataTreeModel::iconImageOfSizePathNode(QSize /*size*/, const QString& path,
                                                      FS_Node* /*node*/) {
    return QIcon::fromTheme(isFolder(path) ? QStringLiteral("folder")
                                           : QStringLiteral("text-x-generic"));
}

bool ReferenceDataTreeModel::isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

bool ReferenceDataTreeModel::isSymLink(const QString& path) {
    return QFileInfo(path).isSymLink();
}

void ReferenceDataTreeModel::setNewFilter(const QString& filter) {
    if (!filter.isEmpty())
        record.filter = filter;
}

void ReferenceDataTreeModel::setLayoutIsBusy(bool busy) {
    SetBusy(record, busy);
}

// Adds the folder's entries below `parent` in name order and goes down into each subfolder. Hidden
// entries are not listed, since QDir is not asked for them.
void ReferenceDataTreeModel::CCIterateFolderParentNode(const FSRef& folder, FS_Node* parent) {
    const QDir dir(QString::fromStdString(folder.path));
    for (const QFileInfo& entry :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // The filter applies to files alone, so a folder with no matching file still appears,
        // empty.
        if (!entry.isDir() && !filterTest(entry.filePath()))
            continue;
        FS_Node* node = NewNode(entry.filePath(), entry.fileName());
        // A node the tree refuses has no owner and is freed here. If it is a folder, its contents
        // are skipped with it, having no parent to hang from.
        if (AddTreeNode(tree_, node, parent) != 0) {
            termNode(node);
            continue;
        }
        setupNodeInfo(node);
        if (entry.isDir())
            CCIterateFolderParentNode(FSRef{entry.filePath().toStdString()}, node);
    }
}

bool ReferenceDataTreeModel::myPathMakeFSRefRetFSRef(const QString& path, FSRef* ref) {
    // QFileInfo follows links, so a link whose target is gone counts as missing and `ref` stays
    // untouched.
    if (ref == nullptr || !QFileInfo(path).exists())
        return false;
    ref->path = path.toStdString();
    ref->designatesLink = QFileInfo(path).isSymLink();
    return true;
}

namespace {

// The data outline's own filter: the extension equal to the filter's name.
bool SuffixTaken(const QString& filter, const QString& path) {
    // There is no match on the first three letters as in FilterTakes: "MPEG" takes clip.mpeg and
    // not clip.mpe.
    return filter.isEmpty() || filter == QStringLiteral("All") ||
           QFileInfo(path).suffix().compare(filter, Qt::CaseInsensitive) == 0;
}

}  // namespace

bool ReferenceDataTreeModel::filterTest(const QString& path) {
    return SuffixTaken(record.filter, path);
}

gui::layoutfill::LayoutFiller::Refusal ReferenceDataTreeModel::chosenItemRefusal() const {
    // The filter is copied into the function returned, so a filter set later does not change a
    // check already handed out.
    return [filter = record.filter](const QString& path) -> std::optional<gui::LeftOutReason> {
        if (platform::kit::isFolderAtPath(path))
            return std::nullopt;
        // The kind of file is tested before the filter, so a file that fails both is reported for
        // its kind.
        if (const std::optional<gui::LeftOutReason> kind = gui::fileKindProblem(path))
            return kind;
        return SuffixTaken(filter, path) ? std::nullopt
                                         : std::optional(gui::LeftOutReason::kFilter);
    };
}

// ---- MP3 ----

ReferenceMp3LayoutModel::ReferenceMp3LayoutModel() : playList_(initList()) {}

ReferenceMp3LayoutModel::~ReferenceMp3LayoutModel() {
    // The view's source is this model, not data_, so data_'s own destructor would not detach it.
    if (data_.view() != nullptr && data_.view()->dataSource() == this)
        data_.view()->setDataSource(nullptr);
    // The play list shares its nodes with the tree.
    ClearList(playList_, false);
    termList(playList_);
}

void ReferenceMp3LayoutModel::install(OutlineView& view) {
    data_.install(view);
    // data_.install has just made data_ the source; setting this model afterwards puts it in
    // front. In the other order the view would go past it.
    view.setDataSource(this);
}

int ReferenceMp3LayoutModel::outlineViewNumberOfChildrenOfItem(OutlineView& view,
                                                               OutlineItem item) {
    return data_.outlineViewNumberOfChildrenOfItem(view, item);
}

OutlineItem ReferenceMp3LayoutModel::outlineViewChildOfItem(OutlineView& view, int index,
                                                            OutlineItem item) {
    return data_.outlineViewChildOfItem(view, index, item);
}

bool ReferenceMp3LayoutModel::outlineViewIsItemExpandable(OutlineView& view, OutlineItem item) {
    return data_.outlineViewIsItemExpandable(view, item);
}

QVariant ReferenceMp3LayoutModel::outlineViewObjectValueForTableColumnByItem(OutlineView& view,
                                                                             const QString& column,
                                                                             OutlineItem item) {
    return data_.outlineViewObjectValueForTableColumnByItem(view, column, item);
}

void ReferenceMp3LayoutModel::setNewFilter(const QString& filter) {
    if (!filter.isEmpty())
        record.filter = filter;
}

void ReferenceMp3LayoutModel::setLayoutIsBusy(bool busy) {
    SetBusy(record, busy);
}

// The old list is emptied without freeing its nodes, which the tree owns, and then freed itself.
// The nodes of the new list must have an owner elsewhere too, as this model does not free them.
void ReferenceMp3LayoutModel::setListData(FS_List* list) {
    if (list == nullptr || list == playList_)
        return;
    ClearList(playList_, false);
    termList(playList_);
    playList_ = list;
}

void ReferenceMp3LayoutModel::convertAACToAIFFParentNode(const QString& path, FS_Node* /*parent*/) {
    conversions << path;
}

// Exchanges each node's path with the one kept for it, so a second call undoes the first: a node
// at a.m4a with b.mp3 in the map goes to b.mp3, then back to a.m4a. With an empty map nothing
// happens and `swaps` does not rise.
void ReferenceMp3LayoutModel::swapDictWithTree() {
    if (encodeMap_.empty())
        return;
    for (auto& [node, path] : encodeMap_) {
        // Copied before the node's path is overwritten, because it goes into the map for the way
        // back.
        const QString source = QString::fromUtf8(GetFullPathNameNode(node));
        SetFullPathNameNode(node, path.toUtf8().constData());
        path = source;
    }
    ++swaps;
}

}  // namespace projectwindowtest
