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

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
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
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "Platform/Kit/Widgets/Windows/WindowController.h"

class LayoutFileIO;

namespace platform::kit {
class OpenPanel;
class SavePanel;
}  // namespace platform::kit

namespace gui {

class AudioListModel;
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

    // ==== Burn options sheet ====
    // hook: the first check of every Burn button; false when it refused (an alert sheet is
    // then attached and discInfo is none).
    virtual bool BSburnDisc(QObject* sender);
    // hook: fits the switches of the options sheet to the drive and the disc.
    virtual void BSToggleSmartSwitch(QObject* sender);
    // hook: buttons of the options and wait-for-disc sheets.
    virtual void BSCancelSheet(QObject* sender);
    virtual void PSWaitOK(QObject* sender);
    virtual void PSWaitCancel(QObject* sender);
    // hook: the end of every sheet the base begins.
    virtual void sheetDidEndReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                                  void* contextInfo);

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
    // The wait-for-thread timer's tick: starts the image burn once the size pass allows it.
    void waitForThreadTimerFunction(platform::kit::Timer& timer);
    // The burn of a data-bearing layout, for the subclasses' start: a handle with the window's
    // settings, the common start, then BP_Burn. A start button's tag 1 closes the disc.
    void startBurnOfLayout(QObject* sender);
    // Every start's answer to a BP_Burn that did not start: the alert with the code and sense,
    // drives ready, pop-up enabled, layouts editable, the handle deleted, the window idle.
    void burnStartFailed(int16_t code, const MMC_SenseData& failureSense);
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
    // Fits the options sheet to the drive and begins it (the size pass's end for a recorder).
    void presentBurnOptionsSheet();
    // hook: volume balancing of the audio pass, on its worker; empty here.
    virtual void balanceAudioVolume();
    // What the last size pass measured: image bytes, or blocks on a recorder.
    uint64_t sizedImageBytes = 0;
    uint32_t sizedBlocks = 0;

    // ==== Audio volume balancing ====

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
    // hook: empty here.
    virtual void discSpanSaveLog(QObject* sender);
    void NotEnoughSpace(const platform::kit::Notification& notification);
    void outlineViewSelectionDidChange(const platform::kit::Notification& notification);
    void updateItemsInfo(const platform::kit::Notification& notification);
    void DLtextDidEndEditing(const platform::kit::Notification& notification);

    // ==== Video layout editing ====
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
    void updateISO9660SessionInfo();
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
    // hook: keeps the CD-Text sheet's tab `tab` ("DiscTab" or "TrackTab") in the records;
    // empty here until the CD-Text editor fills it.
    virtual void CDTstoreCDText(const QString& tab);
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

    // ==== CD-Text editor ====

    // ==== Audio file conversion ====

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

    // Audio conversion panels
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
    bool AskOverburnQuestion();
    void BeginProcessSheet(const char* titleKey, int maximum, bool showCancel);
    void EndProcessSheet();
    void ShowAlert(const char* titleKey, const char* messageKey);
    void SetDestinationStatus(uint16_t status);
    void FillProgressSheet();
    void ShrinkWindowForProgress();
    void RestoreWindowSize();
    void OpenBurnLog();
    void CloseBurnLog(int result, const QString& errorTitle, const QString& errorMessage);
    void UpdateCacheBars(const BP_WriterRTInfo& writer);
    void UpdateElapsedTime();
    void UpdatePercentage(const BP_WriterRTInfo& writer);
    void RestoreMp3Layout();
    bool layoutsLocked_ = false;
    std::vector<std::pair<QPointer<QWidget>, bool>> lockedControls_;
    ElapsedTime burnClock_;  // the burn's elapsed time, at the timers' scale

    bool universalNibLoaded_ = false;
    bool observersRegistered_ = false;
    std::vector<Work> working_;
};

}  // namespace gui
