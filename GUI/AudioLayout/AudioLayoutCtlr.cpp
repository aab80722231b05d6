/*
 * Serves the tracks of one audio layout to its table. install makes the object data source and
 * delegate of a view; the table then asks for the row count, cell values and cell looks, which are
 * read straight from listData_ by row. An edited pause or a new list goes into listData_ before
 * the table or the observers hear of it. CD copies, AAC conversions and CDDB titles are passed on
 * to workers_. A register of live objects lets a drop get from a view to the model behind it.
 */
#include "GUI/AudioLayout/AudioLayoutCtlr.h"

#include <QFileInfo>

#include <algorithm>

#include "GUI/AudioLayout/AudioTrackWorkers.h"
#include "GUI/AudioWorkers/AacConversionQueue.h"
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Drawing/PaintHelpers.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {
namespace {

using platform::kit::ColumnKind;
using platform::kit::TableView;

// Identifiers, not shown text: install creates the columns with them and the cell methods compare
// against them, while the headings come from GuiString.
const QString kTrackColumn = QStringLiteral("Track");
const QString kTitleColumn = QStringLiteral("Title");
const QString kPauseColumn = QStringLiteral("Pause");
const QString kLengthColumn = QStringLiteral("Length");

// The live lists, so that a drop finds another table's list without touching a gone window.
std::vector<AudioLayoutCtlr*>& LiveLists() {
    static std::vector<AudioLayoutCtlr*> lists;
    return lists;
}

QStringList PauseTitles() {
    QStringList titles;
    for (int seconds = 0; seconds <= kLongestPause; ++seconds)
        titles << QString::number(seconds);
    return titles;
}

}  // namespace

// Members are built in the order of their declaration: the list exists when the workers get this
// object, but the CDDB nodes, title and flags declared after workers_ do not, so the workers'
// constructor must not use those yet.
AudioLayoutCtlr::AudioLayoutCtlr()
    : listData_(initList()), workers_(std::make_unique<AudioTrackWorkers>(*this)) {
    LiveLists().push_back(this);
}

AudioLayoutCtlr::~AudioLayoutCtlr() {
    // A drop's fill uses the list: it ends first.
    fill_.reset();
    std::erase(LiveLists(), this);
    // The workers end before the list they work on.
    workers_.reset();
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    // The view may have been given another data source since. One that still points here is cut
    // loose, or it would ask a destroyed object for its rows.
    if (view_ != nullptr && view_->dataSource() == this) {
        view_->setDataSource(nullptr);
        view_->setDelegate(nullptr);
    }
    ClearList(listData_, true);
    termList(listData_);
}

void AudioLayoutCtlr::install(TableView& view) {
    view_ = &view;
    if (view.tableColumns().empty()) {
        view.addTableColumn({kTrackColumn, GuiString(GuiKey("Track Column"))}, 44);
        view.addTableColumn({kTitleColumn, GuiString(GuiKey("Title Column")), ColumnKind::Text, true},
                            260);
        view.addTableColumn(
            {kPauseColumn, GuiString(GuiKey("Pause Column")), ColumnKind::PopUp, true, PauseTitles()},
            64);
        view.addTableColumn({kLengthColumn, GuiString(GuiKey("Length Column"))}, 64);
    }
    view.registerForDraggedTypes({platform::kit::kFilenamesPboardType,
                                  PYQ_AudioLayoutTableViewPboardType, kFilesPromisePboardType});
    view.setDelegate(this);
    view.setDataSource(this);
    workers_->install(view);
}

AudioLayoutCtlr* AudioLayoutCtlr::forView(const QObject* view) {
    // A list not yet installed has a null view_, so a null argument must be turned away or it
    // would match that list. Below, only addresses are compared; nothing is read through `view`.
    if (view == nullptr)
        return nullptr;
    for (AudioLayoutCtlr* list : LiveLists()) {
        if (static_cast<const QObject*>(list->view_) == view)
            return list;
    }
    return nullptr;
}

void AudioLayoutCtlr::setWorkers(std::unique_ptr<AudioTrackWorkers> workers) {
    // The other methods use workers_ without a test, so null must not get in.
    if (workers == nullptr)
        return;
    workers_ = std::move(workers);
    if (view_ != nullptr)
        workers_->install(*view_);
}

// ---- the list ----

void AudioLayoutCtlr::setListData(FS_List* list) {
    // Given the list already held, going on would free it and then keep the freed pointer. Another
    // list becomes this object's own, and the old one goes with its nodes.
    if (list == nullptr || list == listData_)
        return;
    ClearList(listData_, true);
    termList(listData_);
    listData_ = list;
    // A list longer than a CD holds keeps its first 99 tracks, and the user is told.
    bool limited = false;
    // With kAudioTrackRowLimit at 98 the loop runs while there are more than 99 tracks: a list of
    // 120 loses its last track 21 times. Taking from the end leaves the places of the others
    // alone.
    while (TrackCount(listData_) > kAudioTrackRowLimit + 1) {
        DeleteItemAt(listData_, TrackCount(listData_) - 1);
        limited = true;
    }
    for (uint32_t i = 0; i < SizeOfList(listData_); ++i)
        setupNodeInfo(NodeAtIndex(listData_, i));
    reloadTable();
    if (limited)
        post(PYQ_AudioTooManyTracksNotification);
}

void AudioLayoutCtlr::setupNodeInfo(FS_Node* node) {
    if (node == nullptr)
        return;
    const QString path = platform::kit::pathText(GetFullPathNameNode(node));
    AttachNewTrackRecord(node, iconImageOfSizePath(QSize(16, 16), path));
}

void AudioLayoutCtlr::setNewFilter(const QString& filter) {
    // A null string leaves the filter as it is; an empty one that is not null replaces it.
    if (!filter.isNull())
        filterExtension_ = filter;
}

QString AudioLayoutCtlr::currentPath() {
    if (view_ == nullptr || view_->numberOfSelectedRows() != 1)
        return {};
    const int row = view_->selectedRow();
    if (row < 0 || static_cast<uint32_t>(row) >= TrackCount(listData_))
        return {};
    const char* path = GetFullPathNameNode(NodeAtIndex(listData_, static_cast<uint32_t>(row)));
    return path != nullptr ? platform::kit::pathText(path) : QString();
}

QString AudioLayoutCtlr::currentAACConvertFile() {
    return workers_->currentAACConvertFile();
}

void AudioLayoutCtlr::cancelAACConversion() {
    workers_->conversionQueue().cancel();
}

QIcon AudioLayoutCtlr::iconImageOfSizePath(QSize size, const QString& path) {
    // Tried in turn: the icon of the file itself, that of its extension, the program's default
    // image. When none of them exists the caller gets a null icon.
    QIcon icon = platform::kit::Workspace::iconForFile(path);
    if (icon.isNull())
        icon = platform::kit::Workspace::iconForFileType(QFileInfo(path).suffix());
    if (icon.isNull())
        icon = platform::kit::Bundle::main().image(QStringLiteral("FSIconImage-Default"));
    if (icon.isNull())
        return {};
    return platform::kit::sharedIconOfSize(icon, size);
}

bool AudioLayoutCtlr::isFolder(const QString& path) {
    return platform::kit::isFolderAtPath(path);
}

void AudioLayoutCtlr::convertAACToAIFFTitleArtistPosition(const QString& path,
                                                          const QString& title,
                                                          const QString& artist, int position) {
    workers_->convertAACToAIFFTitleArtistPosition(path, title, artist, position);
}

void AudioLayoutCtlr::startSwapCDTrackToHDThreadFromDriveRef(
    const std::vector<CDTrackCopyJob>& jobs, deviceRef drive) {
    workers_->startSwapCDTrackToHDThreadFromDriveRef(jobs, drive);
}

void AudioLayoutCtlr::setCDRomRef(deviceRef drive) {
    if (drive != 0)
        cdRomRef_ = drive;
}

void AudioLayoutCtlr::startUpdateCDDBTimer() {
    workers_->startUpdateCDDBTimer();
}

void AudioLayoutCtlr::setWindowIsClosing(bool closing) {
    workers_->setWindowIsClosing(closing);
}

void AudioLayoutCtlr::insertTrack(FS_Node* node, int row) {
    const uint32_t count = TrackCount(listData_);
    // With 5 tracks, rows 0 to 4 insert at that place, while -1, 5 and anything beyond append.
    if (row < 0 || static_cast<uint32_t>(row) >= count)
        AppendItem(listData_, node);
    else
        InsertItemAt(listData_, static_cast<uint32_t>(row), node);
}

void AudioLayoutCtlr::post(const QString& name, const QVariantMap& userInfo) {
    platform::kit::NotificationCenter::defaultCenter().post(name, static_cast<QObject*>(view_),
                                                            userInfo);
}

void AudioLayoutCtlr::reloadTable() {
    if (view_ != nullptr)
        view_->reloadData();
}

// ---- cells ----

int AudioLayoutCtlr::numberOfRowsInTableView(TableView& /*view*/) {
    return static_cast<int>(TrackCount(listData_));
}

QVariant AudioLayoutCtlr::tableViewObjectValueForTableColumnRow(TableView& /*view*/,
                                                                const QString& column, int row) {
    if (row < 0 || static_cast<uint32_t>(row) >= TrackCount(listData_))
        return {};
    FS_Node* node = NodeAtIndex(listData_, static_cast<uint32_t>(row));
    if (column == kTrackColumn)
        return QString::number(row + 1);
    if (column == kTitleColumn) {
        // Titles keep a name's colons as slashes: shown as the name, without its extension.
        const QString title = QString::fromUtf8(GetTitleNode(node)).replace(u'/', u':');
        // The last dot counts: "a.b.aif" is shown as "a.b". A dot in first place starts no
        // extension, so ".aif" stays whole.
        const qsizetype dot = title.lastIndexOf(u'.');
        return dot > 0 ? title.left(dot) : title;
    }
    // Reading the cell of row 0 also writes to the node: a track moved to the top loses its own
    // pause once the table asks for this cell, and keeps the default if it is moved down again.
    if (column == kPauseColumn) {
        // The first track always starts after 2 seconds.
        if (row == 0)
            SetPauseLength(node, kDefaultPause);
        return static_cast<int>(GetPauseLength(node));
    }
    if (column == kLengthColumn) {
        const AudioTrackInfo* info = TrackRecord(node);
        return info != nullptr ? QVariant(FrameToTime(info->seconds)) : QVariant();
    }
    return {};
}

void AudioLayoutCtlr::tableViewSetObjectValueForTableColumnRow(TableView& /*view*/,
                                                               const QVariant& value,
                                                               const QString& column, int row) {
    if (column != kPauseColumn || row < 0 || static_cast<uint32_t>(row) >= TrackCount(listData_))
        return;
    FS_Node* node = NodeAtIndex(listData_, static_cast<uint32_t>(row));
    // A value that is no number reads as 0, which is a valid pause. A pause equal to the present
    // one ends here, so observers hear only of real changes.
    const int pause = value.toInt();
    if (pause < 0 || pause > kLongestPause || pause == GetPauseLength(node))
        return;
    SetPauseLength(node, static_cast<int16_t>(pause));
    post(PYQ_TracksAddedNotification);
    post(PYQ_LayoutChangedNotification);
}

void AudioLayoutCtlr::tableViewWillDisplayCellForTableColumnRow(TableView& /*view*/,
                                                                platform::kit::Cell& cell,
                                                                const QString& column, int row) {
    if (row < 0 || static_cast<uint32_t>(row) >= TrackCount(listData_))
        return;
    if (column == kPauseColumn) {
        cell.enabled = row != 0;
    } else if (column == kTitleColumn) {
        // The record keeps its icon as an untyped pointer, which must point to a QIcon.
        const AudioTrackInfo* info = TrackRecord(NodeAtIndex(listData_, static_cast<uint32_t>(row)));
        if (info != nullptr && info->icon != nullptr)
            cell.image = *static_cast<const QIcon*>(info->icon);
    }
}

}  // namespace gui
