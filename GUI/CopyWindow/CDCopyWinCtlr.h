#pragma once
// The window of a disc copy: a source (a drive holding a disc, or an image file through the
// "CD Image Reader" entry) copied to the destination of the drive panel (a recorder, which
// may be the source drive itself, or the CD image writer). The source side lives in
// CopySourceSide.cpp (pop-up, status lines, session/track table, eject) and
// CopyImageSource.cpp (image files by panel and drop, the disk-image check); the copy run in
// CopyBurnChecks.cpp (the Burn button), CopyBurnStart.cpp (the burn job) and CopyReadPass.cpp
// (copies through a temporary image, their cancel and the end of a copy).

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

#include "Engine/Planning/CopyPlan.h"
#include "GUI/CopyWindow/CopyBurnRules.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"

class LayoutFileIO;
class PYQ_DMGFileHandler;

namespace gui {

// The kind of a disk image the check accepted (read as plain 2048-byte blocks).
inline constexpr uint32_t kSourceCheckedDiskImage = 3;

// The window layout's name.
inline const QString kCopyWindowLayout = QStringLiteral("DiscCopyDoc");

class CDCopyWinCtlr : public BaseLayoutWinCtlr {
  public:
    // A copy keeps no layout: the blocks of its project file are never read.
    static constexpr LayoutRecordItems kLayoutRecordItems{0, 0};

    CDCopyWinCtlr();
    ~CDCopyWinCtlr() override;

    // ==== Core ====
    void awakeFromNib() override;
    // From the document, before the window loads: the window starts with this image file as
    // its source. An empty path is ignored.
    void setImageReaderPath(const QString& path);
    // "<CD Copy Title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;
    void loadLayout(LayoutFileIO& layoutFile) override;
    void saveLayout(LayoutFileIO& layoutFile) override;
    unsigned projectKeys() const override;

    // ==== Source side ====
    void deviceListDidChange() override;
    void LayoutUpdateDrive(QObject* sender) override;
    // The source pop-up's action; sender may be null.
    void toggleSource(QObject* sender);
    void getSrcImageFile();
    void changeImage(QObject* sender);
    void openImagePanelDidEndReturnCode(int returnCode, const QString& chosen);
    void dmgOK(QObject* sender) override;
    void dmgCancel(QObject* sender) override;
    void deviceStatusDidChange() override;
    void srcEject(QObject* sender);
    // The session/track table; other tables go to the base.
    int numberOfRowsInTableView(platform::kit::TableView& view) override;
    QVariant tableViewObjectValueForTableColumnRow(platform::kit::TableView& view,
                                                   const QString& column, int row) override;
    unsigned tableViewValidateDropProposedRowProposedDropOperation(
        platform::kit::TableView& view, const platform::kit::DraggingInfo& info, int row,
        platform::kit::DropOperation operation) override;
    bool tableViewAcceptDropRowDropOperation(platform::kit::TableView& view,
                                             const platform::kit::DraggingInfo& info, int row,
                                             platform::kit::DropOperation operation) override;
    // The copy-to-hard-disk-first switch fitted to the source and the destination.
    virtual void applyCopyToHDSwitchRule();
    // Whether a disk-image check runs on its worker.
    bool diskImageCheckRunning() const { return dmgCheckRunning_; }

    // ==== Copy run ====
    bool BSburnDisc(QObject* sender) override;
    void BSstartDiscBurn(QObject* sender) override;
    void BSToggleSmartSwitch(QObject* sender) override;
    void BSCancelSheet(QObject* sender) override;
    void burnCompleted(int result) override;
    void ASalertOk(QObject* sender) override;
    void PSWaitOK(QObject* sender) override;
    void PSWaitCancel(QObject* sender) override;
    void PSImageCancel(QObject* sender) override;
    // The copy-to-hard-disk-first switch's action: kept per source drive.
    void copyToHDFirst(QObject* sender);
    // The read pass of a copy to the hard disk first.
    void copyToHDFirstFunction();
    void singleDriveProgressFunction(platform::kit::Timer& timer);
    void copyToHDFirstProgressFunction(platform::kit::Timer& timer);
    void cancelCopyToHDFunction(platform::kit::Timer& timer);
    void startSingleDriveReadTimer();
    void stopSingleDriveReadTimer();
    void startCopyToHDReadTimer();
    void stopCopyToHDReadTimer();
    void startWaitForCancelTimer();
    void stopWaitForCancelTimer();
    // The seam of the source speed test: starts it and answers true, or answers false when
    // there is none to run (the copy then goes on at the chosen speed).
    virtual bool beginSourceSpeedTest();
    // True from the start of a read pass until its handle is deleted.
    bool readPassRunning() const { return readPassRunning_; }

    // ==== State ====
    SharedDiscInfo src_discInfo;  // a drive's record, or one made for an image file
    std::atomic<bool> readyToBurn{true};
    std::atomic<bool> doneCheckingSpeed{false};
    int32_t lastSession = -1;
    bool cancelSingleDriveRead = false;
    bool cancelCopyToHDRead = false;
    QPointer<platform::kit::Timer> copyToHDReadTimer;
    QPointer<platform::kit::Timer> cancelCopyToHDTimer;
    bool startedCopyToHDFirst = false;
    bool startedSDCopyFirst = false;
    deviceRef srcDriveRefBeforeHDCopy = 0;
    uint32_t fileImageType = 0;  // SourceImageKind: 0 none yet, 1, 3 or 7
    std::shared_ptr<PYQ_DMGFileHandler> dmgFileHandler;
    QString dmgFilePath;
    uint32_t dmgTotalBlocks = 0;

    // ==== Source speed test ====
    // (CopySpeedTest.cpp: the sheets, the measurement on its own thread, the new speed.)
    void startSDSTimer();
    void stopSDSTimer();
    // True when the test sheet is up and the measurement runs; false (nothing shown) for a
    // source without a description or without a track.
    bool startCheckingSrcDriveSpeed();
    int getRecommendedSpeed() const;
    void promptUserForNewSpeed();
    void setupRecommendedSpeed();
    void SDSCancel(QObject* sender);
    void SDSUpdateSpeed(QObject* sender);
    void SDSKeepSpeed(QObject* sender);
    void SDSProgressFunction(platform::kit::Timer& timer);
    // True from the start of the measurement until its result came back.
    bool speedTestRunning() const { return speedTestRunning_; }
    QPointer<platform::kit::Timer> SDSTimer;
    uint32_t totalSectorsToCheck = 0;
    int32_t numberOfTracksToExtract = 0;
    double percent = 0;
    uint32_t extractSpeed = 0;  // blocks a second
    int32_t newSpeed = 0;
    uint32_t extractSpeedInX = 0;

  protected:
    // ==== Copies through a temporary image, for windows built on this one ====
    // The read pass to the hard disk ended well and its image is now the source: here the
    // burn options follow. A window that starts its job without them overrides this.
    virtual void copyToHDPassSucceeded();
    // The source drive of a copy through a temporary image chosen again in the pop-up;
    // false when there was none.
    bool SelectSourceBeforeCopy();
    // A copy through a temporary image that ends before its job ran (its options cancelled,
    // its start refused): the source drive is the source again and no image is left behind.
    void GiveUpReadPassImage();
    // After OK of a shrunk window with the switch on: the user may keep the temporary image.
    void OfferToKeepTemporaryImage();
    // The source drive given back after a run: its disc is read again, and the source side
    // shows it once read.
    void RereadSourceDisc();
    void SetDriveStatus(deviceRef ref, uint16_t status);
    // The file a job from the image source reads: an accepted disk image's plain disk. Empty
    // when that disk is gone: the image's own file is never read in its place.
    QString SourceImagePathForJob();
    // Says why a job from a disk image without its decoded disk does not start.
    void RefuseMissingDecodedDisk();
    // The job from a temporary image takes the codes its read pass found (the image has no
    // room for the catalogue number).
    void CarryReadPassCodes();

  private:
    // Speed test
    void BuildSpeedTestSheets();
    void ShowSpeedTestProgress(double shownPercent, double rateInX);
    void FinishSpeedTest(uint64_t blocks, uint64_t ticks, bool cancelled);
    void EndSpeedTestSheet(QDialog* sheet);
    bool speedTestRunning_ = false;
    // The measurement's stop flag, shared with its thread: a window that goes stops it.
    struct SpeedTestCancel {
        std::shared_ptr<std::atomic<bool>> flag;
        ~SpeedTestCancel() {
            if (flag != nullptr)
                *flag = true;
        }
    } speedTestCancel_;

    // Source side
    void RebuildSourcePopUp();
    void SelectSourceEntry(int index);
    void SelectImageReader();
    void ShowImageSource();
    void ShowDriveSource();
    void ShowSessionsAndTracks(bool driveReady);
    // Image files
    enum class ImageStart { Stopped, Checking };
    ImageStart StartDiskImage(const QString& path);
    // An own image as the source; false (after its alert) when it cannot be read.
    bool TakeOwnImage(const QString& path);
    // The cue sheet of the bin/cue pair `chosen` as the source; false when its partner is
    // missing (nothing shown) or its sheet cannot be read (after the alert).
    bool TakeCueSheet(const QString& chosen);
    // Whether the reader accepts `path` as a copy source; its alert with the reason when not.
    bool AcceptedCopySource(const QString& path, int imageType);
    // The disk image (and its decoded disk) is no longer the source.
    void ReleaseDiskImage();
    // An image this program cannot read: its alert, and the source as it was.
    ImageStart RefuseDiskImage(const char* titleKey, const char* messageKey);
    // The same with the reader's code and its own reason.
    ImageStart RefuseImageWithReason(int16_t code, const QString& reason);
    ImageStart RefuseImage(const QString& title, const QString& message);
    void BeginDiskImageCheck();
    void ApplyDiskImageCheck(uint64_t generation, bool passed);
    void EndDiskImageCheckSheet();
    SharedDiscInfo DescribeImage(const QString& path) const;
    // Copy run
    CopyBurnFacts BurnFacts() const;
    void RefuseWith(CopyBurnVerdict verdict);
    void RefuseTooSmallDisc(const CopyBurnFacts& facts);
    void StartImageCopy();
    // The speed test's decision before a drive-to-recorder copy; true when a test now runs.
    bool SpeedTestStarted(QObject* sender);
    void ContinueAfterSpace();
    // The blocks beyond the destination's room the user agreed to write; 0 without the
    // question's Yes.
    uint32_t AgreedOverburnBlocks() const;
    void AskOverburnThenContinue();
    void PresentCopyOptions();
    // The speed slider for the destination's medium.
    void FitSpeedToDestination();
    // Burn Disc answers Return, Burn Session Command with `sessionKey`.
    void GiveBurnDiscReturn(const QString& sessionKey);
    void EnableReadPassCancel();
    void StartSingleDriveReadPass();
    // A read pass from the source drive into a new temporary image; false (after its alert)
    // when it did not start.
    bool BeginReadPass(bool singleDrive);
    // The 0.2-second poll of either read pass.
    void PollReadPass(bool singleDrive);
    void EndSingleDriveReadPass();
    void EndCopyToHDReadPass();
    void BeginReadProgressSheet();
    void FinishReadPassHandle();
    void DeleteTemporaryImage();
    void RestoreSourceDrive();
    int SourceEntryIndex() const;

    // Work a worker hands back finds the window gone once this is false.
    std::shared_ptr<bool> aliveToken_ = std::make_shared<bool>(true);
    bool readPassRunning_ = false;
    BP_DiscCodes readPassCodes_{};  // what the last read pass found on its source
    BP_UnreadableBlocks readPassUnreadable_{};  // and what of it it copied as silence
    bool sourceReady_ = true;       // the source side allows a burn
    bool dmgCheckRunning_ = false;
    uint64_t dmgCheckGeneration_ = 0;
};

}  // namespace gui
