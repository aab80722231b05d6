// The progress of a multiple copy: every entry follows its writer, a recorder is cancelled
// alone or all together, and the result names each recorder that failed, in the sheet and in
// the burn log.

#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/Utilities/GeneralUtilities.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/MultipleCopyWindow/MultipleCDCopyWinCtlr.h"
#include "GUI/MultipleCopyWindow/MultipleCopyRules.h"
#include "GUI/Services/ElapsedTime.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using platform::kit::Sheet;
using platform::kit::Timer;

// Seconds between two ticks of the progress timer.
constexpr double kProgressSeconds = 0.8;
// Statuses kept in an entry, in the same number space as the statuses of entryOfPhase: 5 is also
// the status of the error phase and 7 that of the finished phase, while 6 comes from no phase.
constexpr int kCancellingStatus = 6;
constexpr int kFinishedCancellingStatus = 7;
constexpr int kErrorOutStatus = 5;

// A recorder as the result sheet names it.
QString RecorderTitle(const DeviceListManager* drives, deviceRef ref) {
    // Without a drive list the bare reference number stands in for the title.
    return drives != nullptr ? drives->titleOfDriveInterface(ref, true) : QString::number(ref);
}

void SetLabel(QLabel* label, const QString& text) {
    if (label != nullptr)
        label->setText(text);
}

}  // namespace

// Starts the repeating tick that follows the writers. A second call while the timer exists changes
// nothing, so two timers never poll the same job.
void MultipleCDCopyWinCtlr::startMultipleBurnTimer() {
    if (refreshTimer != nullptr)
        return;
    refreshTimer = Timer::scheduled(
        kProgressSeconds, true, [this](Timer& timer) { multipleBurnTimerFunction(timer); },
        window());
}

// Clearing the pointer is what lets startMultipleBurnTimer make a new timer. The call may come
// with no timer running, as when burnCompleted follows a cancel that has already stopped it.
void MultipleCDCopyWinCtlr::stopMultipleBurnTimer() {
    if (refreshTimer != nullptr)
        refreshTimer->invalidate();
    refreshTimer = nullptr;
}

// One tick of a running copy. It first looks at all writers to see whether the job is over, and
// otherwise brings each entry and the shared fields up to date.
void MultipleCDCopyWinCtlr::multipleBurnTimerFunction(Timer& /*timer*/) {
    BP_RuntimeSharedData* shared = runTimeSharedData;
    if (shared == nullptr)
        return;
    const uint32_t writers = shared->numWriters;
    bool allDone = true;
    bool anyError = false;
    for (uint32_t i = 0; i < writers; ++i) {
        allDone = allDone && shared->writers[i].bWriteThreadDone.load();
        anyError = anyError || shared->writers[i].errorCode.load() != 0;
    }
    // With every writer done, the abort flag goes up, but the job ends on a tick that also finds
    // bReadDone set. Until then the ticks go on updating the entries.
    if (allDone)
        shared->bAbort = true;
    if (shared->bAbort && allDone && shared->bReadDone) {
        burnCompleted(anyError ? kBurnFailed : kBurnCompleted);
        // burnCompleted has deleted the engine's job by now, so nothing after it may touch shared.
        return;
    }
    const DeviceListManager* drives = updatedDeviceList();
    // Entry i belongs to writer i. The loop stops at the shorter of the two, so neither array is
    // read past its end.
    for (size_t i = 0; i < driveProgressListArray.size() && i < writers; ++i) {
        MultipleCDEntry& entry = *driveProgressListArray[i];
        BP_WriterRTInfo& writer = shared->writers[i];
        // Either a cancel of the whole job or one of this entry alone leads here. The quit flag is
        // raised for this writer only, and the other recorders go on copying.
        if (cancelBurning || entry.isCancelled()) {
            entry.setCancelEnable(false);
            writer.bForceQuit = true;
            if (writer.bWriteThreadDone.load()) {
                // A writer that ended with an error keeps the error text even though it was told
                // to quit; otherwise the entry reads as finished cancelling.
                const bool failed = writer.phase.load() == kPhaseEndedWithError;
                entry.setStatusString(failed ? GuiString(GuiKey("Phase ErrorOut"))
                                             : GuiString(GuiKey("Burn Finished Cancelling")));
                entry.setCurrentStatus(failed ? kErrorOutStatus : kFinishedCancellingStatus);
                entry.setProgressIndeterminate(false);
            } else {
                entry.setStatusString(GuiString(GuiKey("Burn Cancelling")));
                entry.setCurrentStatus(kCancellingStatus);
                entry.setProgressIndeterminate(true);
            }
        } else {
            FollowWriter(entry, writer);
        }
        // The title is looked up until the entry has one, so a drive list that was not there on an
        // early tick is made up for later.
        if (!entry.hasDriveString() && drives != nullptr)
            entry.setDriveString(drives->titleOfDriveInterface(writer.deviceRef, true));
    }
    ShowJobFields(true);
}

// Copies a writer's phase, speed and progress into its entry, touching a widget just where the
// shown value differs. The caller must have checked runTimeSharedData, which is read here for the
// total.
void MultipleCDCopyWinCtlr::FollowWriter(MultipleCDEntry& entry, const BP_WriterRTInfo& writer) {
    const EntryOfPhase rule = entryOfPhase(writer.phase.load());
    // A phase without a rule of its own rewrites its text on each tick and leaves the entry's
    // status alone. The next known phase then still counts as a change and is shown.
    if (rule.everyTick) {
        entry.setStatusString(GuiString(rule.textKey));
    } else if (entry.currentStatus() != rule.status) {
        entry.setStatusString(GuiString(rule.textKey));
        entry.setCurrentStatus(rule.status);
        if (rule.disableCancel)
            entry.setCancelEnable(false);
        // Marking a failed recorder does not list it among the cancelled ones, since
        // CancelledWriters passes over writers with an error code.
        if (rule.markCancelled)
            entry.cancelBurn();
    }
    const int speed = writer.actualBurnSpeed.load();
    if (speed != entry.currentSpeed()) {
        entry.setSpeedString(QStringLiteral("%1X").arg(speed));
        entry.setCurrentSpeed(speed);
    }
    // Both sides are compared as whole percents: 90000 of 360000 sectors give 25, and the bar is
    // left alone until the result reaches 26.
    const uint32_t shown =
        entryPercent(writer.sectorsWritten.load(), runTimeSharedData->totalBlocks);
    if (static_cast<int>(shown) != static_cast<int>(entry.progressValue()))
        entry.setProgressValue(shown);
}

// Fills the fields that belong to the whole job. Each value is compared with the last one shown,
// so a label is written on change and not on every tick. Both timer functions check the shared
// data before they call this.
void MultipleCDCopyWinCtlr::ShowJobFields(bool clampCache) {
    BP_RuntimeSharedData* shared = runTimeSharedData;
    // Whole megabytes, rounded down: 8192 KB shows as 8, and 1500 KB as 1.
    const uint32_t cacheMB = shared->cacheSizeKB / 1024;
    if (cacheMB != lastCacheMB_) {
        lastCacheMB_ = cacheMB;
        SetLabel(outlet<QLabel>(QStringLiteral("customProgressAppCacheSizeField")),
                 QStringLiteral("(%1 MB)").arg(cacheMB));
    }
    if (static_cast<int>(shared->numWriters) != lastWriters_) {
        lastWriters_ = shared->numWriters;
        numWriters = shared->numWriters;
        SetLabel(outlet<QLabel>(QStringLiteral("customNumberDiscsField")),
                 QString::number(lastWriters_));
    }
    appCacheUsage = shared->appCacheUsage.load();
    // While copying, the bar shows full from 90 percent up; during a cancel it shows the raw
    // usage, so that 93 stays 93. setValue is capped at 100 in either case, as a larger value lies
    // outside the bar's range.
    const int bar = clampCache ? cacheBarValue(appCacheUsage) : static_cast<int>(appCacheUsage);
    if (bar != lastCacheBar_) {
        lastCacheBar_ = bar;
        if (auto* cache = outlet<QProgressBar>(QStringLiteral("customProgressAppCacheProg")))
            cache->setValue(std::min(bar, 100));
    }
    // Wall clock time since burnTotalTime, in whole seconds. The string made here is kept in
    // burnTime, which burnCompleted later puts into its message and the log.
    const int64_t seconds = burnTotalTime.secsTo(QDateTime::currentDateTime());
    if (seconds != lastSeconds_) {
        lastSeconds_ = seconds;
        currentBurnTime = static_cast<double>(seconds);
        burnTime = secondsToTimeString(currentBurnTime);
        SetLabel(outlet<QLabel>(QStringLiteral("customProgressTimeLapsedField")), burnTime);
    }
}

// ---- cancel ----

void MultipleCDCopyWinCtlr::cancelAllProcess(QObject* /*sender*/) {
    // The button goes off at once, so a second click cannot start the cancel again.
    if (auto* button = outlet<QPushButton>(QStringLiteral("customProgressCancelAllButton")))
        button->setEnabled(false);
    // Set even when there is no shared data yet, since the engine may still be starting; the
    // cancel timer's ticks then return early.
    cancelBurning = true;
    if (runTimeSharedData != nullptr) {
        runTimeSharedData->bAbort = true;
        for (uint32_t i = 0; i < runTimeSharedData->numWriters; ++i)
            runTimeSharedData->writers[i].bForceQuit = true;
    }
    // The timers change places because they end the job differently: the progress tick reports
    // completed or failed, the cancel tick reports kBurnCancelled. Were both running, the first to
    // see the end would decide the result.
    stopMultipleBurnTimer();
    startCancelBurnTimer();
}

void MultipleCDCopyWinCtlr::cancelBurnProgressFunction(Timer& /*timer*/) {
    BP_RuntimeSharedData* shared = runTimeSharedData;
    // Nothing is read while the engine is still starting or before it has handed over its shared
    // data.
    if (shared == nullptr || engineStarting)
        return;
    const DeviceListManager* drives = updatedDeviceList();
    bool allFinished = true;
    for (size_t i = 0; i < driveProgressListArray.size() && i < shared->numWriters; ++i) {
        MultipleCDEntry& entry = *driveProgressListArray[i];
        const BP_WriterRTInfo& writer = shared->writers[i];
        entry.setCancelEnable(false);
        // A writer counts as ended when it has been told to quit and its thread is done. One that
        // is still busy holds the whole cancel open.
        const bool ended = writer.bForceQuit && writer.bWriteThreadDone.load();
        if (ended) {
            entry.setStatusString(GuiString(GuiKey("Burn Finished Cancelling")));
            entry.setProgressIndeterminate(false);
        } else {
            entry.setStatusString(GuiString(GuiKey("Burn Cancelling")));
            entry.setProgressIndeterminate(true);
            allFinished = false;
        }
        const int speed = writer.actualBurnSpeed.load();
        if (speed != entry.currentSpeed()) {
            entry.setSpeedString(QStringLiteral("%1X").arg(speed));
            entry.setCurrentSpeed(speed);
        }
        if (drives != nullptr)
            entry.setDriveString(drives->titleOfDriveInterface(writer.deviceRef, true));
    }
    ShowJobFields(false);
    // The reader must have stopped as well, because burnCompleted deletes the job that holds the
    // shared data.
    if (allFinished && shared->bReadDone) {
        stopCancelBurnTimer();
        burnCompleted(kBurnCancelled);
    }
}

// ---- the result ----

void MultipleCDCopyWinCtlr::burnCompleted(int result) {
    // Both timer functions end a job here. The order matters: the result is settled and the
    // failed, cancelled and unread parts are collected while runTimeSharedData and the entries
    // exist; closing the progress sheet removes the entries, and BP_Delete ends the shared data.
    // The log stays open until its closing record is written, and the alert sheet comes last, when
    // its texts are complete.
    stopMultipleBurnTimer();
    // Every disc complete: a cancel came too late to stop anything.
    if (result == kBurnCancelled && runTimeSharedData != nullptr &&
        runTimeSharedData->numWriters != 0 && UnfinishedWriters().empty())
        result = kBurnCompleted;
    // Every recorder cancelled on its own before its disc was done: nothing was copied.
    if (result == kBurnCompleted && runTimeSharedData != nullptr &&
        runTimeSharedData->numWriters != 0 &&
        CancelledWriters().size() == runTimeSharedData->numWriters)
        result = kBurnCancelled;
    // The entries go with the progress sheet.
    const std::vector<uint32_t> cancelledWriters = CancelledWriters();
    if (startedCopyToHDFirst) {
        // Cleared before the source is selected again, so this step is taken once for each copy
        // that went to disk first.
        startedCopyToHDFirst = false;
        // The temporary image stays until OK offers to keep it.
        if (SelectSourceBeforeCopy())
            toggleSource(nullptr);
    }
    SetLabel(outlet<QLabel>(QStringLiteral("customProgressAppCacheSizeField")),
             QStringLiteral("(0MB)"));
    SetLabel(outlet<QLabel>(QStringLiteral("customNumberDiscsField")), QStringLiteral("0"));
    SetLabel(outlet<QLabel>(QStringLiteral("customProgressTimeLapsedField")),
             QStringLiteral("0:00"));
    if (auto* cache = outlet<QProgressBar>(QStringLiteral("customProgressAppCacheProg")))
        cache->setValue(0);
    // The window is brought back before the result sheet is begun on it.
    if (window()->isMiniaturized())
        window()->deminiaturize();
    if (auto* sheet = outlet<QDialog>(QStringLiteral("customProgressWindow"))) {
        sheet->hide();
        Sheet::end(sheet, 1);
    }

    QString message;
    if (result == kBurnCompleted)
        message =
            platform::kit::format(QStringLiteral("%@ %@: %@"), GuiString(GuiKey("Burn Complete")),
                                  GuiString(GuiKey("Time Elapsed")), burnTime);
    else if (result == kBurnCancelled)
        message = GuiString(GuiKey("Burn Cancelled"));
    else
        message = GuiString(GuiKey("Multiple Burn Error"));
    SetLabel(outlet<QLabel>(QStringLiteral("ASMsgField")), message);
    // This call also writes to the log, and it reads the shared data without a check of its own,
    // hence the test for null here.
    const QStringList failed = result == kBurnFailed && runTimeSharedData != nullptr
                                   ? LogFailedRecorders()
                                   : QStringList();
    // The others' copies stand; a recorder cancelled alone is named, its disc unfinished.
    // A whole cancel names every recorder's disc, as a recorder cancelled alone does.
    const QStringList cancelled =
        LogCancelledRecorders(result != kBurnCancelled ? cancelledWriters : UnfinishedWriters());
    // Source blocks copied as silence are on every disc written.
    QString unreadTitle;
    QString unreadMessage;
    // A cancelled job says nothing of unread blocks. In the other cases both strings stay empty
    // unless ErrorManager reports some, and the log's closing record takes them as they are.
    const bool unread = result != kBurnCancelled && runTimeSharedData != nullptr &&
                        ErrorManager::unreadableBlocksTitleMessage(runTimeSharedData->unreadable,
                                                                   &unreadTitle, &unreadMessage);
    if (unread)
        LogUnreadableBlocks(cancelledWriters, unreadMessage);
    // One title and one message serve every outcome, so the branches rank them: failures, then
    // cancelled recorders, then unread blocks, then no errors. If one recorder was cancelled and
    // blocks were unread, the second branch is taken and the block message becomes its last line.
    if (result == kBurnFailed) {
        // Each failed recorder with what the log says of it: its error and the source's block.
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorTitleField")),
                 GuiString(GuiKey("Errors Occurred")));
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorMsgField")),
                 failed.isEmpty() ? GuiString(GuiKey("Check Log File For Errors"))
                                  : (failed + cancelled).join(QLatin1Char('\n')));
    } else if (!cancelled.isEmpty()) {
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorTitleField")),
                 GuiString(GuiKey("Recorders Cancelled")));
        SetLabel(
            outlet<QLabel>(QStringLiteral("ASErrorMsgField")),
            (unread ? cancelled + QStringList{unreadMessage} : cancelled).join(QLatin1Char('\n')));
    } else if (unread) {
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorTitleField")), unreadTitle);
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorMsgField")), unreadMessage);
    } else {
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorTitleField")),
                 GuiString(GuiKey("No Errors")));
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorMsgField")), QString());
    }
    // The pointer is cleared together with the job, as the timer functions and the writer lists
    // take a null pointer to mean that there is no job.
    if (BPRef != 0) {
        BP_Delete(BPRef);
        BPRef = 0;
        runTimeSharedData = nullptr;
    }
    auto* labelButton = outlet<QPushButton>(QStringLiteral("ASLabelSoftwareButton"));
    labelButton->setVisible(result == kBurnCompleted);
    if (auto* verifyBar = outlet<QProgressBar>(QStringLiteral("verifyProgress")))
        verifyBar->hide();
    if (auto* verifyCancel = outlet<QPushButton>(QStringLiteral("verifyCancelButton"))) {
        verifyCancel->setEnabled(false);
        verifyCancel->hide();
    }
    // The last use of the log for this job. With logRef null, the functions that write lines for
    // each recorder skip the log.
    if (logRef != nullptr) {
        VYRUtils::writeLogFileEndResultTimeErrorTitleErrorMsg(logRef, static_cast<uint32_t>(result),
                                                              burnTime, unreadTitle, unreadMessage);
        GU_Log_Close(logRef);
        logRef = nullptr;
    }
    auto* ok = outlet<QPushButton>(QStringLiteral("ASOkButton"));
    // Both buttons stay off until Sheet::begin has returned, so neither can be pressed while the
    // sheet is being put up.
    ok->setEnabled(false);
    labelButton->setEnabled(false);
    auto* sheet = outlet<QDialog>(QStringLiteral("alertSheet"));
    Sheet::begin(sheet, window(), [this, sheet](int code) {
        sheetDidEndReturnCodeContextInfo(sheet, code, nullptr);
    });
    ok->setEnabled(true);
    labelButton->setEnabled(true);
}

namespace {

// " " and what the recorder's disc now holds; empty when it is complete.
QString DiscEnd(const BP_WriterRTInfo& writer) {
    const std::string sentence = BP_DiscEndSentence(writer.discEnd);
    return sentence.empty() ? QString() : QLatin1Char(' ') + QString::fromStdString(sentence);
}

}  // namespace

// Writes one log line for each writer with an error code and returns the matching lines for the
// sheet. It must run before BP_Delete; without a log the lines are still returned.
QStringList MultipleCDCopyWinCtlr::LogFailedRecorders() {
    QStringList shown;
    const DeviceListManager* drives = updatedDeviceList();
    const BP_RuntimeSharedData& shared = *runTimeSharedData;
    for (uint32_t i = 0; i < shared.numWriters; ++i) {
        const BP_WriterRTInfo& writer = shared.writers[i];
        if (writer.errorCode.load() == 0)
            continue;
        QString title;
        QString text;
        ErrorManager::returnErrorStringsOfWriter(writer, &title, &text);
        text += DiscEnd(writer);
        // One line for each recorder, in the log as on the sheet.
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The title and text go in with one call of arg, which fills %2 and %3 in a single pass. A
        // percent sign and digit inside the title is therefore not taken for a place to fill.
        if (logRef != nullptr)
            VYRUtils::writeToLogFileMessage(logRef, QStringLiteral("Device %1: Error = %2 - %3\n")
                                                        .arg(writer.deviceRef)
                                                        .arg(title, text));
        shown << platform::kit::format(GuiString(GuiKey("Recorder Failed")),
                                       RecorderTitle(drives, writer.deviceRef), title, text);
    }
    return shown;
}

// Logs the message for the recorders that neither failed nor were cancelled. The list holds writer
// indexes, not device references, and the loop ends at once when there is no log.
void MultipleCDCopyWinCtlr::LogUnreadableBlocks(const std::vector<uint32_t>& cancelled,
                                                const QString& message) {
    const BP_RuntimeSharedData& shared = *runTimeSharedData;
    for (uint32_t i = 0; i < shared.numWriters && logRef != nullptr; ++i) {
        const BP_WriterRTInfo& writer = shared.writers[i];
        if (writer.errorCode.load() != 0 ||
            std::find(cancelled.begin(), cancelled.end(), i) != cancelled.end())
            continue;
        VYRUtils::writeToLogFileMessage(
            logRef, QStringLiteral("Device %1: %2\n").arg(writer.deviceRef).arg(message));
    }
}

// Indexes of the writers whose disc is not complete, whatever the cause. The list is also empty
// when there is no shared data, so burnCompleted checks for data and at least one writer before it
// takes empty to mean that all discs are done.
std::vector<uint32_t> MultipleCDCopyWinCtlr::UnfinishedWriters() const {
    std::vector<uint32_t> unfinished;
    // Before the two colons the compiler looks up types and namespaces alone, so this DiscEnd is
    // the type and not the function of that name above.
    for (uint32_t i = 0; runTimeSharedData != nullptr && i < runTimeSharedData->numWriters; ++i)
        if (runTimeSharedData->writers[i].discEnd.kind != DiscEnd::kComplete)
            unfinished.push_back(i);
    return unfinished;
}

// Indexes of the recorders cancelled with an unfinished disc and no error. With writer 0 complete,
// writer 1 failed and writer 2 cancelled halfway, the result is {2}. It needs the entries, so it
// has to be called before the progress sheet closes and removes them.
std::vector<uint32_t> MultipleCDCopyWinCtlr::CancelledWriters() const {
    std::vector<uint32_t> cancelled;
    const BP_RuntimeSharedData* shared = runTimeSharedData;
    for (size_t i = 0;
         shared != nullptr && i < driveProgressListArray.size() && i < shared->numWriters; ++i)
        // A cancel that came as the session closed left a complete disc.
        if (driveProgressListArray[i]->isCancelled() && shared->writers[i].errorCode.load() == 0 &&
            shared->writers[i].discEnd.kind != DiscEnd::kComplete)
            cancelled.push_back(static_cast<uint32_t>(i));
    return cancelled;
}

// Takes writer indexes, logs each as cancelled and returns the lines for the sheet. An empty list
// reads no shared data, which is why burnCompleted can call this without a null check: both
// sources of the list return nothing when the data is null.
QStringList MultipleCDCopyWinCtlr::LogCancelledRecorders(const std::vector<uint32_t>& writers) {
    QStringList shown;
    const DeviceListManager* drives = updatedDeviceList();
    for (uint32_t i : writers) {
        const BP_WriterRTInfo& writer = runTimeSharedData->writers[i];
        const uint32_t ref = writer.deviceRef;
        const QString disc = DiscEnd(writer);
        // The disc's state on a line of its own below the recorder's.
        if (logRef != nullptr)
            VYRUtils::writeToLogFileMessage(
                logRef,
                QStringLiteral("Device %1: Cancelled\n").arg(ref) +
                    (disc.isEmpty() ? QString() : QStringLiteral("  %1\n").arg(disc.trimmed())));
        shown << platform::kit::format(GuiString(GuiKey("Recorder Cancelled")),
                                       RecorderTitle(drives, ref)) +
                     disc;
    }
    return shown;
}

// Closes the result sheet and puts the window back to its state before the copy. The drives are
// released first, then the source is read again, and the working state is lifted last.
void MultipleCDCopyWinCtlr::ASalertOk(QObject* /*sender*/) {
    Sheet::end(outlet<QDialog>(QStringLiteral("alertSheet")), 1);
    if (auto* popUp = outlet<QWidget>(QStringLiteral("layoutDstDriveButton")))
        popUp->setEnabled(true);
    // The flag is cleared in the block below, so its old value is kept for the steps that follow
    // the block.
    const bool wasSmall = windowIsSmall;
    if (windowIsSmall) {
        window()->setFrameSize(originalFrameSize.size());
        windowIsSmall = false;
        DeviceListManager* drives = updatedDeviceList();
        if (drives != nullptr) {
            // An image file and a reference of 0 are no drive whose status could be set.
            if (srcDriveRef != kImageFileDeviceRef && srcDriveRef != 0)
                drives->updateStatusStatus(srcDriveRef, kDriveReady);
            drives->multipleDeviceUpdateStatus(kDriveReady);
            drives->multipleDeviceEject();
        }
        if (!tempLogFile.isEmpty())
            VYRUtils::appendLogFileLater(tempLogFile);
        // Posted after the statuses have changed, so that observers reading the drive list find
        // the new ones.
        platform::kit::NotificationCenter::defaultCenter().post(
            PYQ_DeviceStatusChangedNotification);
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorTitleField")),
                 GuiString(GuiKey("No Errors")));
        SetLabel(outlet<QLabel>(QStringLiteral("ASErrorMsgField")), QString());
    }
    if (wasSmall) {
        RereadSourceDisc();
        OfferToKeepTemporaryImage();
    }
    if (fileImageType == kSourceCheckedDiskImage && dmgFileHandler != nullptr)
        dmgFileHandler->unmountDMG();
    setWorking(Work::Burn, false);
}

// The progress sheet ends with nothing but the removal of its entries. Any other sheet, the result
// sheet among them, is handled by the copy window's own method.
void MultipleCDCopyWinCtlr::sheetDidEndReturnCodeContextInfo(QDialog* sheet, int returnCode,
                                                             void* contextInfo) {
    if (sheet == outlet<QDialog>(QStringLiteral("customProgressWindow"))) {
        RemoveEntries();
        return;
    }
    CDCopyWinCtlr::sheetDidEndReturnCodeContextInfo(sheet, returnCode, contextInfo);
}

}  // namespace gui
