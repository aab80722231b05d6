#pragma once
// The common base of every project window: the destination drive panel, the burn options,
// the checks and the run of a burn, verify, the editing shared by the data, audio and video
// layouts, label export and audio conversion. Each concern's members live in one section
// below and one source file of the same name; a subclass names its window layout, sets its
// kind in its constructor and overrides the hooks marked "hook".
//
// Every member runs on the main thread unless its comment says otherwise.

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Burn/BurnTypes.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Sessions/TNC_Sessions.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/LayoutTypes.h"
#include "GUI/Services/ElapsedTime.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Multimedia/PreviewPlayer.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

class LayoutFileIO;
class QLabel;
class QSlider;

namespace platform::kit {
class OpenPanel;
class PreviewPlayer;
class SavePanel;
}  // namespace platform::kit

namespace gui {

class AudioListModel;
class DataFolderReader;
class DataTreeModel;
class Mp3EncoderWindowController;
class Mp3LayoutModel;
class VideoListModel;
struct SpaceFigures;

// The name of the shared layout of sheets and panels every project window loads.
inline const QString kUniversalNibLayout = QStringLiteral("UniversalNib");

class BaseLayoutWinCtlr : public platform::kit::WindowController,
                          public platform::kit::TableDataSource {
  public:
    // ==== Core: creation, nib wiring, document glue ====

    // Every default of a new window; the subclass then names its layout with
    // initWithWindowNibName and sets its kind.
    BaseLayoutWinCtlr();
    // Stops the timers and lets go of what the window owns; refuses nothing (a busy window
    // never gets here: its document refuses to close).
    ~BaseLayoutWinCtlr() override;

    // Replaces the layout name until the window is built (a subclass of a subclass replaces
    // its parent's).
    void initWithWindowNibName(const QString& nibName);

    // Subclasses: return when m_awoke is set, set it, call this, add their own wiring, then
    // loadLayout(*firstLayoutFile) when there is one. Loading the shared layout here sends
    // awakeFromNib once more, as a nib load does; m_awoke turns it away.
    void awakeFromNib() override;

    // Keeps the project file record the document read, before the window loads.
    void setLayoutFile(std::shared_ptr<LayoutFileIO> layoutFile);
    // hook: fills the layout from the record; empty here.
    virtual void loadLayout(LayoutFileIO& layoutFile);
    // hook: writes the layout into the fresh record; empty here.
    virtual void saveLayout(LayoutFileIO& layoutFile);

    // Observer of PYQ_LayoutChangedNotification: marks the window and its document edited
    // when the object is one of this window's layout views.
    void NeedToSaveDocument(const platform::kit::Notification& notification);
    // Observer of PYQ_DataRootNodeChangedNotification; the title comes from the subclass.
    void UpdateDocumentTitle(const platform::kit::Notification& notification);

    // hook: Cancel of the process-progress sheet: the running worker stops at its next test.
    virtual void PSImageCancel(QObject* sender);
    // hook: buttons of the disk-image password sheet; empty here.
    virtual void dmgOK(QObject* sender);
    virtual void dmgCancel(QObject* sender);

    // While the window is shrunk for a burn it keeps its size; resize it from code with
    // Window::setFrameSize, which is not asked.
    QSize windowWillResizeToSize(platform::kit::Window& window, QSize proposed) override;

    // The work that keeps the window from closing: while any runs, the document refuses to
    // close (with a beep) and quitting is held back, since the workers report to the window.
    // Main thread only; mark the end once the worker reaches the window no more (its last
    // hand-over has run).
    enum class Work { LinkCheck, SizePass, Burn, Verify, Conversion, Encoding };
    void setWorking(Work work, bool running);
    bool isWorking(Work work) const;
    bool isBusy() const;
    // A busy window refuses to close (with a beep) and holds quitting back, with or without
    // a document.
    bool canClose() override;
    bool windowShouldClose(platform::kit::Window& window) override;

    // The data sources of this window's layout views; null when the window has no such view
    // or its source is of another kind.
    AudioListModel* audioModel();
    VideoListModel* videoModel();
    DataTreeModel* dataModel();
    Mp3LayoutModel* mp3Model();
    // Whether the shared layout of sheets was loaded (false when its load failed).
    bool universalNibLoaded() const { return universalNibLoaded_; }

    // ==== Destination drive panel and write speed ====
    // hook: rebuilds the destination pop-up and dstDriveRef (PYQ_DeviceListUpdated).
    virtual void deviceListDidChange();
    // hook: refreshes the panel (PYQ_DriveInfoUpdated, PYQ_DeviceStatusChangedNotification).
    virtual void deviceStatusDidChange();
    // hook: takes dstDriveRef from the pop-up and refreshes the panel; sender may be null.
    virtual void LayoutUpdateDrive(QObject* sender);
    // Fills the panel for the destination, whose DriveStatus is `status`.
    void updateDriveStatusField(int status);
    // Change Image: the save panel of the image writer's file.
    void LayoutChangeImage(QObject* sender);
    void getDstImageFile();
    // The end of that panel for `writer` (the image writer it was opened for). The file is
    // not touched here: a burn replaces it, a cancelled one leaves it whole.
    void saveCDImagePanelDidEndReturnCodeContextInfo(int returnCode, deviceRef writer);
    bool isSupportedSpeed(int speed) const;
    // Builds speedArray from deviceSpeed and the medium's speeds and lays out the slider;
    // asks the drive (GDT_GetMediaSpeed). `index` is not used.
    void setupSpeedSlider(int index);
    // Snaps the slider to the nearest supported speed (the lower one on a tie) and puts the
    // current-speed label over its knob.
    void moveCurrentSpeedTextMapping(QLabel* label, QSlider* slider);
    // The drive's write-speed mask for `disc` (entry `index` of the drive list).
    uint32_t speedMaskForDisc(const GDT_DiscInfo& disc, int index) const;
    // A recorder, not an image writer or none.
    static bool isRecorderDestination(deviceRef ref);

  private:
    // The speed of slider position `position`: the supported speed standing there, else
    // 1x at 0, the position on DVD-RAM, twice it otherwise.
    int SpeedAtPosition(int position) const;
    int PositionOfSpeed(int speed) const;
    int SnappedPosition(int position) const;
    void SetDefaultImagePaths();
    // The panel for the destination; then, in a data window showing its options, the disc
    // information (when `takeDiscInfo`) and the session table.
    void RefreshPanel(bool takeDiscInfo);
    void FillImageWriterPanel();
    void FillRecorderPanel(int status);
    QString DiscLine();
    std::unique_ptr<platform::kit::SavePanel> imageSavePanel_;

  public:
    // ==== Burn options sheet ====
    // hook: the first check of every Burn button; false when it refused (an alert sheet is
    // then attached and discInfo is none).
    virtual bool BSburnDisc(QObject* sender);
    // hook: fits the switches of the options sheet to the drive and the disc.
    virtual void BSToggleSmartSwitch(QObject* sender);
    // The data-disc windows' part of it: the smart switch on turns SAO off.
    void turnSAOOffWhenSmart();
    // A Burn check's refusal: an alert sheet after a beep, none while a sheet is up.
    void showBurnAlert(const char* titleKey, const char* messageKey);
    // The four option switches.
    void BStoggleSimulate(QObject* sender);
    void BStoggleBufferUnderrun(QObject* sender);
    void BStoggleUseSAO(QObject* sender);
    void BSToggleCDTextSwitch(QObject* sender);
    // The speed slider and the recommended switch; null from setupSpeedSlider.
    void BSupdateSpeed(QObject* sender);
    // hook: buttons of the options and wait-for-disc sheets.
    virtual void BSCancelSheet(QObject* sender);
    virtual void PSWaitOK(QObject* sender);
    virtual void PSWaitCancel(QObject* sender);
    // hook: the end of every sheet the base begins.
    virtual void sheetDidEndReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                                  void* contextInfo);
    // Eject and Erase of the drive panel.
    void BSeject(QObject* sender);
    void BSerase(QObject* sender);
    // Begins the options sheet on the window, fitted to the drive and disc (the size pass
    // and the wait for a blank disc end here).
    void presentBurnOptionSheet();
    // The 1-second polls: a blank disc in the destination (its sheet is up), and the end of
    // the work before an image-file burn.
    void waitForDriveProgressFunction(platform::kit::Timer& timer);
    void waitForThreadTimerFunction(platform::kit::Timer& timer);

  private:
    void SetUpVerifySwitch();
    void FitSheetToDisc();
    void ApplyBurnDiscDefault();
    void ApplyBurnSessionDefault();
    // Ejects the destination's disc (or closes its tray, `load`) on a worker: the tray's
    // motion takes seconds on a real drive.
    void MoveTrayInBackground(bool load);
    // The record of the disc the wait for a blank disc ejected last: until the drive list has
    // re-read the drive it may stand for a disc inserted since.
    SharedDiscInfo ejectedDisc_;
    bool trayMoving_ = false;  // an eject or load of MoveTrayInBackground runs
    bool destinationUnmounted_ = false;  // the Burn goes on after its disc was unmounted
    // Work a tray worker hands back finds the window gone once this is false.
    struct Alive {
        std::shared_ptr<bool> flag = std::make_shared<bool>(true);
        ~Alive() { *flag = false; }
    } alive_;

  public:
    // ==== Burn run: progress, cancel and result ====
    // hook: start buttons of the options sheet and the wait-for-thread timer.
    virtual void BSstartDiscBurn(QObject* sender);
    // hook: result 0 completed, 1 cancelled, 2 failed.
    virtual void burnCompleted(int result);
    // hook: the 1-second cancel poll.
    virtual void cancelBurnProgressFunction(platform::kit::Timer& timer);
    // hook: OK of the result sheet.
    virtual void ASalertOk(QObject* sender);
    // Refreshes the cache multiplier and resets what the progress sheet shows; always true.
    bool validateBurningOptions();
    // The 0.2-second poll of the engine's run-time record.
    void burnProgressFunction(platform::kit::Timer& timer);
    // Cancel of the progress sheet.
    void PSburnCancel(QObject* sender);
    // After a copy through a temporary image: offers to keep it.
    void promptSaveTempImage(const QString& path);
    void saveTempImagePanelDidEndReturnCodeContextInfo(int returnCode, const QString& chosen,
                                                       const QString& imagePath);
    void startBurnTimer();
    void stopBurnTimer();
    void startCancelBurnTimer();
    void stopCancelBurnTimer();
    // Also clear threadsFinished (the stop only when a timer ran).
    void startWaitForThreadTimer();
    void stopWaitForThreadTimer();
    // The burn of a data-bearing layout, for the subclasses' start: a handle with the window's
    // settings, the common start, then BP_Burn. A start button's tag 1 closes the disc.
    void startBurnOfLayout(QObject* sender);
    // Every start's answer to a BP_Burn that did not start: the alert with the code and sense,
    // drives ready, pop-up enabled, layouts editable, the handle deleted, the window idle.
    void burnStartFailed(int16_t code, const MMC_SenseData& failureSense);
    // The per-burn log in a temporary file, its header naming the destination, handed to the
    // run-time record of the job.
    void OpenBurnLog();
    // hook: starts the verify pass after a good burn to a recorder; false when none runs
    // (here: the verify concern fills it).
    virtual bool beginVerifyPass();

    // ==== Verify pass ====
    // Whether a finished run reads its data back: the verify switch on, result 0, one
    // recorder, no test write, and a layout with a data track (not audio, video or copy).
    bool verifyWanted(int result);
    // beginVerifyPass (above) runs the pass when verifyWanted(0): it puts the result sheet in
    // its verify state, starts the display timer and the worker, which ends and closes the
    // per-burn log. OK stays disabled until the worker is done.
    // Starts the verify worker on a detached thread; it reads the run-time record, the disc
    // and the source files, never the window.
    void verifyFileData();
    void startVerifyTimer();
    void stopVerifyTimer();
    // The 0.2-second display of the verify in the result sheet.
    void verifyProgressFunction(platform::kit::Timer& timer);
    // The verify Cancel button: the display stops and the worker stops at its next read.
    void verifyCancel(QObject* sender);
    // From beginVerifyPass until the worker reported its end to the main thread; the burn
    // handle and the per-burn log are the worker's meanwhile.
    bool verifyRunning() const { return verifyJob != nullptr; }
    struct VerifyJob;  // what the worker shares with the window
    std::shared_ptr<VerifyJob> verifyJob;
    // The end of the display: the bar full, "Verify Passed" or "Verify Failed", OK enabled.
    void ShowVerifyResult();

    // ==== Source link check and missing files ====
    // What a subclass's Burn does after the common checks: the recorder marked burning, the
    // pop-up disabled, the layouts locked against every edit, the wait-for-thread timer for an
    // image file, then the link check of the window's kind on a worker.
    void startBurnChecks();
    // The four checks, each the body of a worker.
    void fileLinkCheckThreadFunction();
    void audioDataLinkCheckThreadFunction();
    void audioFileLinkCheckThreadFunction();
    void videoFileLinkCheckThreadFunction();
    // Puts the process sheet into "Processing Data" when shown, then starts the size pass.
    void callDataProcessFunction();
    void callVideoProcessFunction();
    // The missing-files sheet's buttons and the Browse panel's end.
    void missingFilesCancel(QObject* sender);
    void missingFilesBrowse(QObject* sender);
    void missingFilesDelete(QObject* sender);
    void openMissingFilesPanelDidEndReturnCode(int returnCode, const QString& chosen);
    // The missing-files table's rows, for the window's table data source.
    int missingFilesRowCount() const;
    QVariant missingFilesObjectValue(const QString& column, int row) const;
    void missingFilesSelectionDidChange();
    // The one clean-up of a refused or abandoned burn: drives ready, pop-up enabled, layouts
    // unlocked, the wait-for-thread timer stopped, an MP3 layout's nodes back on their files.
    void abandonBurn();
    // The part of it the options sheet's Cancel adds to its own steps: layouts unlocked, the
    // busy marks cleared, the wait-for-thread timer stopped.
    void releaseBurnLocks();
    // While locked the layouts refuse drops and every edit control is disabled.
    void setLayoutsLockedForBurn(bool locked);
    bool layoutsLockedForBurn() const { return layoutsLocked_; }

    // ==== Size pass and space checks ====
    // hook: the size pass, on its own detached thread.
    virtual void dataProcessThreadFunction();
    // The audio pass, on the calling worker.
    void audioProcessFunction();
    // The video pass, on its own worker.
    void videoProcessThreadFunction();
    // The two buttons of the overburn question.
    void overburnOK(QObject* sender);
    void overburnCancel(QObject* sender);
    // The blocks a burn started now may write past the disc's free room: the overburn
    // allowance once the user agreed to overburn, else 0.
    uint32_t agreedOverburnBlocks();
    // hook: volume balancing of the audio pass, on its worker (ALVolumeBalance).
    virtual void balanceAudioVolume();
    // Set by a window whose start burns on the handle its data size pass made: the pass then
    // hands it to BPRef when it ends well or the engine refused the job, and sets the used
    // blocks of a DVD+RW or DVD-RAM on it; a refused space check deletes it.
    bool keepsSizedHandle = false;
    // What the last size pass measured: image bytes, or blocks on a recorder.
    uint64_t sizedImageBytes = 0;
    uint32_t sizedBlocks = 0;
    // hook, on the size pass's worker: the tree the data pass sizes and burns instead of the
    // layout's `tree` (a spanned set's disc); null refuses the burn, the hook having handed
    // its refusal to the main thread. Here: `tree`.
    virtual FS_Tree* sizePassTree(FS_Tree* tree);
    // A spanned set's disc that another follows: its run log ends with `result` and joins
    // the burn log now.
    void finishRunLogOfDisc(int result);

    // ==== Audio volume balancing ====
    // On the audio pass's worker: measures every track and writes the gains that bring each
    // to the tracks' mean level without clipping; a cancel (cancelConvert) between tracks
    // writes none. Progress goes to the process-progress sheet the pass has begun.
    void ALVolumeBalance();

    // ==== Data layout editing ====
    // hook: the file-system pop-up.
    virtual void toggleFormat(QObject* sender);
    // hook: empty here.
    virtual void checkDVDMovieFormat();
    // hook
    virtual void DLrefreshData();
    virtual void DLtoggleDataOptions(QObject* sender);
    // hook: PYQ_FilesDroppedNotification from the data outline.
    virtual void filesDroppedInLayout(const platform::kit::Notification& notification);
    // hook: click and double click in the data outline.
    virtual void singleDataAction(QObject* sender);
    void doubleDataAction(QObject* sender);
    // hook: OK of the file-properties panel.
    virtual void FPOkAction(QObject* sender);
    void FPCancelAction(QObject* sender);
    // hook: empty here.
    virtual void discSpanSaveLog(QObject* sender);
    void NotEnoughSpace(const platform::kit::Notification& notification);
    void outlineViewSelectionDidChange(const platform::kit::Notification& notification);
    void updateItemsInfo(const platform::kit::Notification& notification);
    void DLtextDidEndEditing(const platform::kit::Notification& notification);
    // hook: the answer to the previous-session question asked on a drop (1 import the first
    // session, 0 not), handed to the session import.
    virtual void didDropFileEndSheetReturnCode(int returnCode);
    FS_Tree* DLgetDataTreeRef();
    FS_List* DLgetDataListRef();
    // Kept in firstTreeRef until the outline's data source exists.
    void DLloadNewDataTree(FS_Tree* tree);
    void DLloadNewDataList(FS_List* list);
    void DLnewDataItem(QObject* sender);
    // Add buttons: open panels as sheets; the chosen paths are added when they end.
    void DLaddDataItem(QObject* sender);
    void DLaddPictureItem(QObject* sender);
    void DLaddMp3Item(QObject* sender);
    void DLopenDataPanelDidEnd(const QStringList& paths, int returnCode);
    void DLopenMp3PanelDidEnd(const QStringList& paths, int returnCode);
    void DLremoveDataItem(QObject* sender);
    void DLremoveMp3Item(QObject* sender);
    void DLtoggleCDXAMode(QObject* sender);
    void DLtoggleAppleExt(QObject* sender);
    // The data and audio filter pop-ups; the filter list's sheet.
    void dataFilterChange(QObject* sender);
    void dataFilterAdd(QObject* sender);
    void dataFilterRemove(QObject* sender);
    void dataFilterClose(QObject* sender);
    // The rows of the filter list's table (row r is list entry r + 1).
    int dataFilterRowCount() const;
    QString dataFilterValueAtRow(int row) const;
    void dataFilterRenameRow(const QString& text, int row);
    void dataFilterSelectionDidChange();
    // While the burn's checks or the burn itself hold the layouts, editing does nothing.
    bool layoutIsBusy() const;
    // Whether the folder reader works for the data outline (a folder being read is shown
    // when done).
    bool isReadingFolders() const;

    // ==== Video layout editing ====
    void VLaddVideoTrack(QObject* sender);
    void openVideoPanelDidEndLayout(const QStringList& paths, int returnCode);
    void VLremoveVideoTrack(QObject* sender);
    void VLrefreshVideo();
    void VLloadNewVideoList(FS_List* list);
    FS_List* VLgetVideoListRef();
    // NSTableViewSelectionDidChangeNotification of the video table (registered by the Video
    // CD windows); null argument: as if from the table.
    void VLtableViewSelectionDidChange(const platform::kit::Notification* notification);
    void VLtoggleVideoOptions(QObject* sender);
    // The preview drawer's volume control: 0 silent .. 255.
    void setPreviewVolume(int volume);
    void doubleVideoAction(QObject* sender);
    void VLDrawerClosing(const platform::kit::Notification& notification);
    void VLDrawerOpened(const platform::kit::Notification& notification);
    void VLDrawerOpening(const platform::kit::Notification& notification);
    void VLupdateVideoTrackInfo(const platform::kit::Notification& notification);
    void invalidVideoFile(const platform::kit::Notification& notification);
    void VLtooManyVideoTracks(const platform::kit::Notification& notification);

    // ==== Previous-session import and the window's tables ====
    // hook: the options tab view.
    virtual void tabViewDidSelectTabViewItem(const QString& identifier);
    // hook: the tables whose data source is the window (session table, missing files).
    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    void tableViewSetObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                  const QVariant& value, const QString& column,
                                                  int row) override;
    // hook: NSTableViewSelectionDidChangeNotification of the missing-files table.
    virtual void tableViewSelectionDidChange(const platform::kit::Notification& notification);
    bool tableViewWriteRowsToPasteboard(platform::kit::TableView& view, const QList<int>& rows,
                                        platform::kit::Pasteboard& pasteboard) override;
    // Lists the importable sessions of the destination disc on a worker when the options
    // drawer shows the session tab; the table fills when the drive answered.
    virtual void updateISO9660SessionInfo();
    // Buttons of the session tab.
    void ISO9660_ImportSession(QObject* sender);
    void ISO9660_RemoveImport(QObject* sender);
    void ISO9660_ToggleImportDestination(QObject* sender);
    // End of the question asked after files were dropped: OK (1) imports the first session.
    void didDropFileEndSheetReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                                  void* contextInfo);
    // Whether the data tree holds any item imported from a previous session.
    bool layoutHoldsImportedData();
    // True while a session listing or read runs on a worker.
    bool sessionWorkRunning() const;
    struct SessionWork;  // main-thread bookkeeping of the session workers
    std::shared_ptr<SessionWork> sessionWork;
    // The five CD-Text texts of the selected track in the CD-Text sheet's track fields.
    void ShowTrackCDText();

    // ==== Label export ====
    // The label button of the result sheet: asks where to write the export, writes it and
    // starts the label program.
    void ASStartLabel(QObject* sender);
    // Replaces the file at `path` with the records of this window's layout; nothing for an
    // empty path.
    void outputLayoutToFile(const QString& path);

    // ==== Audio layout editing ====
    void doubleAudioAction(QObject* sender);
    void singleAudioAction(QObject* sender);
    void ALtoggleSwapToHDMode(QObject* sender);
    void ALConvertAACToAIFF(const platform::kit::Notification& notification);
    void ALFinishedConvertingAACToAIFF(const platform::kit::Notification& notification);
    void ALtooManyAudioTracks(const platform::kit::Notification& notification);
    void ALupdateAudioTrackInfo(const platform::kit::Notification& notification);
    void ALMP3ConvertFinished(const platform::kit::Notification& notification);
    void ALDiscTitleChanged(const platform::kit::Notification& notification);
    void ALNoCDDBMatchesFound(const platform::kit::Notification& notification);
    void ALMultipleCDDBMatchesFound(const platform::kit::Notification& notification);
    void M4PTracksAdded(const platform::kit::Notification& notification);
    void audioSwapStarted(const platform::kit::Notification& notification);
    void audioSwapFinished(const platform::kit::Notification& notification);
    void invalidAudioFile(const platform::kit::Notification& notification);
    void ALaddAudioTrack(QObject* sender);
    // End of the Add panel: adds `paths` in order (returnCode kOKButton).
    void openAudioPanelDidEndLayout(int returnCode, const QStringList& paths);
    void ALremoveAudioTrack(QObject* sender);
    void ALtoggleAudioOptions(QObject* sender);
    void ALtoggleVolumeBalance(QObject* sender);
    void ALMultipleMatchesOK(QObject* sender);
    void ALMultipleMatchesCancel(QObject* sender);
    // Registered by the audio windows for the audio table's selection changes.
    void ALtableViewSelectionDidChange(const platform::kit::Notification& notification);
    // The audio windows' set-up: registers the above for the audio table, when there is one.
    void ALobserveTableSelection();
    void ALloadNewAudioList(FS_List* list);
    FS_List* ALgetAudioListRef();
    void ALrefreshAudio();
    void ALStopAudioPlaying();
    void startAACUpdateTimer();
    void stopAACUpdateTimer();
    void ALAACUpdateFunction(platform::kit::Timer& timer);
    void startMovieIdleTimer();
    void stopMovieIdleTimer();
    void movieIdleFunction(platform::kit::Timer& timer);
    void m4pTracksEndSheet(int returnCode);
    // The preview's play button and position slider.
    void ALpreviewPlayPause(QObject* sender);
    void ALpreviewSeek(QObject* sender);
    // Rows of the CDDB choices table: the choices of the client's last inexact match.
    int CDDBMatchRowCount();
    QVariant CDDBMatchValue(const QString& column, int row);

    // The preview of the single selected track: loaded (myMovieObj) and shown (qtMovie).
    std::unique_ptr<platform::kit::PreviewPlayer> myMovieObj;
    bool qtMovie = false;
    // The CDDB choices table's data source: answers with the two members above.
    std::unique_ptr<platform::kit::TableDataSource> CDDBMatchSource;
    // The Add panel while it is up.
    std::unique_ptr<platform::kit::OpenPanel> ALaddPanel;

    // ==== CD-Text editor ====
    void CDTapplyToAllTitle(QObject* sender);
    void CDTapplyToAllPerformer(QObject* sender);
    void CDTapplyToAllSongwriter(QObject* sender);
    void CDTapplyToAllComposer(QObject* sender);
    void CDTapplyToAllArranger(QObject* sender);
    void CDTnextTrack(QObject* sender);
    void CDTpreviousTrack(QObject* sender);
    void CDTapplyCDText(QObject* sender);
    void CDTcancelCDText(QObject* sender);
    // Stores the page "DiscTab" or "TrackTab" into the records.
    virtual void CDTstoreCDText(const QString& identifier);
    // The CD-Text sheet's tab changes ("DiscTab", "TrackTab").
    void CDTtabViewDidSelectTabViewItem(const QString& identifier);
    // hook, before a burn with CD-Text: sets useCDText, and fills every empty field with "-"
    // when any field has text.
    virtual void checkForCDText();
    // The project file's "CD Text" dictionary, in and out.
    void setCdText(const QVariantMap& cdText);
    QVariantMap getCDTextAsDictionary();

    // ==== Audio file conversion ====
    // Convert button: one selected track through a save panel, several into a folder.
    void convert(QObject* sender);
    void convertOneFileSaveMenu();
    // End of the save panel; `source` is the track's file.
    void savePanelDidEndReturnCodeContextInfo(int returnCode, const QString& source);
    void convertMultipleFilesOpenMenu();
    void openMultipleConvertDidEndReturnCodeContextInfo(int returnCode);
    // The two panels' type pop-ups: item 0 "aif", 1 "wav", 2 "mp3".
    void saveAsFileType(QObject* sender);
    void saveFilesAsType(QObject* sender);
    // The AIFF/WAV worker: source path -> destination path; `alive` is false once the
    // window is gone.
    void convertThread(const std::map<std::string, std::string>& files,
                       const std::shared_ptr<bool>& alive);

    // ==== State, grouped by role ====
    // The window's outlets are widgets of its window, found with outlet<T>(name); every
    // outlet of baseOutletNames() exists once the window loaded (hidden where unused).

    // Kind of window and data format
    int32_t currentLayoutType = 0;  // LayoutType
    uint32_t formatType = 0;        // DataDiscFormat
    bool m_awoke = false;

    // Project file and layouts loaded before the data sources exist
    std::shared_ptr<LayoutFileIO> firstLayoutFile;
    FS_Tree* firstTreeRef = nullptr;
    FS_List* firstListRef = nullptr;

    // Destination and source, the disc
    deviceRef dstDriveRef = 0;  // kImageFileDeviceRef CD image writer, kIsoWriterDeviceRef ISO
    deviceRef srcDriveRef = 0;
    SharedDiscInfo discInfo;  // the drive list's record, held across events
    TNC_ISO9660Session* ISO9660SessionInfo = nullptr;  // malloc'ed, owned
    uint16_t numSessions = 0;

    // Write speed
    uint32_t burningSpeed = 1;
    uint32_t deviceSpeed = 1;  // bit 0 = 1x, bit k = 2k x
    std::vector<int> speedArray;
    int32_t lastSliderPos = -1;
    int32_t currentRecommendedSpeed = -1;
    bool isDVDRAM = false;
    uint32_t cacheMultiplier = 0;  // "Cache Size Button"

    // Write and data-layout options
    bool useSAO = false;
    bool simulateWrite = false;
    bool bufferUnderRunOn = false;
    bool closeSession = false;
    bool useCDText = false;
    bool useCDXAFormat = false;
    bool useAppleExt = true;
    bool importToFolder = true;
    int32_t closeDiscMethod = 0;  // 1 close the disc, 2 leave it open

    // The running burn
    ::BPRef BPRef = 0;  // 0 when no burn handle lives
    BP_RuntimeSharedData* runTimeSharedData = nullptr;
    int32_t burnType = -1;
    int32_t burnPercentage = 0;
    int32_t currentBurnPhase = -1;
    uint32_t appCacheSize = 0;
    uint16_t appCacheUsage = 0;
    uint32_t recorderCacheUsage = 0;
    uint16_t currentBurningSpeed = 0;
    uint32_t numWriters = 0;
    double currentBurnTime = 0;
    QDateTime burnTotalTime;
    QString burnTime;
    QString tempLogFile;
    std::FILE* logRef = nullptr;

    // Window frames
    bool windowIsSmall = false;
    QRect originalFrameSize;
    QRect smallFrameSize;
    QRect progressFrameSize;
    QSize drawerSize;

    // The window's last own engine call
    int16_t resultCode = 0;
    MMC_SenseData sense{};

    // Image and temporary paths
    QString cdImageReaderPath;
    QString cdImageWriterPath;
    QString ISOImageWriterPath;
    QString singleDriveTempPath;

    // Hand-over flags shared with the workers
    std::atomic<bool> cancelConvert{false};
    std::atomic<bool> threadsFinished{false};
    std::atomic<bool> enoughSpace{false};
    std::atomic<bool> continueOverburn{false};
    bool audioSwappingFinished = true;
    bool needShowDataProcessProgBar = true;
    bool verifyHidden = false;

    // Timers, each alive while it runs
    QPointer<platform::kit::Timer> burnTimer;
    QPointer<platform::kit::Timer> singleDriveReadTimer;
    QPointer<platform::kit::Timer> waitForDriveTimer;
    QPointer<platform::kit::Timer> cancelTimer;
    QPointer<platform::kit::Timer> waitForThreadTimer;
    QPointer<platform::kit::Timer> movieIdleTimer;
    QPointer<platform::kit::Timer> verifyTimer;
    QPointer<platform::kit::Timer> aacUpdateTimer;

    // The window's MP3 encoder
    std::unique_ptr<Mp3EncoderWindowController> mp3EncoderCtrl;

    // Layout bookkeeping
    uint16_t numTracks = 0;
    uint64_t totalTimeInSeconds = 0;
    uint64_t totalSize = 0;
    QString totalSizeStr;
    uint64_t totalFilesFolders = 0;
    QString totalFilesFoldersStr;
    int lastRowSelected = -2;
    int lastTrack = 0;
    bool hasImportedData = false;
    bool swapAudioToHD = false;
    bool volumeBalance = false;
    QString ISO9660_volumeSetNameStr;
    QString ISO9660_systemNameStr;
    QString ISO9660_publisherNameStr;
    QString ISO9660_preparerNameStr;
    QPointer<QWidget> Session_TabViewItem;
    std::vector<FS_Node*> missingFilesArray;  // the missing items' nodes
    QStringList dataFilterArray;
    QStringList audioFilterArray;
    QStringList videoFilterArray;
    QString dataFilterType;
    QString audioFilterType;
    QString videoFilterType;
    QString savedFileName;

    // Preview
    QString theFilePath;
    uint16_t currentMovieVolume = 255;

    // Audio conversion panels, made on first use: each panel starts a file-system watcher.
    std::unique_ptr<platform::kit::SavePanel> convertAudioSavePanel;
    std::unique_ptr<platform::kit::OpenPanel> convertAudioOpenPanel;

  private:
    void RegisterObservers();
    void LoadUniversalNib();
    void WireLayoutViews();
    void FillFilterLists();
    void SetKeyEquivalents();
    void StopTimers();
    // This window's layout views, the objects its layout notifications come from.
    QObject* DataOutline();
    QObject* AudioTable();
    QObject* VideoTable();

    // Data and video editing: the Add buttons' open panel, the preview's player and the
    // reader of chosen folders.
    // Begins the Add buttons' open panel; `onEnd` gets the chosen paths and the answer.
    void BeginLayoutOpenPanel(const QStringList& types,
                              void (BaseLayoutWinCtlr::*onEnd)(const QStringList&, int));
    // Reads the folders on a worker (with the process-progress sheet when it takes long),
    // then runs `then` unless cancelled.
    void ReadFoldersThen(const QStringList& folders, std::function<void()> then);
    void AddDataPaths(const QStringList& paths);
    void RemoveSelectedDataItems(bool mp3);
    // Beep and a one-button alert sheet of two GUIMsgs keys, unless a sheet is attached or
    // an alert of the layout is still waiting for its answer.
    void ShowLayoutAlert(const char* titleKey, const char* messageKey);
    bool layoutAlertUp_ = false;
    std::shared_ptr<platform::kit::OpenPanel> layoutOpenPanel_;
    std::shared_ptr<platform::kit::PreviewPlayer> moviePlayer_;
    std::shared_ptr<DataFolderReader> folderReader_;
    // Burn checks and run (LinkCheck.cpp, SizePass.cpp, BurnRun.cpp)
    struct SizeJob;
    SizeJob SnapshotSizeJob();
    static ::BPRef CreateJobHandle(const SizeJob& job, bool audioPass,
                                   BP_RuntimeSharedData** shared);
    void ListLinkCheck(bool audio);
    void missingHandOver(std::vector<FS_Node*> missing, bool data, bool audio);
    void PresentMissingFilesSheet();
    void RefreshRelinkedNode(FS_Node* node);
    void ReloadLayoutViews();
    void ContinueAfterMissingFiles();
    // From a worker: abandons the burn on the main thread, after the alert when one is named.
    void RefuseBurn(const char* titleKey, const char* messageKey);
    void RunSizePass(SizeJob job, bool audioPass);
    bool CheckedSpaceRefused(const SpaceFigures& figures);
    void BalanceVolume();
    void FinishSizePass(uint64_t imageBytes, uint32_t blocks);
    void KeepSizedHandle(::BPRef ref, BP_RuntimeSharedData* shared);
    bool AskOverburnQuestion();
    void BeginProcessSheet(const char* titleKey, int maximum, bool showCancel);
    void EndProcessSheet();
    void ShowAlert(const char* titleKey, const char* messageKey);
    void SetDestinationStatus(uint16_t status);
    void FillProgressSheet();
    void ShrinkWindowForProgress();
    void RestoreWindowSize();
    void CloseBurnLog(int result, const QString& errorTitle, const QString& errorMessage);
    void UpdateCacheBars(const BP_WriterRTInfo& writer);
    void UpdateElapsedTime();
    void UpdatePercentage(const BP_WriterRTInfo& writer);
    void RestoreMp3Layout();
    // Audio file conversion (AudioConversion.cpp)
    void StartConversion(const std::map<QString, QString>& conversionMap, const QString& type);
    void FinishConversion(int result);  // an AudioBMP_Mgr::Result
    void ShowConversionResult();
    void DeselectAudioRows();
    bool layoutsLocked_ = false;
    std::vector<std::pair<QPointer<QWidget>, bool>> lockedControls_;
    ElapsedTime burnClock_;  // the burn's elapsed time, at the timers' scale

    bool universalNibLoaded_ = false;
    bool observersRegistered_ = false;
    std::vector<Work> working_;

  public:
    // ==== Disc copy: base services the copy windows use ====
    // The 1-second wait for a blank disc in the destination (waitForDriveProgressFunction).
    void startWaitForDriveTimer();
    void stopWaitForDriveTimer();
};

}  // namespace gui
