#pragma once
// The project window of a data disc, and of a DVD-Video disc (a data project switched into
// DVD-Video mode): the data outline, the disc's file-system format, the project-file fields
// of a data layout, the checks of the Burn button, a size pass whose burn handle the start
// goes on with, and the engine settings of a data burn.

#include <QPointer>

#include <memory>

#include "GUI/DataWindow/DataBurnRules.h"
#include "GUI/DataWindow/DataSpanRules.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/StoredDestination.h"

class LayoutFileIO;

namespace platform::kit {
class PopUpButton;
class SavePanel;
}  // namespace platform::kit

namespace gui {

class DataLayoutCtlr;

// The window layout's name.
inline const QString kDataWindowLayout = QStringLiteral("DataDiscDoc");

class DataWinCtlr : public BaseLayoutWinCtlr {
  public:
    // A data layout keeps a tree and no list.
    static constexpr LayoutRecordItems kLayoutRecordItems{engine::filetree::kMaxLayoutItems, 0};

    DataWinCtlr();
    // Lets go of a burn handle a size pass kept for a burn that never started.
    ~DataWinCtlr() override;

    void awakeFromNib() override;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    unsigned projectKeys() const override;
    // "<Data CD Title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;

    void BSToggleSmartSwitch(QObject* sender) override;
    void toggleFormat(QObject* sender) override;
    bool BSburnDisc(QObject* sender) override;
    // End of the two multisession questions: 1 (Continue Anyway) goes on, any other ends.
    void dvdRMediaAppendEndSheet(int returnCode);
    void BSstartDiscBurn(QObject* sender) override;
    // The settings of the start on the handle the size pass kept (a new one when none was
    // kept); false when no handle could be made (the burn was then abandoned).
    bool applyBurnSettings(QObject* sender);
    void BSCancelSheet(QObject* sender) override;

    // Turns the project into a DVD-Video project for the window's life.
    void setAsVideoTSDoc();
    void checkDVDMovieFormat() override;
    void singleDataAction(QObject* sender) override;
    void FPOkAction(QObject* sender) override;

    // Made by the layout's builder, as a nib connects the outline's data source.
    void installOutline(platform::kit::Window& window);
    DataLayoutCtlr* outline() const { return outline_.get(); }
    // True once setAsVideoTSDoc ran.
    bool isVideoTSDoc() const { return videoTSDoc_; }

    // ==== Disc spanning (DataSpanning.cpp, DataSpanSet.cpp, DataSpanningLayout.cpp) ====
    // The switch, the disc sizes and the count of discs needed.
    void enableDiscSpan(QObject* sender);
    void changeDiscSpanList(QObject* sender);
    void getSpanDiscInfo();
    void itemsRemoved(const platform::kit::Notification& notification);
    void filesDroppedInLayout(const platform::kit::Notification& notification) override;
    // Whether the item `tag`, titled `title`, of one of the window's pop-ups may be chosen.
    bool validateMenuItem(int tag, const QString& title);
    // The too-large files' table; every other table is the base's.
    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    // The warning sheet's buttons.
    void dismissWarningPanel(QObject* sender);
    void removeFilesAndContinue(QObject* sender);
    void deleteNodesFromTree();
    // Between the discs of a spanned set.
    void waitForDiscSpanProgressFunction(platform::kit::Timer& timer);
    void startWaitForDiscSpanTimer();
    void stopWaitForDiscSpanTimer();
    void cancelSpanDisc(QObject* sender);
    void discSpanSaveLog(QObject* sender) override;
    void burnCompleted(int result) override;
    void ASalertOk(QObject* sender) override;
    void LayoutUpdateDrive(QObject* sender) override;
    void deviceListDidChange() override;
    FS_Tree* sizePassTree(FS_Tree* tree) override;
    // Whether the switch is on.
    bool spanningOn();
    // The tree the next start burns: this disc's of a spanned set, else the layout's.
    FS_Tree* burnTree();

    int32_t numDiscsRequired = 0;
    int32_t curSelectedDiscSizeIn2kBlks = 0;
    int32_t lastSelectedDiscSizeIn2kBlks = 0;
    FS_List* largeFilesArrayRef = nullptr;  // its nodes are the tree's
    uint32_t biggestFileSizeIn2kBlks = 0;
    uint32_t discID = 1;
    uint32_t remainedFiles = 0;
    uint32_t remainedFileSize = 0;
    uint32_t biggestFileSize = 0;
    int32_t insertDiscStatus = 0;  // 0 waiting, 1 not blank, 2 too small
    QPointer<platform::kit::Timer> waitForDiscSpanTimer;

  protected:
    // The outline's model the layout's builder installs.
    virtual std::unique_ptr<DataLayoutCtlr> makeOutline();
    // The figures the Burn checks read, taken now.
    DataBurnFacts BurnFacts();
    // Adds the missing one of "VIDEO_TS" and "AUDIO_TS" at the root; true when one was made.
    bool AddMissingVideoFolders();
    void AskToContinue(const char* titleKey, const char* messageKey);
    // The speed and the start buttons fitted to the disc, before any question is asked.
    void PrepareSpeedAndButtons();
    // Which start button Return presses: Burn Session here (Ctrl+D is Burn Disc).
    virtual bool returnBurnsDisc() const { return false; }
    bool DiscIsDvd() const;
    // A disc written in place: its used blocks go to the engine.
    bool DiscOverwritesInPlace() const;
    void DeleteKeptHandle();

    // Disc spanning's own steps.
    void ObserveSpanning();
    void InitSpanControls();
    void ValidatePopUp(platform::kit::PopUpButton& popUp);
    void DropLargeFilesList();
    void ShowSpanCount(bool shown);
    void ShowWarningSheet(const char* messageKey, bool refusing);
    // The Burn's estimate against the inserted disc; false when files are too large for it.
    bool StartSpannedSet();
    // This disc's tree of the set (made on the size pass's worker), deleted with its handle.
    void ReplaceDiscTree(FS_Tree* tree);
    // Plans the next disc of `capacity` blocks into the disc tree on a worker, the layout
    // staying locked and the insert sheet's Cancel off meanwhile; then acts on the inserted
    // disc as Burn, or as TooSmall when no tree came.
    void PlanNextDiscInBackground(uint32_t capacity);
    void ActOnNextDisc(NextDiscVerdict verdict);
    void PrepareNextDisc();
    // A set given up before disc `discID` was written: the log is offered and the files on
    // no disc are named; `inResultSheet` adds them to the shown result, else an alert does.
    void EndSetUnfinished(bool inResultSheet);
    // The layout's files that are on no disc, by their paths below the root.
    QStringList UnwrittenFiles();
    void ShowSaveLogButton(bool shown);
    // Unmounts and ejects the disc between discs off the main thread.
    void EjectSpanDisc();
    // Judges the disc the drive held at the last look (null: none) for the next of the set.
    void JudgeNextDisc(SharedDiscInfo disc);
    // The switch is offered only for recorders and the formats that span.
    void UpdateSpanSwitchAvailability();
    bool PopUpListsRecorder();
    void ChooseFirstDestinationWhenImageWriter();

  private:
    std::unique_ptr<DataLayoutCtlr> outline_;
    FS_Tree* discTree_ = nullptr;     // the disc of the set being burnt, owned
    bool planningNextDisc_ = false;   // PlanNextDiscInBackground's worker runs
    bool lookingAtNextDisc_ = false;  // the wait's read of the drive runs on a worker
    uint32_t firstUnwrittenDisc_ = 0;  // the disc a set was given up at; 0: none
    std::unique_ptr<platform::kit::SavePanel> spanLogPanel_;
    bool videoTSDoc_ = false;
};

}  // namespace gui
