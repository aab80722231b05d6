#pragma once
// The common base of every project window: the destination drive panel, the burn options,
// the checks and the run of a burn, verify, the editing shared by the data, audio and video
// layouts, label export and audio conversion. This header holds the window core and the state
// the concerns share; each concern declares its members in a header of its folder, read inside
// the class below, and defines them in source files of the same folder. A subclass names its
// window layout, sets its kind in its constructor and overrides the hooks marked "hook".
//
// Every member runs on the main thread unless its comment says otherwise.

#include <QByteArray>
#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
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
#include "GUI/LayoutFill/LayoutFiller.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/LeftOut/RenamedOnDisc.h"
#include "GUI/ProjectWindow/BurnRun/ImageKeeping.h"
#include "GUI/ProjectWindow/Core/LayoutRecordItems.h"
#include "GUI/ProjectWindow/Core/LayoutTypes.h"
#include "GUI/Services/ElapsedTime.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Core/Threads/TurnSlice.h"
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
namespace layoutfill {
class LayoutFiller;
}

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

    // How many files of a project's list are audio tracks that the document measures while
    // it reads the file, off the main thread; none here.
    static constexpr std::size_t kAudioTracksMeasuredAhead = 0;
    // The movies of a project's list the document scans as it reads the file; none here.
    static constexpr std::size_t kVideoTracksScannedAhead = 0;
    // The items of a project file's blocks the window keeps: as many as a disc holds here.
    static constexpr LayoutRecordItems kLayoutRecordItems{};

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
    // The keys of a project file (LayoutFileIO::ProjectKeys) this kind reads and writes; every
    // key here.
    virtual unsigned projectKeys() const;
    // loadLayout(*firstLayoutFile), then tells in one alert what of the file the window did
    // not take: its damaged blocks, keys of a wrong kind, of another kind of project or of
    // none, and the entries its loadLayout named (noteUnreadProjectEntries). After that a
    // save asks for a file.
    void loadProjectFile();
    // From loadLayout: entries inside a key's value that the window did not take.
    void noteUnreadProjectEntries(const QStringList& entries) { unreadProjectEntries_ += entries; }
    // hook: writes the layout into the fresh record; empty here. Its tree and list go in
    // through storeTreeMap and storeListMap (ProjectMapsOnWorker.h): a save encodes them and
    // writes the file on a worker.
    virtual void saveLayout(LayoutFileIO& layoutFile);
    // The tree of a project file's tree block, its first `maxItems` items; what it held past
    // them, and records whose title a sibling already held, are told as an add tells what it
    // left out. Null for no block. A damaged block is told too; after either, a save of the
    // document asks for a file rather than write over this one.
    FS_Tree* treeOfProject(const LayoutFileIO& file, uint32_t maxItems);
    // The tree and the list of a project file's blocks, as many items of each as `items` asks;
    // what either held past them, and the tree's clashing titles, are told in one alert as
    // treeOfProject tells them, a damaged block as there. Null for a block that is not there.
    std::pair<FS_Tree*, FS_List*> treeAndListOfProject(const LayoutFileIO& file,
                                                       LayoutRecordItems items);
    // The tracks of a project file's list block, its first `maxTracks`; the tracks past them
    // are told as too many tracks of `table` are told, a damaged block as for a tree. Null
    // for no block.
    enum class TrackTable { kAudio, kVideo };
    FS_List* tracksOfProject(const LayoutFileIO& file, uint32_t maxTracks, TrackTable table);
    // The project opened without all its file held: says so with the "GUIMsgs" text
    // `damagedKey`, when given, and keeps a save from writing over the file unasked.
    void NoteProjectOpenedShort(const char* damagedKey);
    // The same with a message of its own under `titleKey`.
    void NoteProjectOpenedShort(const char* titleKey, const QString& message);
    // Tells, as the project opens, the items it names that cannot be burnt as they stand (a
    // file gone, a pipe, a device, no sound or movie of the disc's kind in it): the project
    // itself is whole, so a save may write over it.
    // `total` counts them when more than `files` names.
    void TellUnusableProjectItems(const LeftOutFiles& files, size_t total = 0);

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
    // Removing: a Delete taking the chosen items out of the layout a slice per turn.
    enum class Work {
        LinkCheck,
        SizePass,
        Burn,
        Verify,
        Conversion,
        Encoding,
        Saving,
        KeepImage,
        Removing
    };
    void setWorking(Work work, bool running);
    bool isWorking(Work work) const;
    // Runs `step` now, or once `work` has ended when it runs.
    void afterWork(Work work, std::function<void()> step);
    // A save reads the layouts on its worker, so what changes them without an edit (the MP3
    // files' swap to their outputs and back) waits for it.
    void afterSaving(std::function<void()> step) { afterWork(Work::Saving, std::move(step)); }
    bool isBusy() const;
    // A quit is waiting for this window's checks to end: they go no further than that.
    bool quitWaits() const { return quitWhenIdle_ != nullptr; }
    // A busy window refuses to close (with a beep) and holds quitting back, with or without
    // a document; one being saved closes when the save ended.
    bool canClose() override;
    bool windowShouldClose(platform::kit::Window& window) override;
    // A quit gives up the checks before a burn (the link check, the measure, the options
    // sheet), never a burn, a verify or a conversion, and lets a Delete under way end;
    // `stopped` runs once the window is idle.
    bool stopWorkForQuit(std::function<void()> stopped) override;

    // The data sources of this window's layout views; null when the window has no such view
    // or its source is of another kind.
    AudioListModel* audioModel();
    VideoListModel* videoModel();
    DataTreeModel* dataModel();
    Mp3LayoutModel* mp3Model();
    // Whether the shared layout of sheets was loaded (false when its load failed).
    bool universalNibLoaded() const { return universalNibLoaded_; }

    // Each concern declares its members in its own folder. The order is the data members'
    // order, so that of their construction and destruction: clang-format must not sort it.
    // clang-format off
#include "GUI/ProjectWindow/Destination/DestinationPanelMembers.h"
#include "GUI/ProjectWindow/BurnRun/BurnRunMembers.h"
#include "GUI/ProjectWindow/Sessions/SessionMembers.h"
#include "GUI/ProjectWindow/Editing/EditingMembers.h"
#include "GUI/ProjectWindow/Audio/AudioConversionMembers.h"
    // clang-format on

  public:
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
    // The user unticked underrun protection; until then a recorder that has it burns with it.
    bool bufferUnderRunDeclined = false;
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
    std::atomic<::BPRef> measuredRef{0};  // the handle a size pass is planning; 0 none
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
    // Waits for a fill's progress sheet to go before the conversion's shows.
    QPointer<platform::kit::Timer> aacSheetWait;
    // Waits for the adding and its conversions to end before their one left-out alert.
    QPointer<platform::kit::Timer> leftOutAlertWait;
    GatheredLeftOut gatheredLeftOut;
    bool aacConversionUnderWay = false;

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

    // Beep and a warning sheet of two GUIMsgs keys, unless a sheet is attached (LinkCheck.cpp);
    // the burn and the conversion alike.
    void ShowAlert(const char* titleKey, const char* messageKey);
    void ShowAlert(const QString& title, const QString& message);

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

    // Data and video editing: the alert that is up, the Add buttons' open panel, the preview's
    // player and the reader of chosen folders.
    bool layoutAlertUp_ = false;
    std::shared_ptr<platform::kit::OpenPanel> layoutOpenPanel_;
    std::shared_ptr<platform::kit::PreviewPlayer> moviePlayer_;
    std::shared_ptr<layoutfill::LayoutFiller> layoutFiller_;
    bool layoutsLocked_ = false;  // by either of the two below
    bool lockedForBurn_ = false;
    bool lockedForSave_ = false;
    // The layouts' models are busy: locked for any of the above or for an encoding.
    bool modelsBusy_ = false;
    bool lockedForEncoding_ = false;
    std::vector<std::pair<QPointer<QWidget>, bool>> lockedControls_;
    ElapsedTime burnClock_;  // the burn's elapsed time, at the timers' scale

    bool universalNibLoaded_ = false;
    bool observersRegistered_ = false;
    std::vector<Work> working_;
    std::vector<std::pair<Work, std::function<void()>>> afterWork_;
    QStringList unreadProjectEntries_;  // named by loadLayout, told by loadProjectFile
    QStringList projectDamage_;         // the same, of the damaged blocks
    // The track list read short (damaged, or past the tracks of a disc): the CD-Text of the
    // tracks it lost went with them, which is told already.
    bool projectListCut_ = false;
    // A quit waiting for the checks it gave up to end.
    std::function<void()> quitWhenIdle_;
};

}  // namespace gui
