// The run of a burn: progress sheet, cancel and result.

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Queries/DiscQueries.h"
#include "Engine/Utilities/GeneralUtilities.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/ProjectWindow/BurnRun/BurnHandleFreeing.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "GUI/ProjectWindow/BurnRun/EngineStart.h"
#include "GUI/ProjectWindow/BurnRun/SizeJob.h"
#include "GUI/ProjectWindow/BurnRun/SourceLinks.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"

namespace gui {

using platform::kit::NotificationCenter;
using platform::kit::Sheet;
using platform::kit::Timer;
using platform::kit::UserDefaults;

namespace {

// These two refs stand for writing to a file. The code below uses this test to leave out what
// needs a real recorder, such as write speed, cache sizes, drive status and ejecting.
bool IsImageWriter(deviceRef ref) {
    return ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef;
}

// A cache bar shows 100 from 90 up.
int CacheBarValue(uint32_t usage) {
    // UpdateCacheBars has already capped the usage at 100, so 89 is shown as 89 and 90 jumps to
    // 100.
    return usage < 90 ? static_cast<int>(usage) : 100;
}

}  // namespace

// ---- timers ----

void BaseLayoutWinCtlr::startBurnTimer() {
    // A second start while the timer runs keeps the running one, so the burn is not polled twice.
    // It fires five times a second.
    if (burnTimer == nullptr)
        burnTimer = Timer::scheduled(
            0.2, true, [this](Timer& timer) { burnProgressFunction(timer); }, window());
}

void BaseLayoutWinCtlr::stopBurnTimer() {
    if (burnTimer != nullptr)
        burnTimer->invalidate();
    // The null is what startBurnTimer tests, so without it a later burn would get no timer.
    burnTimer = nullptr;
}

void BaseLayoutWinCtlr::startCancelBurnTimer() {
    // This timer takes over from the burn timer once the user cancels. PSburnCancel stops the one
    // before it starts the other.
    if (cancelTimer == nullptr)
        cancelTimer = Timer::scheduled(
            1.0, true, [this](Timer& timer) { cancelBurnProgressFunction(timer); }, window());
}

void BaseLayoutWinCtlr::stopCancelBurnTimer() {
    if (cancelTimer != nullptr)
        cancelTimer->invalidate();
    cancelTimer = nullptr;
}

void BaseLayoutWinCtlr::startWaitForThreadTimer() {
    if (waitForThreadTimer != nullptr)
        return;
    // Cleared before the timer exists, so that its first tick does not see the value of an earlier
    // wait.
    threadsFinished = false;
    waitForThreadTimer = Timer::scheduled(
        1.0, true, [this](Timer& timer) { waitForThreadTimerFunction(timer); }, window());
}

void BaseLayoutWinCtlr::stopWaitForThreadTimer() {
    if (waitForThreadTimer == nullptr)
        return;
    waitForThreadTimer->invalidate();
    waitForThreadTimer = nullptr;
    threadsFinished = false;
}

// ---- start ----

bool BaseLayoutWinCtlr::validateBurningOptions() {
    cacheMultiplier =
        static_cast<uint32_t>(UserDefaults::standard().integerForKey(PYQCacheSizeKey));
    // These hold the values last shown, and the polling methods redraw only on a difference. Left
    // over from an earlier burn, they could hide the first change of the new one.
    appCacheSize = 0;
    appCacheUsage = 0;
    recorderCacheUsage = 0;
    currentBurningSpeed = 0;
    numWriters = 0;
    currentBurnTime = 0;
    currentBurnPhase = -1;
    return true;
}

// Prepares the handle completely before anything starts: the options are reset, the job is
// captured, the handle is made and given its settings, then the progress sheet opens, and the
// engine starts last.
void BaseLayoutWinCtlr::startBurnOfLayout(QObject* sender) {
    if (!validateBurningOptions())
        return;
    // The Burn Disc button (tag 1) closes the disc; any other sender leaves it open.
    closeDiscMethod = sender != nullptr && platform::kit::tag(sender) == 1 ? 1 : 2;
    // Taken once, so that the handle and the settings below all describe the same job.
    const SizeJob job = SnapshotSizeJob();
    // The shared data pointer is filled in along with the handle, and the timers read the burn's
    // progress through it. A handle of 0 means failure, and as no sheet is up yet, abandoning the
    // burn is enough.
    BPRef = CreateJobHandle(job, false, &runTimeSharedData);
    if (BPRef == 0) {
        std::fputs("BP_Create error....\n", stderr);
        abandonBurn();
        return;
    }
    // Speed, simulation, underrun protection and overburning concern a recorder and are skipped
    // when the destination is an image.
    if (!job.imageDestination()) {
        BP_SetWriteSpeed(BPRef, job.destination, static_cast<uint16_t>(job.speed));
        BP_SetSimulate(BPRef, job.simulate);
        applyUnderrunProtection(*this, job.destination);
        BP_SetOverburnBlocks(BPRef, agreedOverburnBlocks());
    }
    BP_SetCloseDisc(BPRef, job.closeDisc);
    BP_SetExpectCacheSize(BPRef, job.cacheKB);
    // Naming the class runs this very version, whatever a subclass defines. It comes after the
    // handle is made, because it opens the log only when BPRef is set, and before the engine
    // starts, because burnStartFailed expects the progress sheet to be up.
    BaseLayoutWinCtlr::BSstartDiscBurn(sender);
    startEngineBurn(*this);
}

// Turns the project window into its burning state: the options sheet goes, the progress sheet
// comes, the window shrinks, and with a handle present the clock and the log start.
void BaseLayoutWinCtlr::BSstartDiscBurn(QObject* /*sender*/) {
    platform::kit::Window* projectWindow = window();
    // Must be taken before the window shrinks, as RestoreWindowSize goes back to this size.
    originalFrameSize = projectWindow->frame();
    // ASalertOk and burnStartFailed read this flag to know that there is a window size to restore.
    windowIsSmall = true;
    if (auto* options = outlet<QDialog>(QStringLiteral("burnOptionSheet")))
        Sheet::end(options, 1);
    // Filled before the sheet opens, and before ShrinkWindowForProgress measures it with its texts
    // in place.
    FillProgressSheet();
    startBurnTimer();
    auto* cancel = outlet<QPushButton>(QStringLiteral("PSburnProgressCancelButton"));
    // Cancel stays off while the sheet is being put up, so PSburnCancel cannot be called halfway
    // through.
    cancel->setEnabled(false);
    auto* sheet = outlet<QDialog>(QStringLiteral("progressSheet"));
    Sheet::begin(sheet, projectWindow, [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    cancel->setEnabled(true);
    ShrinkWindowForProgress();
    // The progress sheet now keeps the user from editing.
    setLayoutsLockedForBurn(false);
    setWorking(Work::Burn, true);
    // Without a handle there is nothing to log or time, and no drive is marked as burning.
    if (BPRef == 0)
        return;
    // The date records when the run began, while the clock measures the time elapsed.
    burnTotalTime = QDateTime::currentDateTime();
    burnClock_.restart();
    OpenBurnLog();
    // ASalertOk sets the drive back to ready.
    if (!IsImageWriter(dstDriveRef) && updatedDeviceList() != nullptr)
        updatedDeviceList()->updateStatusStatus(dstDriveRef, kDriveBurning);
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

// Gives the fields their starting texts, skipping a widget that is not found. For an image, the
// speed and cache texts set here stay, because burnProgressFunction leaves them alone.
void BaseLayoutWinCtlr::FillProgressSheet() {
    auto field = [this](const char* name, const QString& text) {
        if (auto* label = outlet<QLabel>(QString::fromLatin1(name)))
            label->setText(text);
    };
    if (IsImageWriter(dstDriveRef)) {
        const QString none =
            platform::kit::format(QStringLiteral("(%@)"), GuiString(GuiKey("Not Available")));
        field("PSburnSpeedField", GuiString(GuiKey("Max Speed")));
        field("PSappCacheSizeField", none);
        field("PSrecorderCacheSizeField", none);
        field("PSburnDstDriveField", dstDriveRef == kImageFileDeviceRef
                                         ? GuiString(GuiKey("CD Image Writer"))
                                         : GuiString(GuiKey("ISO Image Writer")));
    } else {
        DeviceListManager* list = updatedDeviceList();
        field("PSburnDstDriveField",
              list != nullptr ? list->titleOfDriveInterface(dstDriveRef, true) : QString());
        // This is the chosen speed. It stands until the writer reports an actual speed other than
        // 0, the value validateBurningOptions sets as last shown.
        field("PSburnSpeedField", QStringLiteral("%1x").arg(burningSpeed));
        field("PSappCacheSizeField", QStringLiteral("(0MB)"));
        field("PSrecorderCacheSizeField",
              QStringLiteral("(%1)").arg(
                  list != nullptr ? list->driveCacheSize(list->getIndexOfDeviceByRef(dstDriveRef))
                                  : QString()));
    }
    field("PSburnModeField", GuiString(GuiKey("Phase Preparing")));
    field("PSburnTimeLapsedField", QStringLiteral("0:00"));
    if (auto* ring = outlet<BurnCustomProgress>(QStringLiteral("PSburnProgBar"))) {
        ring->resetPercentage();
        ring->update();
    }
    for (const char* name : {"PSappCacheProgBar", "PSrecorderCacheProgBar"})
        if (auto* bar = outlet<QProgressBar>(QString::fromLatin1(name)))
            bar->setValue(0);
}

void BaseLayoutWinCtlr::ShrinkWindowForProgress() {
    platform::kit::Window* projectWindow = window();
    // The sheet's size once its fields are filled; the one taken when the window loaded came
    // before its layout.
    if (auto* sheet = outlet<QDialog>(QStringLiteral("progressSheet"))) {
        const QSize hint = sheet->sizeHint();
        progressFrameSize.setSize(QSize(hint.width(), hint.height() - 22));
    }
    // With a hint of 400 by 300, the progress size becomes 400 by 278 and the window 420 by 308.
    const QSize small(progressFrameSize.width() + 20, progressFrameSize.height() + 30);
    // The window's top-left corner stays where it is.
    projectWindow->setFrameSize(small);
    // Read back from the window, so it holds the position as well as the size.
    smallFrameSize = projectWindow->frame();
    // Zooming would undo the small size. RestoreWindowSize enables the button again.
    projectWindow->setZoomButtonEnabled(false);
}

void BaseLayoutWinCtlr::RestoreWindowSize() {
    // Only the size is put back, so a window moved during the burn stays where the user left it.
    window()->setFrameSize(originalFrameSize.size());
    // The window is whole again, zoom included.
    window()->setZoomButtonEnabled(true);
    windowIsSmall = false;
}

void BaseLayoutWinCtlr::OpenBurnLog() {
    OpenBurnLogFor(dstDriveRef);
}

// The log is optional: if no temporary file can be had or opened, the burn goes on without one,
// and CloseBurnLog finds logRef null and does nothing.
void BaseLayoutWinCtlr::OpenBurnLogFor(deviceRef destination) {
    // Cleared first, so that the path of an earlier run cannot be appended a second time if no new
    // file is made.
    tempLogFile.clear();
    if (tmpFolderMgr != nullptr)
        tempLogFile = tmpFolderMgr->getTempFilePathBySizeDesiredName(4096);
    if (tempLogFile.isEmpty() || !QFileInfo::exists(tempLogFile))
        return;
    logRef = GU_Log_Open(platform::kit::nativePath(tempLogFile).constData());
    if (logRef == nullptr)
        return;
    // The shared data must already exist here, which BSstartDiscBurn ensures by checking BPRef.
    // From now on the engine has the same log at hand.
    runTimeSharedData->logFile = logRef;
    VYRUtils::writeLogFileHeaderDeviceRef(logRef, destination);
}

// Starts the clock and the log for a run without opening the progress sheet. endRunLog is its
// counterpart.
void BaseLayoutWinCtlr::beginRunLog(deviceRef destination) {
    burnTotalTime = QDateTime::currentDateTime();
    burnClock_.restart();
    OpenBurnLogFor(destination);
}

void BaseLayoutWinCtlr::endRunLog(int result, const QString& errorTitle,
                                  const QString& errorMessage) {
    // CloseBurnLog writes burnTime into the log, and only the polling or this line brings it up to
    // date.
    burnTime = secondsToTimeString(burnClock_.wholeSeconds());
    AppendRunLog(result, errorTitle, errorMessage);
}

void BaseLayoutWinCtlr::AppendRunLog(int result, const QString& errorTitle,
                                     const QString& errorMessage) {
    // The file is finished and closed before it is handed over for appending. The path is cleared
    // last so that the same log is not added twice.
    CloseBurnLog(result, errorTitle, errorMessage);
    if (!tempLogFile.isEmpty())
        VYRUtils::appendLogFileLater(tempLogFile);
    tempLogFile.clear();
}

// Writes the closing lines and gives the log up. A second call does nothing, since logRef is then
// null. tempLogFile is kept, because the callers still need the path for appending.
void BaseLayoutWinCtlr::CloseBurnLog(int result, const QString& errorTitle,
                                     const QString& errorMessage) {
    if (logRef == nullptr)
        return;
    VYRUtils::writeLogFileEndResultTimeErrorTitleErrorMsg(logRef, static_cast<uint32_t>(result),
                                                          burnTime, errorTitle, errorMessage);
    // Taken from the shared data before the log is closed, so that no closed log stays within the
    // engine's reach.
    if (runTimeSharedData != nullptr)
        runTimeSharedData->logFile = nullptr;
    GU_Log_Close(logRef);
    logRef = nullptr;
}

// ---- poll ----

void BaseLayoutWinCtlr::burnProgressFunction(Timer& /*timer*/) {
    // Runs on the window's timer and reads what the engine's threads publish, so there is nothing
    // to show until the shared data and its writers exist.
    BP_RuntimeSharedData* shared = runTimeSharedData;
    if (shared == nullptr || shared->writers == nullptr)
        return;
    BP_WriterRTInfo& writer = shared->writers[0];
    // All three flags are needed. With a thread still at work the burn must not be ended, because
    // the result sheet leads on to ASalertOk, which frees the handle. The result passed on is
    // provisional, and burnCompleted settles it from the writer's data.
    if (writer.bWriteThreadDone.load() && shared->bReadDone.load() && shared->bAbort.load()) {
        burnCompleted(writer.errorCode.load() != 0 ? kBurnFailed : kBurnCompleted);
        return;
    }
    // Loaded once, so that the comparison, the switch and the stored value all see the same phase
    // even if the writer moves on meanwhile.
    const int16_t phase = writer.phase.load();
    QString mode;
    if (phase != currentBurnPhase) {
        switch (phase) {
            case kPhasePreparing:
                mode = GuiString(GuiKey("Phase Preparing"));
                break;
            case kPhaseFillingCache:
                mode = GuiString(GuiKey("Phase Fill Up Cache"));
                break;
            case kPhaseWriting:
                mode = simulateWrite && !IsImageWriter(dstDriveRef)
                           ? GuiString(GuiKey("Phase Simulating Data"))
                           : GuiString(GuiKey("Phase Writing Data"));
                break;
            case kPhaseClosingSession:
                mode = GuiString(GuiKey("Phase Closing Session"));
                break;
            default:
                mode = GuiString(GuiKey("Phase Preparing"));
                break;
        }
        // An unknown phase is shown as preparing but not remembered, so the next poll looks at it
        // again.
        if (phase >= kPhasePreparing && phase <= kPhaseClosingSession)
            currentBurnPhase = phase;
    }
    // Kilobytes to whole megabytes: 8192 gives 8, and anything below 1024 gives 0.
    const uint32_t cacheMB = shared->cacheSizeKB >> 10;
    if (cacheMB != appCacheSize && !IsImageWriter(dstDriveRef)) {
        appCacheSize = cacheMB;
        if (auto* field = outlet<QLabel>(QStringLiteral("PSappCacheSizeField")))
            field->setText(QStringLiteral("(%1 MB)").arg(cacheMB));
    }
    // An empty mode means that the phase has not changed, and the label is left alone.
    if (!mode.isEmpty())
        if (auto* field = outlet<QLabel>(QStringLiteral("PSburnModeField")))
            field->setText(mode);
    UpdateCacheBars(writer);
    UpdateElapsedTime();
    UpdatePercentage(writer);
    const uint16_t speed = writer.actualBurnSpeed.load();
    if (!IsImageWriter(dstDriveRef) && speed != currentBurningSpeed) {
        currentBurningSpeed = speed;
        if (auto* field = outlet<QLabel>(QStringLiteral("PSburnSpeedField")))
            field->setText(QStringLiteral("%1x").arg(speed));
    }
}

void BaseLayoutWinCtlr::UpdateCacheBars(const BP_WriterRTInfo& writer) {
    // Capped before the comparison, so values that wander above 100 count as unchanged and cause
    // no redraw.
    const uint32_t recorder = std::min<uint32_t>(writer.driveCacheUsage.load(), 100);
    if (recorder != recorderCacheUsage) {
        recorderCacheUsage = recorder;
        if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSrecorderCacheProgBar")))
            bar->setValue(CacheBarValue(recorder));
    }
    const uint16_t app = std::min<uint16_t>(runTimeSharedData->appCacheUsage.load(), uint16_t{100});
    if (app != appCacheUsage) {
        appCacheUsage = app;
        if (auto* bar = outlet<QProgressBar>(QStringLiteral("PSappCacheProgBar")))
            bar->setValue(CacheBarValue(app));
    }
}

void BaseLayoutWinCtlr::UpdateElapsedTime() {
    const double seconds = burnClock_.wholeSeconds();
    // The clock gives whole seconds, so the doubles compare exactly, and of the five polls in a
    // second about one rewrites the text.
    if (seconds == currentBurnTime)
        return;
    currentBurnTime = seconds;
    burnTime = secondsToTimeString(seconds);
    if (auto* field = outlet<QLabel>(QStringLiteral("PSburnTimeLapsedField")))
        field->setText(burnTime);
}

void BaseLayoutWinCtlr::UpdatePercentage(const BP_WriterRTInfo& writer) {
    const uint32_t total = runTimeSharedData->totalBlocks.load();
    const uint32_t written = writer.sectorsWritten.load();
    // 50,000 of 200,000 blocks gives 25. The product is taken in 64 bits because 50,000,000
    // sectors times 100 no longer fits in 32. A total of 0, before the size is known, gives 0
    // instead of a division by zero, and more sectors than planned still show 100.
    const int percent =
        total == 0 ? 0 : static_cast<int>(std::min<uint64_t>(uint64_t{written} * 100 / total, 100));
    auto* ring = outlet<BurnCustomProgress>(QStringLiteral("PSburnProgBar"));
    if (ring != nullptr && percent != ring->percentage()) {
        ring->setPercentage(percent);
        ring->update();
    }
}

// ---- cancel ----

void BaseLayoutWinCtlr::PSburnCancel(QObject* /*sender*/) {
    // The flags only ask the threads to stop. The wait for them is left to
    // cancelBurnProgressFunction, so the interface does not block.
    if (runTimeSharedData != nullptr) {
        runTimeSharedData->bAbort = true;
        if (runTimeSharedData->writers != nullptr)
            runTimeSharedData->writers[0].bForceQuit = true;
    }
    // With bAbort now set, burnProgressFunction would take the finished threads for an ordinary
    // end and report a completed or failed burn, so its timer has to stop first.
    stopBurnTimer();
    if (auto* field = outlet<QLabel>(QStringLiteral("PSburnModeField")))
        field->setText(GuiString(GuiKey("Burn Cancelling")));
    startCancelBurnTimer();
}

void BaseLayoutWinCtlr::cancelBurnProgressFunction(Timer& /*timer*/) {
    // While the engine is still being started the cancel waits, whatever the flags say.
    if (engineStarting)
        return;
    BP_RuntimeSharedData* shared = runTimeSharedData;
    // Both the reader and the writer must be done. Without shared data or writers there is no
    // thread to wait for, and the cancel ends at once.
    if (shared != nullptr && shared->writers != nullptr &&
        !(shared->bReadDone.load() && shared->writers[0].bWriteThreadDone.load()))
        return;
    // The timer repeats, so it is stopped before burnCompleted to keep the result from being
    // reported twice.
    stopCancelBurnTimer();
    burnCompleted(kBurnCancelled);
}

// ---- result ----

namespace {

int ResultOf(BP_BurnOutcome outcome) {
    switch (outcome) {
        case BP_BurnOutcome::kCompleted:
            return kBurnCompleted;
        case BP_BurnOutcome::kCancelled:
            return kBurnCancelled;
        case BP_BurnOutcome::kFailed:
            break;
    }
    // A failure, and any outcome not listed above, counts as failed.
    return kBurnFailed;
}

}  // namespace

// The common end of a burn, whether completed, cancelled or failed. It settles the result, swaps
// the progress sheet for the result sheet and may start verifying. The handle stays alive, because
// the writer's data is read throughout; ASalertOk frees it.
void BaseLayoutWinCtlr::burnCompleted(int result) {
    stopBurnTimer();
    // Null when the burn got no writers, which is why each use below checks it.
    const BP_WriterRTInfo* writer =
        runTimeSharedData != nullptr && runTimeSharedData->writers != nullptr
            ? &runTimeSharedData->writers[0]
            : nullptr;
    // The result the disc bears out: a cancel that came as the last session closed stopped
    // nothing.
    if (writer != nullptr && writer->bWriteThreadDone.load())
        result = ResultOf(
            BP_BurnOutcomeOf(writer->errorCode.load(), result == kBurnCancelled, writer->discEnd));
    if (auto* ring = outlet<BurnCustomProgress>(QStringLiteral("PSburnProgBar")))
        ring->resetPercentage();
    for (const char* name : {"PSappCacheProgBar", "PSrecorderCacheProgBar"})
        if (auto* bar = outlet<QProgressBar>(QString::fromLatin1(name)))
            bar->setValue(0);
    platform::kit::Window* projectWindow = window();
    // A window in the dock would hide the result sheet, so it is brought back first.
    if (projectWindow->isMiniaturized())
        projectWindow->deminiaturize();
    Sheet::end(outlet<QDialog>(QStringLiteral("progressSheet")), 1);

    QString message;
    switch (result) {
        case kBurnCompleted:
            message = platform::kit::format(QStringLiteral("%@ %@: %@"),
                                            GuiString(GuiKey("Burn Complete")),
                                            GuiString(GuiKey("Time Elapsed")), burnTime);
            break;
        case kBurnCancelled:
            message = GuiString(GuiKey("Burn Cancelled"));
            break;
        case kBurnFailed:
            message = GuiString(GuiKey("Burn Error"));
            break;
        default:
            message = GuiString(GuiKey("Burn Complete"));
            break;
    }
    outlet<QLabel>(QStringLiteral("ASMsgField"))->setText(message);
    QString errorTitle;
    QString errorMessage;
    // Follows the writer's error code and not the result, so a cancelled burn that also hit an
    // error counts as failed here.
    const bool failed = writer != nullptr && writer->errorCode.load() != 0;
    if (failed) {
        ErrorManager::returnErrorStringsOfWriter(*writer, &errorTitle, &errorMessage);
        // For source files that were not found, the texts are built from the recorded problems,
        // with the general wording passed along.
        if (writer->errorCode.load() == engine_error::kSourceFileNotFound) {
            errorTitle = sourceProblemsTitle(runTimeSharedData->sourceProblems, errorTitle);
            errorMessage = sourceProblemsText(runTimeSharedData->sourceProblems, errorMessage);
        }
    }
    // A copy whose source blocks went onto the disc as silence says so, error or none.
    QString unreadTitle;
    QString unreadMessage;
    const bool unread = runTimeSharedData != nullptr &&
                        ErrorManager::unreadableBlocksTitleMessage(runTimeSharedData->unreadable,
                                                                   &unreadTitle, &unreadMessage);
    if (unread) {
        // An error keeps its own title. The note on unreadable blocks then follows its message on
        // a new line.
        if (!failed)
            errorTitle = unreadTitle;
        errorMessage += (failed ? QStringLiteral("\n") : QString()) + unreadMessage;
    }
    // What the disc now holds, after a failure or a cancel.
    const QString disc =
        writer != nullptr ? QString::fromStdString(BP_DiscEndSentence(writer->discEnd)) : QString();
    // After a cancel, the state of the disc replaces the texts gathered so far; otherwise it is
    // added beneath them.
    if (!disc.isEmpty() && result == kBurnCancelled) {
        errorTitle = GuiString(GuiKey("Cancelled Disc Title"));
        errorMessage = disc;
    } else if (!disc.isEmpty()) {
        errorMessage += (errorMessage.isEmpty() ? QString() : QStringLiteral("\n")) + disc;
    }
    if (failed || unread || !disc.isEmpty()) {
        outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->setText(errorTitle);
        outlet<QLabel>(QStringLiteral("ASErrorMsgField"))->setText(errorMessage);
    } else {
        // The sheet is used again for each burn, so the texts of an earlier one have to be
        // overwritten.
        outlet<QLabel>(QStringLiteral("ASErrorTitleField"))
            ->setText(GuiString(GuiKey("No Errors")));
        outlet<QLabel>(QStringLiteral("ASErrorMsgField"))->clear();
    }
    const bool recorder = !IsImageWriter(dstDriveRef);
    auto* labelButton = outlet<QPushButton>(QStringLiteral("ASLabelSoftwareButton"));
    labelButton->setVisible(result == kBurnCompleted && recorder);
    auto* ok = outlet<QPushButton>(QStringLiteral("ASOkButton"));
    auto* verifyBar = outlet<QProgressBar>(QStringLiteral("verifyProgress"));
    auto* verifyCancel = outlet<QPushButton>(QStringLiteral("verifyCancelButton"));
    auto* verifySwitch = outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
    // Copies, audio discs, SVCDs and VCDs are not verified, even with the switch on.
    const bool noVerifyKind = currentLayoutType == kLayoutDeviceCopy ||
                              currentLayoutType == kLayoutAudio ||
                              currentLayoutType == kLayoutSVCD || currentLayoutType == kLayoutVCD;
    // beginVerifyPass stands last because calling it has an effect: it is reached only once every
    // other condition holds. If it returns false, the burn ends as one without verifying.
    const bool verifies = verifySwitch != nullptr && verifySwitch->isChecked() &&
                          result == kBurnCompleted && recorder && !noVerifyKind &&
                          beginVerifyPass();
    if (!verifies) {
        ok->setEnabled(true);
        verifyBar->hide();
        verifyHidden = true;
        verifyCancel->setEnabled(false);
        verifyCancel->hide();
        if (currentLayoutType == kLayoutMP3)
            RestoreMp3Layout();
        // The log is closed here only when no verifying follows. Otherwise it stays open beyond
        // this method.
        CloseBurnLog(result, errorTitle, errorMessage);
    }
    ok->setEnabled(false);
    labelButton->setEnabled(false);
    auto* sheet = outlet<QDialog>(QStringLiteral("alertSheet"));
    retitleSheet(sheet, GuiString(GuiKey("Burn Result Title")));
    Sheet::begin(sheet, projectWindow, [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    projectWindow->setZoomButtonEnabled(false);
    // Both buttons were off while the sheet was put up. OK stays off during verifying, so
    // ASalertOk cannot free the handle under the running pass.
    ok->setEnabled(!verifies);
    labelButton->setEnabled(recorder);
}

void BaseLayoutWinCtlr::RestoreMp3Layout(const std::function<void()>& then) {
    // The work may run after this method has returned, so the callback is captured by value. It is
    // called only if an MP3 tree was there to be swapped back.
    afterSaving([this, then] {
        Mp3LayoutModel* mp3 = mp3Model();
        if (mp3 == nullptr || mp3->treeData() == nullptr)
            return;
        mp3->swapDictWithTree();
        if (mp3->isAutorunMP3CD())
            mp3->deleteAutoRunMP3CDNodes();
        // The view is reloaded last, once the tree has been swapped and the autorun nodes removed,
        // so that it does not go on showing nodes that are gone.
        if (auto* outline = outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView")))
            outline->reloadData();
        // Calling an empty std::function throws, hence the test.
        if (then)
            then();
    });
}

// Closes the result sheet and undoes what the start of the burn set up: window size, drive status,
// handle, log and working state.
void BaseLayoutWinCtlr::ASalertOk(QObject* /*sender*/) {
    Sheet::end(outlet<QDialog>(QStringLiteral("alertSheet")), 1);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
    // The window is small only after a burn that shrank it. In any other case there is nothing to
    // undo, and a second call stops here.
    if (!windowIsSmall)
        return;
    RestoreWindowSize();
    DeviceListManager* list = updatedDeviceList();
    // A ref of 0 is no drive. A real recorder is set back to ready and its disc ejected.
    if (!IsImageWriter(dstDriveRef) && dstDriveRef != 0) {
        if (list != nullptr)
            list->updateStatusStatus(dstDriveRef, kDriveReady);
        MMC_SenseData ejectSense{};
        GDT_Eject(dstDriveRef, &ejectSense, true);
    }
    // In a copy the source drive was in use as well. An image file as source has no status to
    // reset.
    if (srcDriveRef != 0 && srcDriveRef != kImageFileDeviceRef && list != nullptr)
        list->updateStatusStatus(srcDriveRef, kDriveReady);
    // Freed only now, because the result sheet and verifying may still need its data. The shared
    // data came with the handle, so its pointer goes at the same moment, and a late tick finds
    // null.
    if (BPRef != 0) {
        freeBurnHandleOffMainThread(BPRef);
        BPRef = 0;
        runTimeSharedData = nullptr;
    }
    if (!tempLogFile.isEmpty())
        VYRUtils::appendLogFileLater(tempLogFile);
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
    outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->setText(GuiString(GuiKey("No Errors")));
    outlet<QLabel>(QStringLiteral("ASErrorMsgField"))->clear();
    setWorking(Work::Burn, false);
    // The desktop's automounter mounts new media by itself.
}

// Ends the log without any error text. The time written is the last burnTime, as the clock is not
// read here.
void BaseLayoutWinCtlr::finishRunLogOfDisc(int result) {
    AppendRunLog(result, QString(), QString());
}

// ---- a burn that did not start ----

void BaseLayoutWinCtlr::burnStartFailed(int16_t code, const MMC_SenseData& failureSense) {
    // The engine refused the burn after the progress sheet had opened. The sheet and the window
    // size are undone here, and the user gets an alert in place of the result sheet.
    stopBurnTimer();
    Sheet::end(outlet<QDialog>(QStringLiteral("progressSheet")), 1);
    if (windowIsSmall)
        RestoreWindowSize();
    // A plan refused as larger than its disc names its figures, and a copy that track at once
    // would not keep its points, kept before the handle goes.
    const PlanRefusal refusal = PlanRefusal::Of(runTimeSharedData);
    QString title;
    QString message;
    ErrorManager::returnRefusalStrings(code, &failureSense, &refusal, &title, &message);
    // Has to come before the handle is freed, because CloseBurnLog still writes to the shared
    // data.
    CloseBurnLog(kBurnFailed, title, message);
    if (!tempLogFile.isEmpty())
        VYRUtils::appendLogFileLater(tempLogFile);
    if (BPRef != 0) {
        freeBurnHandleOffMainThread(BPRef);
        BPRef = 0;
        runTimeSharedData = nullptr;
    }
    if (srcDriveRef != 0 && srcDriveRef != kImageFileDeviceRef && updatedDeviceList() != nullptr)
        updatedDeviceList()->updateStatusStatus(srcDriveRef, kDriveReady);
    abandonBurn();
    // Shown last, when the progress sheet is gone and the burn is abandoned. The refusal is a
    // local object, so it outlasts the handle.
    ErrorManager::displayRefusal(code, window(), &failureSense, &refusal);
}

// ---- keeping a copy's temporary image ----

void BaseLayoutWinCtlr::promptSaveTempImage(const QString& path) {
    // An empty path means that there is no image to offer.
    if (path.isEmpty())
        return;
    // The callback holds a share of the panel, which keeps it alive until the user answers.
    auto panel = std::make_shared<platform::kit::SavePanel>();
    panel->setTitle(GuiString(GuiKey("Save Image")));
    panel->setRequiredFileType(QStringLiteral("qrz"));
    panel->setDirectory(VYRUtils::getUserDocumentDirectoryPath());
    panel->setNameFieldStringValue(
        QStringLiteral("%1.%2").arg(GuiString(GuiKey("PYQ_CDImage")), QStringLiteral("qrz")));
    // The panel may answer after the window has gone (its answer comes on a later turn).
    panel->beginSheetForDirectory(window(), [this, alive = alive_.flag, panel, path](int code) {
        // The flag is a captured copy and is tested before any member is touched.
        if (*alive)
            saveTempImagePanelDidEndReturnCodeContextInfo(code, panel->filename(), path);
    });
}

void BaseLayoutWinCtlr::saveTempImagePanelDidEndReturnCodeContextInfo(int returnCode,
                                                                      const QString& chosen,
                                                                      const QString& imagePath) {
    if (returnCode == 1 && !chosen.isEmpty()) {
        KeepTemporaryImage(imagePath, chosen);
        return;
    }
    // The user declined. The image is deleted only for a device copy and only if it lies in the
    // temporary folder, so a file kept elsewhere is left alone.
    if (currentLayoutType == kLayoutDeviceCopy && !imagePath.isEmpty() && tmpFolderMgr != nullptr &&
        tmpFolderMgr->isInsideTempFolder(imagePath))
        // Freeing a DVD image's blocks takes a while on some file systems.
        platform::kit::detachThread([imagePath] { QFile::remove(imagePath); });
}

// Starts moving the image in the background and opens a progress sheet.
// imageKeepingProgressFunction then polls the work five times a second and closes the sheet when
// it ends.
void BaseLayoutWinCtlr::KeepTemporaryImage(const QString& imagePath, const QString& chosen) {
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    auto* bar = outlet<QProgressBar>(QStringLiteral("PSprogressBar"));
    auto* cancel = outlet<QPushButton>(QStringLiteral("PSImageCancelButton"));
    // A set imageKeeping_ marks a move in progress; the polling function stops its timer when it
    // finds null.
    imageKeeping_ = std::make_unique<ImageKeeping>(imagePath, chosen);
    setWorking(Work::KeepImage, true);
    outlet<QLabel>(QStringLiteral("PSTitleField"))->setText(GuiString(GuiKey("Save Image")));
    outlet<QLabel>(QStringLiteral("PStextField"))->setText(QFileInfo(chosen).fileName());
    bar->setRange(0, 100);
    bar->setValue(0);
    cancel->setEnabled(true);
    cancel->show();
    // The end handler is empty because the polling function does all the closing work itself.
    Sheet::begin(sheet, window(), [](int) {});
    imageKeepingTimer_ = platform::kit::Timer::scheduled(
        0.2, true, [this](platform::kit::Timer& timer) { imageKeepingProgressFunction(timer); },
        window());
}

void BaseLayoutWinCtlr::imageKeepingProgressFunction(platform::kit::Timer& timer) {
    if (imageKeeping_ == nullptr) {
        timer.invalidate();
        return;
    }
    const auto result = imageKeeping_->result();
    // No result yet means that the move is still running, so only the bar advances.
    if (!result) {
        outlet<QProgressBar>(QStringLiteral("PSprogressBar"))->setValue(imageKeeping_->percent());
        return;
    }
    timer.invalidate();
    // Ownership moves to a local, which leaves the member free for another attempt while the image
    // path, the chosen path and the reason stay readable below.
    const std::unique_ptr<ImageKeeping> ended = std::move(imageKeeping_);
    setWorking(Work::KeepImage, false);
    auto* sheet = outlet<QDialog>(QStringLiteral("PSWindow"));
    if (Sheet::isAttached(sheet))
        Sheet::end(sheet, 1);
    // Other results end quietly. After a failure the user can choose again, which leads back
    // through promptSaveTempImage to a new move.
    if (*result == platform::kit::FileMoveResult::kFailed)
        OfferAnotherFolder(ended->image(), ended->chosen(), ended->reason());
}

// The image stays in the temporary folder, which goes at quit: the user is told why it could
// not be kept where chosen and may choose again.
void BaseLayoutWinCtlr::OfferAnotherFolder(const QString& image, const QString& chosen,
                                           const QString& reason) {
    const QString message =
        platform::kit::format(GuiString(GuiKey("Temporary Image Not Moved")), chosen, reason);
    const QStringList buttons{GuiString(GuiKey("Choose Another Folder")),
                              GuiString(GuiKey("Leave It"))};
    platform::kit::beep();
    platform::kit::Alert::beginSheet(
        window(), platform::kit::AlertStyle::Warning, GuiString(GuiKey("Save Image")), message,
        buttons, [this, alive = alive_.flag, image](int code) {
            // The answer may come much later, so both the controller and the image are checked
            // again before the panel is reopened.
            if (*alive && code == platform::kit::kAlertFirstButtonReturn &&
                QFileInfo::exists(image))
                promptSaveTempImage(image);
        });
}

void BaseLayoutWinCtlr::CancelImageKeeping() {
    // The worker stops at its next block and leaves the temporary image where it was, which
    // goes with the temporary folders.
    imageKeeping_->cancel();
    // One request is enough, and the disabled button shows that it was taken.
    outlet<QPushButton>(QStringLiteral("PSImageCancelButton"))->setEnabled(false);
}

}  // namespace gui
