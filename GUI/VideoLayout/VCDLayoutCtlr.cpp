/*
 * Keeps the list of movie nodes behind the video table and answers the table from it. setListData
 * and AddMovie bring nodes in, setupNodeInfo gives each its record, and the table methods read
 * titles from the nodes and lengths, icons and colours from the records. Folders pass through
 * AddFolder and TakeFile, single files through takesChosenFile, which only judges and leaves the
 * adding to its caller. Refused paths gather in leftOut_ until reportLeftOut sends them in one
 * notification.
 */
#include "GUI/VideoLayout/VCDLayoutCtlr.h"

#include <QFile>
#include <QFileInfo>

#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "GUI/VideoLayout/VideoTrackRecords.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Bundle.h"
#include "Platform/Kit/Widgets/Drawing/PaintHelpers.h"
#include "Platform/Kit/Widgets/Workspace/Workspace.h"

namespace gui {
namespace {

using platform::kit::TableView;
using platform::kit::Workspace;

// These identifiers are what the value and display methods compare against; the headings the user
// reads come from the string table.
const QString kTrackColumn = QStringLiteral("Track");
const QString kTitleColumn = QStringLiteral("Title");
const QString kLengthColumn = QStringLiteral("Length");

// A title without its last extension, as the Title column shows it.
QString WithoutExtension(const QString& title) {
    // A dot in first place does not count: "clip.mpg" gives "clip", but ".clip" stays whole.
    const qsizetype dot = title.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? title.left(dot) : title;
}

}  // namespace

VCDLayoutCtlr::VCDLayoutCtlr() : listData_(initList()) {}

VCDLayoutCtlr::~VCDLayoutCtlr() {
    // A drop under way adds nothing more to the list.
    fill_.reset();
    // The view is released only if it still points here; another data source set since then is
    // left in place.
    if (view_ != nullptr && view_->dataSource() == this) {
        view_->setDataSource(nullptr);
        view_->setDelegate(nullptr);
    }
    // Comes last, because the fill and the view both work on this list.
    termList(listData_);
}

void VCDLayoutCtlr::install(TableView& view) {
    view_ = &view;
    // A view that already has columns keeps them.
    if (view.tableColumns().empty()) {
        view.addTableColumn({kTrackColumn, GuiString(GuiKey("Track Column"))}, 50);
        view.addTableColumn({kTitleColumn, GuiString(GuiKey("Title Column")),
                             platform::kit::ColumnKind::Text, true},
                            260);
        view.addTableColumn({kLengthColumn, GuiString(GuiKey("Length Column"))}, 70);
    }
    view.registerForDraggedTypes(
        {platform::kit::kFilenamesPboardType, kVCDMovieLayoutTableViewPboardType});
    view.setDelegate(this);
    view.setDataSource(this);
}

void VCDLayoutCtlr::Post(const QString& name) {
    platform::kit::NotificationCenter::defaultCenter().post(name, static_cast<QObject*>(view_));
}

void VCDLayoutCtlr::PostAdded() {
    Post(PYQ_VCDMovieAddedNotification);
    Post(PYQ_LayoutChangedNotification);
}

void VCDLayoutCtlr::PostLimit() {
    // The movies taken before the limit stay in the list, so the change is announced first and the
    // limit after it.
    PostAdded();
    Post(PYQ_AudioTooManyTracksNotification);
}

// ---- the list ----

void VCDLayoutCtlr::setListData(FS_List* list) {
    // Going on with the list already held would end it below and then use it.
    if (list == nullptr || list == listData_)
        return;
    // Deselects while the selected rows still exist in the old list.
    if (view_ != nullptr)
        view_->deselectAll();
    termList(listData_);
    listData_ = list;
    for (uint32_t i = 0; i < SizeOfList(listData_); ++i)
        setupNodeInfo(NodeAtIndex(listData_, static_cast<uint32_t>(i)));
    // Reloads only after the loop, so the table finds a record on each node when it asks again.
    if (view_ != nullptr)
        view_->reloadData();
}

void VCDLayoutCtlr::setupNodeInfo(FS_Node* node) {
    const char* path = GetFullPathNameNode(node);
    attachVideoTrackRecord(
        node, iconImageOfSizePath(QSize(16, 16),
                                  path != nullptr ? platform::kit::pathText(path) : QString()));
}

void VCDLayoutCtlr::setNewFilter(const QString& filter) {
    // An empty filter leaves the one set before in force.
    if (!filter.isEmpty())
        filterExtension_ = filter;
}

bool VCDLayoutCtlr::isFolder(const QString& path) {
    return platform::kit::isFolderAtPath(path);
}

QString VCDLayoutCtlr::currentPath() {
    // None or several selected rows give an empty path, as there is no single movie to name.
    if (view_ == nullptr || view_->numberOfSelectedRows() != 1)
        return {};
    const char* path =
        GetFullPathNameNode(NodeAtIndex(listData_, static_cast<uint32_t>(view_->selectedRow())));
    return path != nullptr ? platform::kit::pathText(path) : QString();
}

QString VCDLayoutCtlr::secondsToTimeString(double seconds) {
    return videoTimeString(seconds);
}

QIcon VCDLayoutCtlr::iconImageOfSizePath(QSize size, const QString& path) {
    // An empty path skips the file lookup and goes on with an empty suffix.
    QIcon icon = path.isEmpty() ? QIcon() : Workspace::iconForFile(path);
    if (icon.isNull())
        icon = Workspace::iconForFileType(QFileInfo(path).suffix());
    if (icon.isNull())
        icon = platform::kit::Bundle::main().image(QStringLiteral("FSIconImage-Default"));
    if (icon.isNull())
        return {};
    return platform::kit::iconOfSize(icon, size);
}

bool VCDLayoutCtlr::passesVersionTest(const QString& path) const {
    const int wanted = mpegVersionForLayout(currentLayoutType_);
    // A wanted version of 0 fails before the file is looked at, so a 0 for the file can never
    // count as a match.
    return wanted != 0 && mpegVersionOfFile(path) == wanted;
}

// ---- the table ----

int VCDLayoutCtlr::numberOfRowsInTableView(TableView& /*view*/) {
    return static_cast<int>(SizeOfList(listData_));
}

QVariant VCDLayoutCtlr::tableViewObjectValueForTableColumnRow(TableView& /*view*/,
                                                              const QString& column, int row) {
    // A negative row would become a huge index in the cast, so it is caught first.
    FS_Node* node = row >= 0 ? NodeAtIndex(listData_, static_cast<uint32_t>(row)) : nullptr;
    if (node == nullptr)
        return {};
    if (column == kTrackColumn)
        return QString::number(row + 1);
    if (column == kTitleColumn)
        return WithoutExtension(QString::fromUtf8(GetTitleNode(node)));
    if (column == kLengthColumn) {
        // Without a record the length stays blank instead of showing a time of zero.
        const VideoTrackInfo* record = videoTrackRecord(node);
        return record != nullptr ? secondsToTimeString(record->mpegInfo.duration) : QVariant();
    }
    return {};
}

void VCDLayoutCtlr::tableViewWillDisplayCellForTableColumnRow(TableView& /*view*/,
                                                              platform::kit::Cell& cell,
                                                              const QString& column, int row) {
    if (column != kTitleColumn || row < 0)
        return;
    const VideoTrackInfo* record =
        videoTrackRecord(NodeAtIndex(listData_, static_cast<uint32_t>(row)));
    if (record == nullptr)
        return;
    if (record->icon != nullptr)
        cell.image = *static_cast<const QIcon*>(record->icon);
    // Set in both cases, so the colour does not depend on what the cell held before.
    cell.textColor = record->mpegInfo.badPacks != 0 ? QColor(Qt::red) : QColor(Qt::black);
}

// ---- the folder walk ----

// The Add panel's folders go at the end, whatever row it names.
void VCDLayoutCtlr::recursiveAddNodeChildrenRow(const QString& folder, int /*row*/) {
    // AddMovie appends at -1 and advances only rows from 0 up, so this stays -1 for the whole
    // folder.
    int end = -1;
    if (!AddFolder(folder, end))
        PostLimit();
}

bool VCDLayoutCtlr::AddFolder(const QString& folder, int& row) {
    // Walked on the adding's worker; walked here when no walk is offered.
    const VideoFolderWalk* offered = VideoWalkOffer::Find(folder);
    // An offered walk is only borrowed, and the local one then stays empty so that the folder is
    // not read twice. The local one has to outlive the reference below, which may name it.
    const VideoFolderWalk walked =
        offered != nullptr ? VideoFolderWalk{} : walkVideoFolder(folder, filterExtension_);
    const VideoFolderWalk& walk = offered != nullptr ? *offered : walked;
    leftOut_.insert(leftOut_.end(), walk.leftOut.begin(), walk.leftOut.end());
    // What was taken or named: the folders holding none of it are named.
    std::vector<QString> accounted;
    for (const LeftOutFile& named : walk.leftOut)
        accounted.push_back(named.path);
    for (const std::string& path : walk.files) {
        // With 97 movies held the test fails and the 98th goes in; with 98 it holds and the walk
        // ends. Leaving here also skips the search for empty folders, which would wrongly name
        // those whose files were not reached.
        if (SizeOfList(listData_) > kMostVideoTracks - 1)
            return false;
        const QString file = platform::kit::pathText(path.c_str());
        // Noted before the file is judged, so a folder whose only movie is refused is not also
        // named as holding nothing.
        accounted.push_back(file);
        TakeFile(file, row);
    }
    const LeftOutFiles empty =
        foldersHoldingNothing(folder, walk.folders, accounted, folderLeftOutReason);
    leftOut_.insert(leftOut_.end(), empty.begin(), empty.end());
    return true;
}

layoutfill::LayoutFiller::ReadAhead VCDLayoutCtlr::chosenFilesAhead(const QStringList& paths) {
    const uint32_t count = SizeOfList(listData_);
    // The last value is the number of free places: 8 with 90 movies held, 0 from 98 on. The
    // comparison keeps the unsigned subtraction from wrapping.
    return videoScansOf(paths, {filterExtension_, mpegVersionForLayout(currentLayoutType_),
                                count < kMostVideoTracks ? kMostVideoTracks - count : 0});
}

// ---- one file ----

std::optional<LeftOutReason> VCDLayoutCtlr::FileProblem(const QString& path) const {
    return movieProblem(path, currentLayoutType_);
}

bool VCDLayoutCtlr::takesChosenFile(const QString& path) {
    // Under a named filter a file of another kind is the filter's choice.
    if (filterExtension_ != GuiString(GuiKey("All")) &&
        !VYRUtils::filterVideoTestFilter(path, filterExtension_)) {
        leftOut_.push_back({path, LeftOutReason::kFilter});
        return false;
    }
    // Comes after the filter, so a file the filter rejects is not examined and is named with the
    // filter as its reason.
    const std::optional<LeftOutReason> problem = FileProblem(path);
    if (problem)
        leftOut_.push_back({path, *problem});
    return !problem;
}

void VCDLayoutCtlr::reportLeftOut() {
    if (!leftOut_.empty())
        platform::kit::NotificationCenter::defaultCenter().post(
            PYQ_VCDInvalidVideoFileDroppedNotification, static_cast<QObject*>(view_),
            leftOutUserInfo(leftOut_));
    // Emptied after each report, so the next one does not name the same paths again.
    leftOut_.clear();
}

void VCDLayoutCtlr::TakeFile(const QString& path, int& row) {
    // The filter is not asked here, as AddFolder hands it to the walk.
    if (const std::optional<LeftOutReason> problem = FileProblem(path)) {
        leftOut_.push_back({path, *problem});
        return;
    }
    AddMovie(path, QFileInfo(path).completeBaseName(), row);
}

void VCDLayoutCtlr::AddMovie(const QString& path, const QString& title, int& row) {
    FS_Node* node = initNode(platform::kit::nativePath(path).constData(),
                             platform::kit::nativePath(title).constData(), nullptr, false);
    // Without a node nothing is announced and the row stays where it was.
    if (node == nullptr)
        return;
    const uint32_t count = SizeOfList(listData_);
    // The row names the place before which the movie goes: with five movies, 2 puts it ahead of
    // the third, while 5 or -1 appends it.
    if (row < 0 || static_cast<uint32_t>(row) >= count)
        AppendItem(listData_, node);
    else
        InsertItemAt(listData_, static_cast<uint32_t>(row), node);
    // The next one goes in after this one.
    if (row >= 0)
        ++row;
    // The record has to be there before the notifications go out, since an observer may read the
    // new node at once.
    setupNodeInfo(node);
    PostAdded();
}

}  // namespace gui
