// Copies through a temporary image: the read pass of a single-drive copy and of a copy to the
// hard disk first, the wait for a blank disc, a cancelled read pass, and the end of a copy
// (the source set back, the offer to keep the temporary image, a disk image detached).

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <functional>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Planning/CopyCodes.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/CopyWindow/CopySourceFiles.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace gui {
namespace {

using platform::kit::NotificationCenter;
using platform::kit::Sheet;
using platform::kit::Timer;

// Copies a disc in two steps: the engine reads the source into a temporary image, then that image
// stands in as the source of the write. A read pass gets an engine handle and a shared record,
// which a repeating timer polls until both engine threads have ended. The pass's result is taken
// from the record before the handle is deleted, and the source drive is remembered so that it can
// be selected again later. A cancel only raises flags; the next poll passes them to the engine,
// and a second timer waits for the threads before anything is freed. Failed, cancelled and
// abandoned passes delete the image and set the drive state back.
void PostStatusChanged() {
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

// What a read pass's record says once both engine threads ended: the error with the source
// block and track that did not read, or the temporary image's write that failed.
struct ReadPassResult {
    // Zero means the pass succeeded, and then both strings stay empty. Only the low 16 bits of the
    // record's error count, read as signed: 0x0001FFFE gives 0xFFFE, which is -2.
    int16_t code = 0;
    QString title;
    QString message;

    // Must be built while the shared record still exists, so before FinishReadPassHandle. The
    // strings are kept here because the alert and the log need them after the handle is gone.
    explicit ReadPassResult(const BP_WriterRTInfo& writer)
        : code(static_cast<int16_t>(writer.errorCode.load() & 0xFFFF)) {
        if (code != 0)
            ErrorManager::returnErrorStringsOfWriter(writer, &title, &message);
    }
};

// The pass's log ends as its alert tells.
void EndReadPassLog(CDCopyWinCtlr& window, const ReadPassResult& result) {
    if (result.code == 0) {
        window.endRunLog(kBurnCompleted);
        return;
    }
    window.endRunLog(kBurnFailed, result.title, result.message);
}

}  // namespace

// ---- timers ----

namespace {

// A repeating timer kept in `field`, made only when the field is empty.
void StartTimer(QPointer<Timer>& field, double seconds, platform::kit::Window* window,
                std::function<void(Timer&)> handler) {
    // A timer already running is kept and the new handler dropped, so a second start doesn't
    // double the polling.
    if (field == nullptr)
        field = Timer::scheduled(seconds, true, std::move(handler), window);
}

// Does nothing harmful when no timer runs, which lets FinishReadPassHandle stop both kinds without
// asking which one was used. Emptying the field is what allows StartTimer to make a new timer for
// the next pass.
void StopTimer(QPointer<Timer>& field) {
    if (field != nullptr)
        field->invalidate();
    field = nullptr;
}

}  // namespace

void CDCopyWinCtlr::EnableReadPassCancel() {
    if (auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton")))
        cancel->setEnabled(true);
}

void CDCopyWinCtlr::startSingleDriveReadTimer() {
    StartTimer(singleDriveReadTimer, 0.2, window(),
               [this](Timer& timer) { singleDriveProgressFunction(timer); });
    // PSImageCancel raises the flags of both kinds of pass, so one may still be set from an
    // earlier cancel. Left set, it would cancel this pass at its first poll.
    cancelSingleDriveRead = false;
    EnableReadPassCancel();
}

void CDCopyWinCtlr::stopSingleDriveReadTimer() {
    StopTimer(singleDriveReadTimer);
}

void CDCopyWinCtlr::startCopyToHDReadTimer() {
    StartTimer(copyToHDReadTimer, 0.2, window(),
               [this](Timer& timer) { copyToHDFirstProgressFunction(timer); });
    cancelCopyToHDRead = false;
    EnableReadPassCancel();
}

void CDCopyWinCtlr::stopCopyToHDReadTimer() {
    StopTimer(copyToHDReadTimer);
}

void CDCopyWinCtlr::startWaitForCancelTimer() {
    // Takes over from the progress timer after a cancel. Further clicks on the button only set
    // flags that no running timer looks at any more.
    StartTimer(cancelCopyToHDTimer, 0.5, window(),
               [this](Timer& timer) { cancelCopyToHDFunction(timer); });
    EnableReadPassCancel();
}

void CDCopyWinCtlr::stopWaitForCancelTimer() {
    StopTimer(cancelCopyToHDTimer);
}

// ---- starting a read pass ----

void CDCopyWinCtlr::StartSingleDriveReadPass() {
    // On false, BeginReadPass has already dealt with the failure, so no timer or sheet may start.
    if (!BeginReadPass(true))
        return;
    // Set only once the engine has taken the job. CarryReadPassCodes, GiveUpReadPassImage and
    // burnCompleted use it to tell that the source is a temporary image.
    startedSDCopyFirst = true;
    // Replaces the burning mark BeginReadPass gave the drives, hence the second notification.
    SetDriveStatus(srcDriveRef, kDriveBusy);
    PostStatusChanged();
    startSingleDriveReadTimer();
    BeginReadProgressSheet();
}

void CDCopyWinCtlr::copyToHDFirstFunction() {
    if (!BeginReadPass(false))
        return;
    fileImageType = kSourceOwnImage;
    startedCopyToHDFirst = true;
    startCopyToHDReadTimer();
    BeginReadProgressSheet();
}

bool CDCopyWinCtlr::BeginReadPass(bool singleDrive) {
    // The disc's information gives the size of the temporary image; without it no room can be
    // reserved, and nothing has been changed yet.
    if (src_discInfo == nullptr)
        return false;
    // The route sits above the low byte and the layout in it: a route of 2 with a layout of 5
    // would make 0x205. The same call provides the shared record that the timers poll.
    BPRef = BP_Create(kRouteDriveToImageFile << 8 | kLayoutDeviceCopy, &runTimeSharedData, 1);
    if (BPRef == 0)
        return false;
    // Room for the whole read: a CD's raw sectors and the image's header.
    singleDriveTempPath =
        tmpFolderMgr != nullptr
            ? tmpFolderMgr->getTempFilePathBySizeDesiredName(temporaryImageBytes(*src_discInfo))
            : QString();
    // A missing folder manager and a lack of room both arrive here as an empty path. The handle
    // was made before the room was asked for, so it has to be deleted and both references cleared.
    if (singleDriveTempPath.isEmpty()) {
        showBurnAlert(GuiKey("Not Enough Space"), GuiKey("Not Enough Space In Hard Drive"));
        BP_Delete(BPRef);
        BPRef = 0;
        runTimeSharedData = nullptr;
        return false;
    }
    const DeviceListManager* drives = updatedDeviceList();
    const deviceRef source =
        drives != nullptr ? drives->getDeviceRefByIndex(SourceEntryIndex()) : srcDriveRef;
    SetDriveStatus(dstDriveRef, kDriveBurning);
    SetDriveStatus(source, kDriveBurning);
    // The destination must not change under a running pass. The failed and cancelled ends enable
    // the button again.
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(false);
    PostStatusChanged();
    // The engine's destination is the image file, although the speed below is the one chosen for
    // the real destination drive.
    BP_SetDstDevice(BPRef, kImageFileDeviceRef);
    BP_SetSrcDevice(BPRef, source);
    BP_SetDstImageFilePath(BPRef, platform::kit::nativePath(singleDriveTempPath).constData(),
                           kDestinationOwnImage);
    BP_SetWriteSpeed(BPRef, dstDriveRef, static_cast<uint16_t>(burningSpeed & 0xFFFF));
    BP_SetBurnProof(BPRef, bufferUnderRunOn);
    validateBurningOptions();
    BP_SetExpectCacheSize(BPRef, cacheMultiplier * burningSpeed);
    BP_SetThreadCreatorCallback(BPRef, TC_ThreadCreateCB);
    if (singleDrive)
        BP_SetEjectSrcAfterFinishRead(BPRef, false);
    setWorking(Work::Burn, true);
    // Set before the start so that PSImageCancel treats a click as a cancel of this pass rather
    // than passing it to the base class.
    readPassRunning_ = true;
    // The pass writes into the temporary image; its log names the block that did not read.
    beginRunLog(kImageFileDeviceRef);
    // Zero means only that the job was accepted. Whether the read worked is known later, from the
    // shared record.
    const int16_t code = BP_Burn(BPRef);
    if (code == 0)
        return true;
    // The engine refused the job: its alert, the drives ready and no image left behind.
    readPassRunning_ = false;
    burnStartFailed(code, MMC_SenseData{});
    DeleteTemporaryImage();
    return false;
}

void CDCopyWinCtlr::BeginReadProgressSheet() {
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar"));
    auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton"));
    outlet<QLabel>(QStringLiteral("PStextField"))->clear();
    outlet<QLabel>(QStringLiteral("PSTitleField"))
        ->setText(GuiString(GuiKey("Copying Data To Disc")));
    // The check of a disk image uses this same sheet with a range of 0 to 0 and a hidden cancel
    // button, so both are set again for a pass with measurable progress.
    bar->setRange(0, 100);
    bar->setValue(0);
    cancel->show();
    cancel->setEnabled(false);
    if (!Sheet::isAttached(sheet))
        Sheet::begin(sheet, window(), [this, sheet](int code) {
            sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
        });
    cancel->setEnabled(true);
}

// ---- progress ----

void CDCopyWinCtlr::singleDriveProgressFunction(Timer& /*timer*/) {
    PollReadPass(true);
}

void CDCopyWinCtlr::copyToHDFirstProgressFunction(Timer& /*timer*/) {
    PollReadPass(false);
}

void CDCopyWinCtlr::PollReadPass(bool singleDrive) {
    // Each tick does one of three things: passes on a cancel, shows progress, or ends the pass.
    // With no record there is nothing to poll.
    BP_RuntimeSharedData* shared = runTimeSharedData;
    if (shared == nullptr || shared->writers == nullptr)
        return;
    BP_WriterRTInfo& writer = shared->writers[0];
    // Looked at before completion, so a click that comes just as the pass finishes still counts as
    // a cancel.
    if (singleDrive ? cancelSingleDriveRead : cancelCopyToHDRead) {
        // The engine is only asked to stop here. Its threads may still be using the record, so the
        // handle stays until cancelCopyToHDFunction sees both of them done.
        shared->bAbort = true;
        writer.bForceQuit = true;
        if (singleDrive)
            stopSingleDriveReadTimer();
        else
            stopCopyToHDReadTimer();
        outlet<QLabel>(QStringLiteral("PSTitleField"))
            ->setText(GuiString(GuiKey("Cancelling Progress")));
        startWaitForCancelTimer();
        return;
    }
    // All three flags are needed: one finished thread alone doesn't end the pass, as the other may
    // still use the record.
    if (!(shared->bAbort.load() && shared->bReadDone.load() && writer.bWriteThreadDone.load())) {
        const uint32_t total = shared->totalBlocks.load();
        // Held in 64 bits so that the multiplication by 100 can't overflow on a large source. With
        // 90000 of 360000 blocks written the bar shows 25; a count beyond the total is held at
        // 100.
        const uint64_t written = writer.sectorsWritten.load();
        // Nothing to show before the engine knows its total.
        const int percent =
            total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(written * 100 / total, 100));
        outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->setValue(percent);
        return;
    }
    // Both ends delete the handle and drop the record, so `writer` must not be used after this
    // point.
    if (singleDrive)
        EndSingleDriveReadPass();
    else
        EndCopyToHDReadPass();
}

// The handle goes once both engine threads ended; the sheet closes.
void CDCopyWinCtlr::FinishReadPassHandle() {
    outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->setValue(100);
    // The codes and the unreadable blocks are copied out before BP_Delete, because
    // CarryReadPassCodes hands them to the handle of the write that follows.
    readPassCodes_ = BP_DiscCodes{};
    readPassUnreadable_ =
        runTimeSharedData != nullptr ? runTimeSharedData->unreadable : BP_UnreadableBlocks{};
    if (BPRef != 0) {
        BP_GetDiscCodes(BPRef, &readPassCodes_);
        BP_Delete(BPRef);
    }
    BPRef = 0;
    // With the record cleared, a late tick of PollReadPass returns at once.
    runTimeSharedData = nullptr;
    readPassRunning_ = false;
    stopSingleDriveReadTimer();
    stopCopyToHDReadTimer();
    // The window is brought back first, since an alert or another sheet on it usually comes next.
    if (window()->isMiniaturized())
        window()->deminiaturize();
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    sheet->hide();
    Sheet::end(sheet, 1);
    setWorking(Work::Burn, false);
}

void CDCopyWinCtlr::EndSingleDriveReadPass() {
    // Read first: the next call clears runTimeSharedData.
    const ReadPassResult result(runTimeSharedData->writers[0]);
    FinishReadPassHandle();
    EndReadPassLog(*this, result);
    // Kept aside because srcDriveRef is about to name the image, while the failure branch still
    // has to mark the real drive ready.
    const deviceRef drive = srcDriveRef;
    // One drive does both jobs, so the drive just read becomes the destination. It is also
    // remembered as the source for RestoreSourceDrive.
    dstDriveRef = drive;
    srcDriveRefBeforeHDCopy = srcDriveRef;
    srcDriveRef = kImageFileDeviceRef;
    fileImageType = kSourceOwnImage;
    cdImageReaderPath = singleDriveTempPath;
    SelectImageReader();
    if (result.code != 0) {
        ErrorManager::displayErrorWindowTitleMessage(result.title, result.message, window());
        // The source was already switched to the image above, so it is set back before the image
        // is deleted.
        RestoreSourceDrive();
        DeleteTemporaryImage();
        cdImageReaderPath.clear();
        SetDriveStatus(drive, kDriveReady);
        PostStatusChanged();
        if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
            popUp->setEnabled(true);
        startedSDCopyFirst = false;
        return;
    }
    // The drive still holds the source disc, so the write can't follow directly: a sheet asks for
    // a blank one while a timer watches the drive.
    outlet<QLabel>(QStringLiteral("PSWaitTextField"))
        ->setText(GuiString(GuiKey("Insert Blank Disc")));
    outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))->setEnabled(false);
    auto* wait = outlet<QDialog>(QStringLiteral("PSWaitWindow"));
    Sheet::begin(wait, window(),
                 [this, wait](int code) { sheetDidEndReturnCodeContextInfo(wait, code, nullptr); });
    startWaitForDriveTimer();
}

void CDCopyWinCtlr::EndCopyToHDReadPass() {
    const ReadPassResult result(runTimeSharedData->writers[0]);
    FinishReadPassHandle();
    EndReadPassLog(*this, result);
    // The source drive has finished its part whatever the result. The destination is released only
    // on failure, as otherwise the write follows.
    SetDriveStatus(srcDriveRef, kDriveReady);
    PostStatusChanged();
    if (result.code != 0) {
        ErrorManager::displayErrorWindowTitleMessage(result.title, result.message, window());
        // Unlike the single-drive end, this one hasn't switched the source yet, so there is no
        // drive to restore.
        DeleteTemporaryImage();
        SetDriveStatus(dstDriveRef, kDriveReady);
        PostStatusChanged();
        if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
            popUp->setEnabled(true);
        startedCopyToHDFirst = false;
        return;
    }
    // The drive has to be saved before the next line overwrites it.
    srcDriveRefBeforeHDCopy = srcDriveRef;
    srcDriveRef = kImageFileDeviceRef;
    fileImageType = kSourceOwnImage;
    cdImageReaderPath = singleDriveTempPath;
    SelectImageReader();
    deviceStatusDidChange();
    copyToHDPassSucceeded();
}

void CDCopyWinCtlr::CarryReadPassCodes() {
    // Without a read pass the stored codes don't belong to this copy and must not reach its
    // handle.
    if (!startedCopyToHDFirst && !startedSDCopyFirst)
        return;
    BP_SetSrcDiscCodes(BPRef, &readPassCodes_);
    BP_SetSrcUnreadableBlocks(BPRef, &readPassUnreadable_);
}

void CDCopyWinCtlr::copyToHDPassSucceeded() {
    // The options for the destination's medium; it stays marked for the copy.
    FitSpeedToDestination();
    // Whatever the window's previous copy was written with.
    turnSAOOn();
    GiveBurnDiscReturn(QStringLiteral("d"));
    presentBurnOptionSheet();
}

// ---- the wait for a blank disc ----

void CDCopyWinCtlr::PSWaitOK(QObject* /*sender*/) {
    // Disabled so that a second click can't start another load while the tray moves.
    if (auto* ok = outlet<QPushButton>(QStringLiteral("PSWaitOKButton")))
        ok->setEnabled(false);
    outlet<QLabel>(QStringLiteral("PSWaitTextField"))
        ->setText(GuiString(GuiKey("Checking For Blank Disc")));
    // The worker captures only this value and not the window, so it may outlast the window.
    const deviceRef drive = dstDriveRef;
    // The tray's motion takes seconds on a real drive.
    if (GDT_TrayStatus(drive) == 1)
        platform::kit::detachThread([drive] { GDT_Load(drive, nullptr); });
}

void CDCopyWinCtlr::PSWaitCancel(QObject* /*sender*/) {
    // Stopped before the sheet closes, so that no tick can act on a wait already given up.
    stopWaitForDriveTimer();
    auto* wait = outlet<QDialog>(QStringLiteral("PSWaitWindow"));
    wait->hide();
    Sheet::end(wait, 1);
    startedSDCopyFirst = false;
    // Taken before RestoreSourceDrive runs toggleSource, so the drive marked ready is the one that
    // was waiting.
    const deviceRef drive = dstDriveRef;
    RestoreSourceDrive();
    DeleteTemporaryImage();
    cdImageReaderPath.clear();
    SetDriveStatus(drive, kDriveReady);
    PostStatusChanged();
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
    deviceStatusDidChange();
}

// ---- cancel ----

void CDCopyWinCtlr::PSImageCancel(QObject* sender) {
    // Outside a read pass the button belongs to the base class. During one, both flags are raised
    // without asking which kind runs: only the active timer looks at its own flag, and the other
    // is cleared when its timer next starts.
    if (!readPassRunning_) {
        BaseLayoutWinCtlr::PSImageCancel(sender);
        return;
    }
    cancelSingleDriveRead = true;
    cancelCopyToHDRead = true;
}

void CDCopyWinCtlr::cancelCopyToHDFunction(Timer& /*timer*/) {
    BP_RuntimeSharedData* shared = runTimeSharedData;
    // Keeps waiting while either thread is at work. A missing record means there is nothing left
    // to wait for.
    if (shared != nullptr && shared->writers != nullptr &&
        !(shared->bReadDone.load() && shared->writers[0].bWriteThreadDone.load()))
        return;
    stopWaitForCancelTimer();
    FinishReadPassHandle();
    endRunLog(kBurnCancelled);
    DeleteTemporaryImage();
    // A cancelled pass never got as far as making the image the source, so srcDriveRef still names
    // the real drive.
    SetDriveStatus(srcDriveRef, kDriveReady);
    SetDriveStatus(dstDriveRef, kDriveReady);
    PostStatusChanged();
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
    startedSDCopyFirst = false;
    startedCopyToHDFirst = false;
    deviceStatusDidChange();
}

// ---- the end of a copy ----

bool CDCopyWinCtlr::SelectSourceBeforeCopy() {
    // Zero means no read pass has replaced the source, and the selection is left alone.
    if (srcDriveRefBeforeHDCopy == 0)
        return false;
    srcDriveRef = srcDriveRefBeforeHDCopy;
    if (const DeviceListManager* drives = updatedDeviceList())
        SelectSourceEntry(drives->getIndexOfDeviceByRef(srcDriveRef));
    return true;
}

void CDCopyWinCtlr::RestoreSourceDrive() {
    // The window is refreshed only when a source was really put back.
    if (SelectSourceBeforeCopy())
        toggleSource(nullptr);
}

void CDCopyWinCtlr::DeleteTemporaryImage() {
    // Only a file inside the temporary folder is removed. The path is cleared in either case, so a
    // second call does nothing.
    if (!singleDriveTempPath.isEmpty() && liesInTempFolder(singleDriveTempPath))
        QFile::remove(singleDriveTempPath);
    singleDriveTempPath.clear();
}

void CDCopyWinCtlr::GiveUpReadPassImage() {
    // Does nothing for a copy that had no read pass, so BSCancelSheet can call it every time.
    if (!startedCopyToHDFirst && !startedSDCopyFirst)
        return;
    startedCopyToHDFirst = false;
    startedSDCopyFirst = false;
    RestoreSourceDrive();
    DeleteTemporaryImage();
}

void CDCopyWinCtlr::BSCancelSheet(QObject* sender) {
    GiveUpReadPassImage();
    BaseLayoutWinCtlr::BSCancelSheet(sender);
}

void CDCopyWinCtlr::burnCompleted(int result) {
    if (startedCopyToHDFirst || startedSDCopyFirst) {
        // Cleared so that the next copy isn't taken for one from a temporary image. Unlike
        // GiveUpReadPassImage, this leaves singleDriveTempPath set.
        startedCopyToHDFirst = false;
        startedSDCopyFirst = false;
        // The temporary image stays until OK offers to keep it.
        RestoreSourceDrive();
    }
    BaseLayoutWinCtlr::burnCompleted(result);
}

void CDCopyWinCtlr::ASalertOk(QObject* sender) {
    // Read beforehand because the base class's handling may change it. The steps below run only if
    // the window was small when OK was pressed.
    const bool wasSmall = windowIsSmall;
    BaseLayoutWinCtlr::ASalertOk(sender);
    if (!wasSmall)
        return;
    RereadSourceDisc();
    OfferToKeepTemporaryImage();
    // Only a disk image accepted by its check is unmounted; the window's own images and cue sheets
    // have nothing to detach.
    if (srcDriveRef == kImageFileDeviceRef && fileImageType == kSourceCheckedDiskImage &&
        dmgFileHandler != nullptr)
        dmgFileHandler->unmountDMG();
}

// What the drive list last read of the source may have been read while the run held the
// drive, which then told no disc.
void CDCopyWinCtlr::RereadSourceDisc() {
    // Zero is no source and the image reference is no drive, so neither has a disc to read again.
    if (srcDriveRef == 0 || srcDriveRef == kImageFileDeviceRef)
        return;
    if (DeviceListManager* drives = updatedDeviceList())
        drives->checkDiskStatusProgressRefresh(srcDriveRef, true);
}

void CDCopyWinCtlr::OfferToKeepTemporaryImage() {
    auto* toHD = outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    if (toHD == nullptr || !toHD->isChecked() || singleDriveTempPath.isEmpty() ||
        !QFileInfo::exists(singleDriveTempPath))
        return;
    // The path is taken out of the window before the prompt, so a later DeleteTemporaryImage can't
    // remove a file whose fate is now up to promptSaveTempImage.
    const QString image = singleDriveTempPath;
    singleDriveTempPath.clear();
    promptSaveTempImage(image);
}

// ---- the switch ----

void CDCopyWinCtlr::copyToHDFirst(QObject* sender) {
    auto* toHD = outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
    const auto* box = qobject_cast<const QCheckBox*>(sender);
    if (toHD == nullptr)
        return;
    // The switch may be worked from another check box, whose state is then copied to the main one.
    // A sender that isn't a check box changes no state here.
    if (box != nullptr && box != toHD)
        toHD->setChecked(box->isChecked());
    // The choice is stored per drive in the device list, so an image or an empty source has no
    // entry to update.
    if (srcDriveRef != kImageFileDeviceRef && srcDriveRef != 0)
        if (DeviceListManager* drives = updatedDeviceList())
            drives->updateCopyToHDFlagFlag(srcDriveRef, toHD->isChecked());
}

}  // namespace gui
