// Editing of the audio track table: adding and copying tracks, totals, the preview, the AAC
// conversion sheet, CDDB choices and the alerts the audio list asks for.

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include <algorithm>

#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/LeftOut/CancelledConversion.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {

using platform::kit::Notification;
using platform::kit::NotificationCenter;
using platform::kit::Sheet;
using platform::kit::TableView;
using platform::kit::UserDefaults;

namespace {

// Bytes of a data track a second: 75 sectors of 2048 bytes.
constexpr uint64_t kDataBytesPerSecond = 153600;
// The layout holds 99 tracks at most.
constexpr int kMaxTrackRows = 98;

// The alert naming files left out, with the lines of the notification's userInfo; below.
void ShowLeftOutAlert(platform::kit::Window* window, const char* titleKey, const char* messageKey,
                      const Notification& notification);

// The choices table's rows, asked of the window.
class CDDBMatchTableSource final : public platform::kit::TableDataSource {
  public:
    // Registers itself with the table, which calls it from then on. `owner` is held by reference
    // and must live longer than this object.
    CDDBMatchTableSource(BaseLayoutWinCtlr& owner, TableView& table)
        : owner_(owner), table_(&table) {
        table.setDataSource(this);
    }
    ~CDDBMatchTableSource() override {
        // The table may be gone already, in which case the QPointer is null, or may have been
        // given another source since; only this object's own registration is taken back.
        if (table_ != nullptr && table_->dataSource() == this)
            table_->setDataSource(nullptr);
    }
    // The rows are counted anew at each request, so a reloadData is enough to show new choices.
    int numberOfRowsInTableView(TableView& /*view*/) override { return owner_.CDDBMatchRowCount(); }
    QVariant tableViewObjectValueForTableColumnRow(TableView& /*view*/, const QString& column,
                                                   int row) override {
        return owner_.CDDBMatchValue(column, row);
    }
    bool tableViewShouldEditTableColumnRow(TableView&, const QString&, int) override {
        return false;
    }

  private:
    BaseLayoutWinCtlr& owner_;
    QPointer<TableView> table_;
};

// A negative pause counts as 0. The sums cast this to uint64_t, where -1 would turn into
// 18446744073709551615 and spoil the total time.
int16_t PauseSeconds(FS_Node* node) {
    return std::max<int16_t>(GetPauseLength(node), 0);
}

// The play button reads Pause while the preview plays.
void ShowPlayTitle(BaseLayoutWinCtlr& window, bool playing) {
    auto* play = window.outlet<QPushButton>(QStringLiteral("previewPlayButton"));
    if (play == nullptr)
        return;
    const QString title =
        playing ? GuiString(GuiKey("Pause Preview")) : GuiString(GuiKey("Play Preview"));
    // The idle timer calls this ten times a second, so a title that has not changed is not set
    // again.
    if (play->text() != title) {
        play->setText(title);
        play->setAccessibleName(title);
    }
}

// `object` is the table the news is about; receivers such as ALupdateAudioTrackInfo compare it by
// address and pass over another table's.
void Post(const QString& name, const void* object, const QVariantMap& userInfo = {}) {
    NotificationCenter::defaultCenter().post(name, object, userInfo);
}

}  // namespace

// ---- adding and removing ----

void BaseLayoutWinCtlr::ALaddAudioTrack(QObject* /*sender*/) {
    // The burn's workers read the track list from its checks on.
    // The panel up is never replaced: asked again past it (a screen reader), the Add is refused.
    if (audioModel() == nullptr || layoutsLockedForBurn() ||
        platform::kit::Sheet::refusedUnderModal(window()))
        return;
    // Held by a member so that the panel is still alive when its end handler reads the file names.
    // The handler captures the raw pointer, which is valid until ALaddPanel is reset or replaced.
    ALaddPanel = std::make_unique<platform::kit::OpenPanel>();
    ALaddPanel->setCanChooseFiles(true);
    ALaddPanel->setCanChooseDirectories(true);
    ALaddPanel->setAllowsMultipleSelection(true);
    ALaddPanel->setDirectory(QDir::homePath());
    ALaddPanel->setAllowedFileTypes(VYRUtils::audioFilterTypes(audioFilterType));
    platform::kit::OpenPanel* panel = ALaddPanel.get();
    panel->beginSheetForDirectory(window(), [this, panel](int returnCode) {
        openAudioPanelDidEndLayout(returnCode, panel->filenames());
    });
}

// Ends the Add panel. Anything but OK only refreshes the display. OK gives the paths to the model
// with two functions: AddAudioPanelPath for one path at a time, and a finishing one that reports
// the files left out, starts the copies and begins the CDDB lookup.
void BaseLayoutWinCtlr::openAudioPanelDidEndLayout(int returnCode, const QStringList& paths) {
    AudioListModel* model = audioModel();
    if (model == nullptr || outlet<TableView>(QStringLiteral("audioLayoutView")) == nullptr)
        return;
    if (layoutsLockedForBurn())
        return;  // the panel was up when the burn began
    if (returnCode != platform::kit::kOKButton || model->listData() == nullptr) {
        ALrefreshAudio();
        return;
    }
    // Probing each file and walking the folders takes long: a worker does it first.
    auto adding = std::make_shared<AudioPanelAdding>();
    // AddAudioPanelPath finds its place in this list by its own counter, `adding.next`, so it must
    // be called once for each path and in this order. The shared pointer keeps the state alive for
    // both functions after this one has returned.
    adding->paths = paths;
    model->addPathsAfterReading(
        paths, [this, adding](const QString& path) { return AddAudioPanelPath(*adding, path); },
        [this, adding] {
            ReportAudioPanelLeftOut(*adding);
            StartAudioPanelJobs(*adding);
            if (AudioListModel* list = audioModel();
                list != nullptr && !list->getArrayOfCDDBNodes().empty()) {
                // The list holds the nodes of tracks that came from a CD. Without one there is
                // nothing to look up, and neither the drive nor the timer is set.
                list->setCDRomRef(adding->drive);
                list->startUpdateCDDBTimer();
            }
            ALrefreshAudio();
        });
}

// Jobs gathered before an early stop are still started: their tracks would stay pending for
// good otherwise.
void BaseLayoutWinCtlr::StartAudioPanelJobs(AudioPanelAdding& adding) {
    AudioListModel* model = audioModel();
    if (model != nullptr && swapAudioToHD && !adding.jobs.empty())
        model->startSwapCDTrackToHDThreadFromDriveRef(adding.jobs, adding.drive);
    // Emptied so that a second call starts nothing twice: an early stop starts the jobs itself,
    // and the finishing function calls this again.
    adding.jobs.clear();
}

// Sends one notification for all the files gathered so far instead of one for each. Clearing the
// list afterwards means that no file is named again by a later call.
void BaseLayoutWinCtlr::ReportAudioPanelLeftOut(AudioPanelAdding& adding) {
    if (adding.leftOut.empty())
        return;
    const void* audioTable = outlet<TableView>(QStringLiteral("audioLayoutView"));
    Post(PYQ_InvalidAudioFileDroppedNotification, audioTable, leftOutUserInfo(adding.leftOut));
    adding.leftOut.clear();
}

// Adds one path of the panel. True lets the run go on, also when the file was left out; false asks
// for its end, because the list or table is missing, the layout is full or a CD copy finds no room
// on the disk.
bool BaseLayoutWinCtlr::AddAudioPanelPath(AudioPanelAdding& adding, const QString& path) {
    AudioListModel* model = audioModel();
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    FS_List* list = model != nullptr ? model->listData() : nullptr;
    if (list == nullptr || table == nullptr)
        return false;
    const void* audioTable = table;
    deviceRef& drive = adding.drive;
    const qsizetype place = adding.next++;
    // Tested before adding: with 98 rows the 99th track still goes in, with 99 the run ends. For
    // example, 97 rows and four chosen files: the files at 0 and 1 become rows 98 and 99, then
    // `place` is 2 and the files at 2 and 3 are listed as over the limit.
    if (model->numberOfRowsInTableView(*table) > kMaxTrackRows) {
        LeftOutFiles overLimit;
        for (qsizetype i = place; i < adding.paths.size(); ++i)
            overLimit.push_back({adding.paths[i], LeftOutReason::kTrackLimit});
        // Unusable files met earlier are reported first, so their reasons are not lost or mixed
        // with those over the track limit.
        ReportAudioPanelLeftOut(adding);
        Post(PYQ_AudioTooManyTracksNotification, audioTable, leftOutUserInfo(overLimit));
        ALrefreshAudio();
        StartAudioPanelJobs(adding);
        return false;
    }
    theFilePath = path;
    // AAC files and folders are handed to the model and the function returns, so the node, time
    // and numTracks steps below do not run for them. The AAC test must come before
    // trackFileProblem, which would otherwise judge a file that is yet to be converted.
    if (VYRUtils::audioNeedsConvert(path)) {
        Post(PYQ_ConvertingAACToAIFFNotification, audioTable);
        model->convertAACToAIFFTitleArtistPosition(path, QString(), QString(), -1);
        return true;
    }
    if (model->isFolder(path)) {
        model->recursiveAddNodeChildrenRow(path, 0);
        return true;
    }
    // One unusable file does not end the run: it is kept with its reason and named later, together
    // with the others.
    if (const std::optional<LeftOutReason> problem = trackFileProblem(path)) {
        adding.leftOut.push_back({path, *problem});
        return true;
    }
    // Stays empty unless the track is to be copied from a CD to the disk; the code below reads an
    // empty job as no copy.
    CDTrackCopyJob job;
    if (swapAudioToHD && IsPathFromCD(path, &drive)) {
        const QFileInfo source(path);
        QString destination = tmpFolderMgr != nullptr
                                  ? tmpFolderMgr->getTempFilePathBySizeDesiredName(
                                        static_cast<uint64_t>(std::max<qint64>(source.size(), 0)))
                                  : QString();
        // Empty when there is no temp folder manager or it names no place for a file of this size.
        // The run ends here, but copies already prepared for earlier tracks are still started.
        if (destination.isEmpty()) {
            ReportAudioPanelLeftOut(adding);
            Post(PYQ_NoFreeSpaceNotification, audioTable);
            StartAudioPanelJobs(adding);
            return false;
        }
        destination += QStringLiteral(".aiff");
        if (source.exists()) {
            job[QStringLiteral("OriginalTrackTitle")] = source.fileName();
            job[QStringLiteral("SourceTrackPath")] = path;
            job[QStringLiteral("DestinationTrackPath")] = destination;
        }
        // From here on the track stands for the disk copy: the node below gets this path, and the
        // CD path lives on only in the job.
        theFilePath = destination;
    }
    FS_Node* node = initNode(
        platform::kit::nativePath(theFilePath).constData(),
        platform::kit::nativePath(QFileInfo(theFilePath).fileName()).constData(), nullptr, false);
    AppendItem(list, node);
    const QString sourcePath = job.value(QStringLiteral("SourceTrackPath")).toString();
    const bool copied = swapAudioToHD && !job.isEmpty() && IsPathFromCD(sourcePath, &drive);
    // The copy is not written yet, as its job starts after the paths are done. Its record is
    // therefore made from the source track, and no time is added here; the recount in
    // ALupdateAudioTrackInfo reads the seconds from the records.
    if (copied) {
        const char* fullPath = GetFullPathNameNode(node);
        AttachCDOriginTrackRecord(
            node, sourcePath,
            model->iconImageOfSizePath(QSize(16, 16), platform::kit::pathText(fullPath)));
        // The node travels as a plain number, which does not keep it alive. It must stay in the
        // list while the copy runs, and ALremoveAudioTrack skips tracks with bCopyPending set for
        // that reason.
        job[QStringLiteral("TargetNodeRef")] =
            QVariant::fromValue(static_cast<qulonglong>(reinterpret_cast<quintptr>(node)));
        adding.jobs.push_back(job);
    } else {
        model->setupNodeInfo(node);
        if (const AudioTrackInfo* info = TrackRecord(node))
            totalTimeInSeconds += info->seconds + static_cast<uint64_t>(PauseSeconds(node));
    }
    // With copying on, theFilePath may already name the file on the disk, which no longer tells
    // where the track came from, so `copied` answers instead. With copying off, the path itself is
    // asked.
    const bool fromCD = swapAudioToHD ? copied : IsPathFromCD(theFilePath, &drive);
    if (fromCD && drive != 0)
        model->getArrayOfCDDBNodes().push_back(node);
    // Counted by hand here and in ALremoveAudioTrack, while ALupdateAudioTrackInfo counts from
    // zero; a new way of adding or removing tracks must keep the number in step.
    ++numTracks;
    Post(PYQ_LayoutChangedNotification, audioTable);
    return true;
}

// Removes the selected tracks and takes their time off the totals. Tracks whose copy is pending
// stay, so fewer rows may go than were selected, and the layout counts as changed only if at least
// one went.
void BaseLayoutWinCtlr::ALremoveAudioTrack(QObject* /*sender*/) {
    AudioListModel* model = audioModel();
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    if (model == nullptr || table == nullptr)
        return;
    if (auto* convert = outlet<QPushButton>(QStringLiteral("convertButton")))
        convert->setEnabled(false);
    // The preview belongs to the selected track, which is about to go, so the player is released
    // first.
    ALStopAudioPlaying();
    if (auto* remove = outlet<QPushButton>(QStringLiteral("removeAudioTrackButton")))
        remove->setEnabled(false);
    if (table->selectedRow() >= 0) {
        QList<int> rows = table->selectedRowIndexes();
        // Highest row first, because a removal moves the rows after it up. Of rows 2 and 5,
        // removing 2 first would leave the old row 5 at 4 and the second removal would hit the
        // wrong track.
        std::sort(rows.begin(), rows.end(), std::greater<>());
        // The rows were copied above, since clearing loses them; no selection points at rows that
        // are going away.
        table->clearSelection();
        FS_List* list = model->listData();
        std::vector<FS_Node*>& cddbNodes = model->getArrayOfCDDBNodes();
        int removed = 0;
        for (const int row : rows) {
            FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(row));
            if (node == nullptr)
                continue;
            const AudioTrackInfo* info = TrackRecord(node);
            if (info != nullptr && info->bCopyPending != 0)
                continue;  // its copy from the CD still runs
            // Taken out of the CDDB nodes before the track leaves the list, so that a lookup does
            // not meet a track that is no longer there.
            std::erase(cddbNodes, node);
            const uint64_t seconds = PauseSeconds(node) + (info != nullptr ? info->seconds : 0);
            // The total is unsigned, so no more than it holds is taken off: 230 seconds from a
            // total of 200 leave 0 instead of wrapping to a huge number.
            totalTimeInSeconds -= std::min(seconds, totalTimeInSeconds);
            DeleteItemAt(list, static_cast<uint32_t>(row));
            if (numTracks > 0)
                --numTracks;
            ++removed;
        }
        // Every removal is an edit, also that of the only track.
        if (removed > 0)
            Post(PYQ_LayoutChangedNotification, table);
        table->clearSelection();
    }
    ALrefreshAudio();
}

// ---- totals ----

void BaseLayoutWinCtlr::ALloadNewAudioList(FS_List* list) {
    if (AudioListModel* model = audioModel())
        model->setListData(list);
}

FS_List* BaseLayoutWinCtlr::ALgetAudioListRef() {
    AudioListModel* model = audioModel();
    return model != nullptr ? model->listData() : nullptr;
}

// Shows numTracks and totalTimeInSeconds as they stand and reloads the table; it does not count.
// Whoever changes the list must bring both up to date before calling this.
void BaseLayoutWinCtlr::ALrefreshAudio() {
    AudioListModel* model = audioModel();
    if (model == nullptr)
        return;
    if (auto* count = outlet<QLabel>(QStringLiteral("numAudioTracksField")))
        count->setText(QString::number(numTracks));
    if (auto* time = outlet<QLabel>(QStringLiteral("totalTimeField")))
        time->setText(model->frameToTime(totalTimeInSeconds));
    if (auto* table = outlet<TableView>(QStringLiteral("audioLayoutView")))
        table->reloadData();
    auto* total = outlet<QLabel>(QStringLiteral("totalSizeTextField"));
    if (total == nullptr)
        return;
    const QString label = GuiString(GuiKey("Total"));
    // CD Extra shows the sum as time, mixed mode as bytes, and other layouts leave the field
    // alone. With 15360000 bytes of data and 200 seconds of audio, CD Extra gives 15360000 /
    // 153600 + 200 = 300 seconds, and mixed mode 15360000 + 200 * 153600 = 46080000 bytes. An
    // audio second thus counts as the data its 75 sectors could have held.
    if (currentLayoutType == kLayoutCDExtra)
        total->setText(QStringLiteral("%1: %2").arg(
            label, model->frameToTime(totalSize / kDataBytesPerSecond + totalTimeInSeconds)));
    else if (currentLayoutType == kLayoutMixedMode)
        total->setText(QStringLiteral("%1: %2").arg(
            label, VYRUtils::bytesToString(totalSize + totalTimeInSeconds * kDataBytesPerSecond)));
}

// Counts tracks and time from zero out of the list itself, which replaces whatever the running
// sums held. A notification without an object is taken as meant for this table; one from another
// table is passed over.
void BaseLayoutWinCtlr::ALupdateAudioTrackInfo(const Notification& notification) {
    if (notification.object != nullptr && notification.object != AudioTable())
        return;
    FS_List* list = ALgetAudioListRef();
    numTracks = 0;
    totalTimeInSeconds = 0;
    const uint32_t count = TrackCount(list);
    for (uint32_t i = 0; i < count; ++i) {
        FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(i));
        ++numTracks;
        // A track without a record still counts as a track but adds no time, not even its pause.
        if (const AudioTrackInfo* info = TrackRecord(node))
            totalTimeInSeconds += info->seconds + static_cast<uint64_t>(PauseSeconds(node));
    }
    ALrefreshAudio();
}

// ---- options ----

void BaseLayoutWinCtlr::ALtoggleAudioOptions(QObject* /*sender*/) {
    auto* drawer = outlet<platform::kit::Drawer>(QStringLiteral("audioOptionsDrawer"));
    if (drawer == nullptr)
        return;
    drawer->setEdge(platform::kit::Drawer::Edge::Right);
    if (drawer->state() == platform::kit::Drawer::State::Open)
        drawer->close();
    else
        drawer->open();
}

// The choice is kept in three places that must agree: the member AddAudioPanelPath reads, the
// model, and the stored defaults.
void BaseLayoutWinCtlr::ALtoggleSwapToHDMode(QObject* /*sender*/) {
    auto* swap = outlet<QCheckBox>(QStringLiteral("Audio_Option_SwapToHardDriveSwitch"));
    if (swap == nullptr)
        return;
    swapAudioToHD = swap->isChecked();
    if (AudioListModel* model = audioModel())
        model->setCopyToHDOn(swapAudioToHD);
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBoolForKey(swapAudioToHD, PYQAudioSwapToHDKey);
    defaults.synchronize();
}

void BaseLayoutWinCtlr::ALtoggleVolumeBalance(QObject* /*sender*/) {
    auto* balance = outlet<QCheckBox>(QStringLiteral("Audio_Option_VolumeBalanceSwitch"));
    if (balance == nullptr)
        return;
    volumeBalance = balance->isChecked();
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBoolForKey(volumeBalance, PYQVolumeBalanceKey);
    defaults.synchronize();
}

// ---- the preview ----

void BaseLayoutWinCtlr::ALobserveTableSelection() {
    // Needs the table to exist, so it must run after the audio area is built; otherwise nothing is
    // observed. Naming the view keeps out the selection changes of other tables.
    if (auto* view = outlet<TableView>(QStringLiteral("audioLayoutView"))) {
        NotificationCenter::defaultCenter().addObserver(
            this, platform::kit::kTableViewSelectionDidChangeNotification, view,
            [this](const Notification& n) { ALtableViewSelectionDidChange(n); });
    }
}

// Follows the selection: one row loads its file for the preview, several rows stop the preview,
// and the Delete and Convert buttons are set to match.
void BaseLayoutWinCtlr::ALtableViewSelectionDidChange(const Notification& /*notification*/) {
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    AudioListModel* model = audioModel();
    if (table == nullptr || model == nullptr)
        return;
    auto* remove = outlet<QPushButton>(QStringLiteral("removeAudioTrackButton"));
    const int selected = table->numberOfSelectedRows();
    if (selected == 1) {
        const AudioTrackInfo* info = TrackRecord(
            NodeAtIndex(model->listData(), static_cast<uint32_t>(table->selectedRow())));
        const QString path = model->currentPath();
        if (!path.isEmpty()) {
            theFilePath = path;
            ALStopAudioPlaying();
            // The new player is only loaded here. Its controls wait for singleAudioAction, which
            // enables them and sets qtMovie.
            myMovieObj = std::make_unique<platform::kit::PreviewPlayer>();
            myMovieObj->setFile(path);
        }
        // The file of a pending copy is not complete, so it gets no preview, and its Delete button
        // stays off because ALremoveAudioTrack would skip it anyway.
        if (info != nullptr && info->bCopyPending == 1) {
            myMovieObj.reset();
            if (remove != nullptr)
                remove->setEnabled(false);
            return;
        }
    } else if (selected > 1) {
        ALStopAudioPlaying();
    }
    if (remove != nullptr)
        remove->setEnabled(selected >= 1);
    // While tracks are being copied from a CD, audioSwappingFinished is false and nothing can be
    // sent to conversion, whatever is selected.
    if (auto* convert = outlet<QPushButton>(QStringLiteral("convertButton")))
        convert->setEnabled(selected >= 1 && audioSwappingFinished);
}

// Opens the preview for use when a player is loaded, exactly one row is selected and no copying
// from a CD is under way. In other cases it stops the preview, and with no row selected it also
// disables Convert.
void BaseLayoutWinCtlr::singleAudioAction(QObject* /*sender*/) {
    auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"));
    auto* convert = outlet<QPushButton>(QStringLiteral("convertButton"));
    if (myMovieObj != nullptr && table != nullptr && table->numberOfSelectedRows() == 1 &&
        audioSwappingFinished) {
        if (convert != nullptr)
            convert->setEnabled(true);
        // ALpreviewPlayPause, ALpreviewSeek and movieIdleFunction do nothing to the player until
        // this is set, even if one is loaded.
        qtMovie = true;
        for (const char* control : {"previewPlayButton", "previewPositionSlider"})
            if (auto* widget = outlet<QWidget>(QString::fromLatin1(control)))
                widget->setEnabled(true);
        startMovieIdleTimer();
        return;
    }
    if (convert != nullptr && (table == nullptr || table->numberOfSelectedRows() == 0))
        convert->setEnabled(false);
    ALStopAudioPlaying();
}

void BaseLayoutWinCtlr::ALStopAudioPlaying() {
    // Without a player the rest is skipped, so this may be called at any time and twice in a row.
    if (myMovieObj == nullptr)
        return;
    myMovieObj->stop();
    myMovieObj.reset();
    qtMovie = false;
    for (const char* control : {"previewPlayButton", "previewPositionSlider"})
        if (auto* widget = outlet<QWidget>(QString::fromLatin1(control)))
            widget->setEnabled(false);
    // setValue emits neither sliderReleased nor actionTriggered, so going back to 0 does not call
    // ALpreviewSeek.
    if (auto* slider = outlet<QSlider>(QStringLiteral("previewPositionSlider")))
        slider->setValue(0);
    ShowPlayTitle(*this, false);
    stopMovieIdleTimer();
}

void BaseLayoutWinCtlr::ALpreviewPlayPause(QObject* /*sender*/) {
    if (!qtMovie || myMovieObj == nullptr)
        return;
    if (myMovieObj->isPlaying())
        myMovieObj->pause();
    else
        myMovieObj->play();
    // The title comes from the player's state after the call, not from the button pressed: if
    // playing did not start, the button goes on offering Play.
    ShowPlayTitle(*this, myMovieObj->isPlaying());
}

// The slider's value can be used as a position as it is, because movieIdleFunction sets its range
// from the player's duration.
void BaseLayoutWinCtlr::ALpreviewSeek(QObject* /*sender*/) {
    auto* slider = outlet<QSlider>(QStringLiteral("previewPositionSlider"));
    if (qtMovie && myMovieObj != nullptr && slider != nullptr)
        myMovieObj->setPosition(slider->value());
}

void BaseLayoutWinCtlr::startMovieIdleTimer() {
    // A second call while the timer runs keeps the running one; otherwise each click on a track
    // would add another.
    if (movieIdleTimer == nullptr)
        movieIdleTimer = platform::kit::Timer::scheduled(
            0.1, true, [this](platform::kit::Timer& timer) { movieIdleFunction(timer); }, window());
}

void BaseLayoutWinCtlr::stopMovieIdleTimer() {
    if (movieIdleTimer != nullptr)
        movieIdleTimer->invalidate();
    // Must be null again, or startMovieIdleTimer would take the dead timer for a running one.
    movieIdleTimer = nullptr;
}

void BaseLayoutWinCtlr::movieIdleFunction(platform::kit::Timer& /*timer*/) {
    // Done before the slider is looked at, so the button returns to Play when the file ends by
    // itself, even while the slider is held.
    if (qtMovie && myMovieObj != nullptr)
        ShowPlayTitle(*this, myMovieObj->isPlaying());
    auto* slider = outlet<QSlider>(QStringLiteral("previewPositionSlider"));
    // While the user drags, the knob is left alone; the timer would otherwise pull it back to the
    // playing position every tenth of a second.
    if (!qtMovie || myMovieObj == nullptr || slider == nullptr || slider->isSliderDown())
        return;
    const QSignalBlocker quiet(slider);
    // The range must be set before the value, as setValue cuts to the range: with the first range
    // of 0 to 0, a position of 5000 would become 0. Both are capped at 2147483647, since the
    // player's 64-bit numbers may not fit an int.
    slider->setRange(0, static_cast<int>(std::min<qint64>(myMovieObj->duration(), INT32_MAX)));
    slider->setValue(static_cast<int>(std::min<qint64>(myMovieObj->position(), INT32_MAX)));
}

// ---- AAC conversion sheet ----

void BaseLayoutWinCtlr::ALConvertAACToAIFF(const Notification& /*notification*/) {
    // Set even if the sheet cannot show yet; ALFinishedConvertingAACToAIFF clears it.
    aacConversionUnderWay = true;
    ShowAACConversionSheet();
}

// A fill's progress sheet may be up when a conversion starts (a slow read shows it first):
// the conversion's sheet follows it rather than being lost.
void BaseLayoutWinCtlr::WaitToShowAACConversionSheet() {
    // One waiting timer is enough: it looks ten times a second whether the sheet is free.
    if (aacSheetWait != nullptr)
        return;
    aacSheetWait = platform::kit::Timer::scheduled(
        0.1, true,
        [this](platform::kit::Timer& timer) {
            auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
            if (sheet != nullptr && Sheet::isAttached(sheet))
                return;
            // Cleared before the sheet shows, because ALFinishedConvertingAACToAIFF takes a
            // non-null aacSheetWait as the sign that the conversion's sheet is not up yet.
            timer.invalidate();
            aacSheetWait = nullptr;
            ShowAACConversionSheet();
        },
        window());
}

void BaseLayoutWinCtlr::ShowAACConversionSheet() {
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    if (sheet == nullptr)
        return;
    // PSWindow is shared with other work. If it is up and the update timer runs, it already shows
    // the conversion and nothing is left to do; without the timer it belongs to something else and
    // must be waited for.
    if (Sheet::isAttached(sheet)) {
        if (aacUpdateTimer == nullptr)
            WaitToShowAACConversionSheet();
        return;
    }
    // With minimum and maximum both 0, Qt shows a busy bar without a percentage; the range goes
    // back to 0 to 100 at the end.
    if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar")))
        bar->setRange(0, 0);
    if (auto* title = outlet<QLabel>(QStringLiteral("PSTitleField")))
        title->setText(GuiString(GuiKey("Converting AAC Files")));
    if (auto* text = outlet<QLabel>(QStringLiteral("PStextField")))
        text->clear();
    // The running timer also marks the sheet as the conversion's: CancelAACConversion and the test
    // above rely on it.
    startAACUpdateTimer();
    // A long file takes minutes on a slow machine: the conversion can be cancelled.
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))) {
        // An earlier cancelled conversion may have disabled the button, so it is enabled afresh.
        cancel->setEnabled(true);
        cancel->show();
    }
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
}

// Asks the running conversion to stop, without waiting for it. False means that no conversion
// sheet is up, so the caller can tell that the request was not for a conversion.
bool BaseLayoutWinCtlr::CancelAACConversion() {
    // The conversion's sheet is up while its update timer runs.
    if (aacUpdateTimer == nullptr)
        return false;
    // Both models are told, because nothing here says which of them runs the conversion.
    if (AudioListModel* model = audioModel())
        model->cancelAACConversion();
    if (Mp3LayoutModel* model = mp3Model())
        model->cancelAACConversion();
    // The sheet stays until the run has ended and taken its files away.
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton")))
        cancel->setEnabled(false);
    return true;
}

// Takes the conversion's sheet down, refreshes the list it was for and leaves PSWindow ready for
// its next user. If the sheet never showed, only the refresh is done.
void BaseLayoutWinCtlr::ALFinishedConvertingAACToAIFF(const Notification& notification) {
    aacConversionUnderWay = false;
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    if (aacSheetWait != nullptr) {
        // Finished before its sheet showed: the sheet that is up is not the conversion's.
        aacSheetWait->invalidate();
        aacSheetWait = nullptr;
        RefreshAfterConversion(notification);
        return;
    }
    if (sheet == nullptr || !Sheet::isAttached(sheet))
        return;
    const bool cancelled = conversionWasCancelled(notification.userInfo);
    sheet->hide();
    Sheet::end(sheet, 1);
    RefreshAfterConversion(notification);
    // The sheet's widgets are shared, so the busy bar, the texts and the disabled Cancel button
    // are undone here; the next work to use the sheet would otherwise start with them.
    if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar"))) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    for (const char* field : {"PSTitleField", "PStextField"})
        if (auto* label = outlet<QLabel>(QString::fromLatin1(field)))
            label->clear();
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))) {
        cancel->setEnabled(true);
        cancel->show();
    }
    stopAACUpdateTimer();
    // The alert comes last, after the conversion's sheet has been ended, as it needs the same
    // window for a sheet of its own.
    if (cancelled)
        ShowLeftOutAlert(window(), GuiKey("Conversion Cancelled Title"),
                         GuiKey("Conversion Cancelled"), notification);
}

// The notification's object tells whose conversion it was: the audio table's, or else the data
// list's.
void BaseLayoutWinCtlr::RefreshAfterConversion(const Notification& notification) {
    if (notification.object == AudioTable())
        ALrefreshAudio();
    else
        DLrefreshData();
}

void BaseLayoutWinCtlr::startAACUpdateTimer() {
    if (aacUpdateTimer == nullptr)
        aacUpdateTimer = platform::kit::Timer::scheduled(
            1.0, true, [this](platform::kit::Timer& timer) { ALAACUpdateFunction(timer); },
            window());
}

void BaseLayoutWinCtlr::stopAACUpdateTimer() {
    if (aacUpdateTimer != nullptr)
        aacUpdateTimer->invalidate();
    aacUpdateTimer = nullptr;
}

void BaseLayoutWinCtlr::ALAACUpdateFunction(platform::kit::Timer& /*timer*/) {
    auto* text = outlet<QLabel>(QStringLiteral("PStextField"));
    if (text == nullptr)
        return;
    // The MP3 layout has its own model. There an empty name leaves the last one standing, while
    // the audio layout below clears the text.
    if (currentLayoutType == kLayoutMP3) {
        Mp3LayoutModel* model = mp3Model();
        const QString name = model != nullptr ? model->currentAACConvertFile() : QString();
        if (!name.isEmpty())
            text->setText(name);
        return;
    }
    AudioListModel* model = audioModel();
    text->setText(model != nullptr ? model->currentAACConvertFile() : QString());
}

// ---- copying of CD tracks ----

void BaseLayoutWinCtlr::audioSwapStarted(const Notification& /*notification*/) {
    if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
        options->setEnabled(false);
    // Keeps Convert and the preview off until audioSwapFinished sets it again; the Burn button is
    // disabled above because the copies are not complete.
    audioSwappingFinished = false;
}

void BaseLayoutWinCtlr::audioSwapFinished(const Notification& /*notification*/) {
    audioSwappingFinished = true;
    if (auto* table = outlet<TableView>(QStringLiteral("audioLayoutView"))) {
        // The reload shows the records as the copies have left them, and the cleared selection
        // makes the user choose a track anew, which loads its preview from the finished file.
        table->clearSelection();
        table->reloadData();
    }
    // The end of copying alone does not allow a burn: the button comes back only if the
    // destination reports status 0, and otherwise stays as it is.
    const DeviceListManager* drives = updatedDeviceList();
    if (auto* options = outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton")))
        if (drives != nullptr && drives->statusOfDevice(dstDriveRef) == 0)
            options->setEnabled(true);
}

// ---- CDDB ----

int BaseLayoutWinCtlr::CDDBMatchRowCount() {
    return cddbCtlr != nullptr ? static_cast<int>(cddbCtlr->getMultipleCddbAlbumArray().size()) : 0;
}

// Gives one cell of the choices table. The choices are fetched anew for each cell, so the row is
// checked against the present list; a row outside it or an unknown column gives an empty value.
QVariant BaseLayoutWinCtlr::CDDBMatchValue(const QString& column, int row) {
    if (cddbCtlr == nullptr)
        return {};
    const QVariantList choices = cddbCtlr->getMultipleCddbAlbumArray();
    if (row < 0 || row >= choices.size())
        return {};
    const QVariantMap choice = choices[row].toMap();
    if (column == QStringLiteral("Artist"))
        return choice.value(DiscChoiceArtist);
    if (column == QStringLiteral("Album"))
        return choice.value(DiskChoiceTitle);
    return {};
}

void BaseLayoutWinCtlr::ALMultipleCDDBMatchesFound(const Notification& /*notification*/) {
    auto* panel = outlet<QDialog>(QStringLiteral("CDDBMultipleMatchPanel"));
    auto* table = outlet<TableView>(QStringLiteral("CDDBMultipleMatchTableView"));
    if (panel == nullptr || table == nullptr)
        return;
    // Made at the first need and kept for later lookups. Its constructor makes it the table's data
    // source, so the rows are there for the reload below.
    if (CDDBMatchSource == nullptr)
        CDDBMatchSource = std::make_unique<CDDBMatchTableSource>(*this, *table);
    auto* ok = outlet<QPushButton>(QStringLiteral("CDDBOKButton"));
    auto* cancel = outlet<QPushButton>(QStringLiteral("CDDBCancelButton"));
    for (QPushButton* button : {ok, cancel})
        if (button != nullptr)
            button->setEnabled(false);
    // Loaded before the first row is selected, as that row must exist. The selection gives OK an
    // answer even if the user touches nothing.
    table->reloadData();
    table->selectRow(0);
    Sheet::begin(panel, window(), [this, panel](int code) {
        sheetDidEndReturnCodeContextInfo(panel, code, nullptr);
    });
    panel->raise();
    panel->activateWindow();
    for (QPushButton* button : {ok, cancel})
        if (button != nullptr)
            button->setEnabled(true);
    table->reloadData();
}

void BaseLayoutWinCtlr::ALMultipleMatchesOK(QObject* /*sender*/) {
    auto* panel = outlet<QDialog>(QStringLiteral("CDDBMultipleMatchPanel"));
    auto* table = outlet<TableView>(QStringLiteral("CDDBMultipleMatchTableView"));
    if (panel == nullptr)
        return;
    panel->hide();
    // Ends with the same code 1 as Cancel, so the sheet's end handler cannot tell the two apart;
    // what was chosen is passed on below.
    Sheet::end(panel, 1);
    // -1 stands for no table or no selected row, and then no album is asked for.
    const int row = table != nullptr ? table->selectedRow() : -1;
    if (row >= 0 && cddbCtlr != nullptr)
        cddbCtlr->multipleAlbumSelect(row);
}

void BaseLayoutWinCtlr::ALMultipleMatchesCancel(QObject* /*sender*/) {
    auto* panel = outlet<QDialog>(QStringLiteral("CDDBMultipleMatchPanel"));
    if (panel == nullptr)
        return;
    panel->hide();
    Sheet::end(panel, 1);
    // Tells the listeners that the query is over although no album was chosen.
    Post(PYQ_CDDBQueryFinishedNotification, AudioTable());
}

void BaseLayoutWinCtlr::ALDiscTitleChanged(const Notification& /*notification*/) {
    auto* title = outlet<platform::kit::TextField>(QStringLiteral("audioTitleField"));
    AudioListModel* model = audioModel();
    if (title == nullptr || model == nullptr)
        return;
    if (title->stringValue() != GuiString(GuiKey("My Audio CD")))
        title->setStringValue(model->getDiscTitle());
}

// ---- alerts ----

namespace {

// An alert sheet of two "GUIMsgs" keys, with a beep; shown after a sheet that is up (the
// progress of the adding that met the limit), not twice while the same one waits.
void ShowAudioAlert(platform::kit::Window* window, const char* titleKey, const QString& message,
                    const QStringList& buttons = {}, Sheet::EndHandler onEnd = {},
                    const QString& details = {}) {
    // The beep sounds only when beginSheet took the alert on, so one turned away as a repeat stays
    // silent.
    if (platform::kit::Alert::beginSheet(window, platform::kit::AlertStyle::Warning,
                                         GuiString(titleKey), message, buttons, std::move(onEnd),
                                         details))
        platform::kit::beep();
}

// For a message that is a key. Text already put together, such as one with file names, goes as a
// QString to the function above.
void ShowAudioAlert(platform::kit::Window* window, const char* titleKey, const char* messageKey,
                    const QStringList& buttons = {}, Sheet::EndHandler onEnd = {}) {
    ShowAudioAlert(window, titleKey, GuiString(messageKey), buttons, std::move(onEnd));
}

// The alert of `titleKey` and `messageKey` naming the files the notification says were left
// out: the first ones in its message, every one in its details.
void ShowLeftOutAlert(platform::kit::Window* window, const char* titleKey, const char* messageKey,
                      const Notification& notification) {
    const LeftOutFiles files = leftOutOfUserInfo(notification.userInfo);
    ShowAudioAlert(window, titleKey,
                   withLeftOutLines(GuiString(messageKey), files,
                                    leftOutTotalOfUserInfo(notification.userInfo)),
                   {}, {}, allLeftOutLines(files));
}

}  // namespace

// Files over the track limit and unusable files both go through GatherLeftOut; true marks the
// first kind, and invalidAudioFile passes false.
void BaseLayoutWinCtlr::ALtooManyAudioTracks(const Notification& notification) {
    GatherLeftOut(notification, true);
}

void BaseLayoutWinCtlr::invalidAudioFile(const Notification& notification) {
    // Without the audio module no file opens: that is no fault of the files. Answered from
    // what the adding's worker found: loading the module here would hold the window up.
    if (audioDecodingFoundMissing()) {
        // Shown in place of the list of files, and the return keeps them from being named as
        // unusable.
        ShowAudioAlert(window(), GuiKey("Audio Module Missing"),
                       GuiKey("Audio Module Not Installed"));
        return;
    }
    GatherLeftOut(notification, false);
}

void BaseLayoutWinCtlr::ALNoCDDBMatchesFound(const Notification& /*notification*/) {
    ShowAudioAlert(window(), GuiKey("No CDDB Matches"), GuiKey("No CDDB Matches Found"));
}

void BaseLayoutWinCtlr::M4PTracksAdded(const Notification& /*notification*/) {
    // The setting is turned off by the alert's own second button, in m4pTracksEndSheet; after that
    // this returns at once.
    if (!UserDefaults::standard().boolForKey(PYQM4PTracksKey))
        return;
    ShowAudioAlert(window(), GuiKey("M4P No Longer Supported"),
                   GuiKey("Decoding M4P Not Supported"),
                   {GuiString(GuiKey("OK")), GuiString(GuiKey("Don't Show Again"))},
                   [this](int code) { m4pTracksEndSheet(code); });
}

void BaseLayoutWinCtlr::m4pTracksEndSheet(int returnCode) {
    // The second button is the second title given in M4PTracksAdded, "Don't Show Again", so the
    // order of those titles must not change alone. Any other answer leaves the setting as it is.
    if (returnCode != platform::kit::kAlertSecondButtonReturn)
        return;
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setBoolForKey(false, PYQM4PTracksKey);
    defaults.synchronize();
}

}  // namespace gui
