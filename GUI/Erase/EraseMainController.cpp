/*
 * Carries out one erase per object, from the unmount to the eject, with several runs possible at
 * once. Runs() owns a run while it lives, and Release moves it to a second list so that it can
 * finish the method it is in before being deleted. DVD+RW and DVD-RAM are erased by a job of the
 * burn engine, other discs by a blank command to the drive; a timer then watches for the end of
 * either. Each way out must give back what was taken by then: the count in numberOfDrivesErasing,
 * the drive's reservation, its status and the window.
 */
#include "GUI/Erase/EraseMainController.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <optional>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Erase/EraseLayouts.h"
#include "GUI/Errors/ErrorManager.h"
#include "GUI/Services/DiskWait.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"

namespace gui {
namespace {

using namespace platform::kit;

// The timer ticks once a second to keep the elapsed time moving, but the end of the erase is
// tested only on every tenth tick.
constexpr double kTickSeconds = 1.0;
constexpr int kTicksPerDoneTest = 10;
constexpr uint16_t kDiscInfoBytes = 64;
constexpr uint8_t kErasableBit = 0x10;
constexpr uint8_t kBlankFull = 0x10;
constexpr uint8_t kBlankMinimal = 0x11;
constexpr uint32_t kQuickEngineEraseBlocks = 10000;
constexpr uint32_t kDvdPlusRwSpec = 5;
constexpr uint32_t kDvdRamSpec = 7;
constexpr uint32_t kEngineEraseQuick = 1;
constexpr uint32_t kEngineEraseFull = 0;

// The list holds pointers, so a run keeps its address when other runs are added or removed.
std::vector<std::unique_ptr<EraseMainController>>& Runs() {
    static std::vector<std::unique_ptr<EraseMainController>> runs;
    return runs;
}

// Runs that ended; deleted once the event that ended them is over.
std::vector<std::unique_ptr<EraseMainController>>& EndedRuns() {
    static std::vector<std::unique_ptr<EraseMainController>> ended;
    return ended;
}

void PostDriveStatusChanged() {
    NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
}

}  // namespace

// Anything but a clear answer counts as still running: an error code, no data, or a nonzero byte
// among 9 to 11. After that byte 2 decides: 0x10 is empty and erasable, so Done; 0x12 is erasable
// but not empty, so EndedWritten.
BlankProgress judgeBlankProgress(int16_t code, const uint8_t* info) {
    if (code != 0 || info == nullptr || info[9] != 0 || info[10] != 0 || info[11] != 0)
        return BlankProgress::Running;
    const bool blank = (info[2] & 0x03) == 0;
    return blank && (info[2] & kErasableBit) != 0 ? BlankProgress::Done
                                                  : BlankProgress::EndedWritten;
}

EraseMainController::EraseMainController() : WindowController(kEraseMainLayout) {
    // Layout and action must both be in place before the first use of window() or an outlet builds
    // the window.
    registerEraseLayouts();
    addAction(QStringLiteral("eraseCompleteOK"), [this](QObject*) { eraseCompleteOK(); });
}

EraseMainController::~EraseMainController() {
    // The timer's callback holds a bare `this` and must not fire after deletion.
    stopEraseTimer();
}

EraseMainController* EraseMainController::start(uint32_t deviceRef, bool quick, Window* window) {
    // The run must be in the list before it starts, since a start that fails calls Release, which
    // looks for it there. The returned pointer may thus belong to a run that has already ended;
    // isRunning tells.
    Runs().push_back(std::make_unique<EraseMainController>());
    EraseMainController* run = Runs().back().get();
    run->startEraseQEraseWindow(deviceRef, quick, window);
    return run;
}

int EraseMainController::liveRuns() {
    return static_cast<int>(Runs().size());
}

bool EraseMainController::isRunning(const EraseMainController* run) {
    // Only addresses are compared, so a pointer to a deleted run may be passed.
    return std::any_of(Runs().begin(), Runs().end(),
                       [run](const auto& live) { return live.get() == run; });
}

// Deletes the runs at once instead of after the current event, so it must not be called from
// within a run's own method.
void EraseMainController::releaseAll() {
    Runs().clear();
    EndedRuns().clear();
}

void EraseMainController::Release() {
    auto& runs = Runs();
    const auto it = std::find_if(runs.begin(), runs.end(),
                                 [this](const auto& live) { return live.get() == this; });
    // A second Release of the same run finds nothing and does no harm.
    if (it == runs.end())
        return;
    EndedRuns().push_back(std::move(*it));
    runs.erase(it);
    // The zero timer fires once control is back in the event loop, when the method that called
    // Release has returned.
    QTimer::singleShot(0, qApp, [] { EndedRuns().clear(); });
}

void EraseMainController::startEraseQEraseWindow(uint32_t deviceRef, bool quick, Window* dialog) {
    deviceRef_ = deviceRef;
    quick_ = quick;
    // The disc is tested before any outlet is used, so a refused start never builds the progress
    // window and the alert goes to the dialog.
    if (!erasableMediaInDrive()) {
        ShowCantErase(dialog);
        Release();
        return;
    }
    const DeviceListManager* drives = updatedDeviceList();
    outlet<QLabel>(QStringLiteral("recorderNameField"))
        ->setText(drives != nullptr ? drives->titleOfDriveInterface(deviceRef, true) : QString());
    outlet<QLabel>(QStringLiteral("typeOfEraseField"))
        ->setText(GuiString(quick ? GuiKey("Quick Erase") : GuiKey("Full Erase")));
    outlet<QLabel>(QStringLiteral("timeElapsedField"))->setText(secondsToTimeString(0));
    PlaceProgressWindow(dialog);
    window()->makeKeyAndOrderFront();

    // The unmount waits for the system's tools off the main thread when they have work to do.
    auto goOn = [this, shown = QPointer<Window>(dialog)](DiskAnswer answer) {
        // The dialog is held by a QPointer, which turns null if the dialog is deleted while the
        // unmount is pending.
        ContinueAfterUnmount(answer, shown);
    };
    // A quick answer continues inside this call, otherwise DiskWait calls goOn later. Either way
    // the run may have been released afterwards, so nothing may follow.
    if (const std::optional<DiskAnswer> answer =
            DiskWait::answerIfQuick(deviceRef, DiskRequest::Unmount))
        goOn(*answer);
    else
        DiskWait::start(window(), deviceRef, DiskRequest::Unmount, goOn);
}

void EraseMainController::ContinueAfterUnmount(DiskAnswer answer, Window* dialog) {
    // Nothing has been counted or reserved yet, so closing the window and releasing the run is all
    // the clean-up needed.
    if (answer != DiskAnswer::Yes) {
        CloseProgressWindow();
        if (answer == DiskAnswer::No)
            ShowCantErase(dialog);
        else if (dialog != nullptr)
            dialog->makeKeyAndOrderFront();  // the alert has said why
        Release();
        return;
    }
    const uint32_t deviceRef = deviceRef_;
    const bool quick = quick_;
    const DeviceListManager* drives = updatedDeviceList();
    ++numberOfDrivesErasing;
    // counted_ records that this run has its share in numberOfDrivesErasing, so that EndFailed
    // takes it off at most once.
    counted_ = true;
    // After a refusal the drive was never reserved by this run, so it is neither given back nor
    // ejected.
    if (const int16_t refused = GDT_ReserveDrive(deviceRef, true); refused != 0) {
        ErrorManager::displayErrorWindowSense(refused, nullptr, nullptr);
        --numberOfDrivesErasing;
        counted_ = false;
        CloseProgressWindow();
        Release();
        return;
    }
    // These two specs are the kDVDPlusRW and kDVDRAM of the drive list. They go to the engine; CDs
    // and the other DVDs get the blank command.
    erasingDVDRW_ = drives != nullptr && drives->DDI_getMediaType(deviceRef) == kGdtMediaDvd &&
                    (drives->DDI_getDVDSpec(deviceRef) == kDvdPlusRwSpec ||
                     drives->DDI_getDVDSpec(deviceRef) == kDvdRamSpec);
    // Both starters clean up and release the run themselves when they fail, so nothing may be
    // touched after a false.
    if (!(erasingDVDRW_ ? StartEngineErase(quick, dialog) : StartBlank(quick)))
        return;
    // From here on a set eraseTimer_ also means that the drive is marked as erasing; EndFailed
    // relies on that.
    startEraseTimer();
    SetDriveStatus(kDriveErasing);
    PostDriveStatusChanged();
}

void EraseMainController::PlaceProgressWindow(Window* below) {
    Window* progress = window();
    // The size must be settled first, because the width enters the centring below.
    progress->adjustSize();
    if (below == nullptr) {
        progress->center();
        return;
    }
    const QRect given = below->frame();
    const QRect own = progress->frame();
    // Centres the window under the lower edge of `below`: at x 100 with a width of 500, a progress
    // window 360 wide starts at 100 + (500 - 360) / 2 = 170.
    progress->setFrameTopLeftPoint(
        QPoint(given.x() + (given.width() - own.width()) / 2, given.y() + given.height()));
}

bool EraseMainController::StartEngineErase(bool quick, Window* dialog) {
    BPRef_ = BP_Create(static_cast<BurnType>(kLayoutQuickErase), &runTimeSharedData_, 1);
    if (BPRef_ == 0 || runTimeSharedData_ == nullptr) {
        BPRef_ = 0;
        runTimeSharedData_ = nullptr;
        StartFailed(dialog);
        return false;
    }
    const DeviceListManager* drives = updatedDeviceList();
    // `disc` holds the shared disc record until the function ends, so the plain pointer taken from
    // it stays valid for the block count.
    const SharedDiscInfo disc = drives != nullptr ? drives->DDI_getDiscInfo(deviceRef_) : nullptr;
    engineEraseBlocks_ = engineEraseBlocksFor(quick, disc.get());
    // Drive, erase kind and thread callback all have to be set before BP_Burn starts the job.
    BP_SetDstDevice(BPRef_, deviceRef_);
    BP_SetDVDPlusRWEraseType(BPRef_, quick ? kEngineEraseQuick : kEngineEraseFull,
                             engineEraseBlocks_);
    BP_SetThreadCreatorCallback(BPRef_, TC_ThreadCreateCB);
    if (const int16_t code = BP_Burn(BPRef_); code != 0) {
        // No thread of the job runs: the handle can go at once.
        BP_Delete(BPRef_);
        BPRef_ = 0;
        runTimeSharedData_ = nullptr;
        EndFailed(false, code, nullptr);
        return false;
    }
    return true;
}

// Quick erase uses a fixed count whatever the disc. Full erase covers used and free blocks
// together: 2,000,000 free and 295,104 used give 2,295,104. Without a disc record the count is 0.
uint32_t EraseMainController::engineEraseBlocksFor(bool quick, const GDT_DiscInfo* disc) {
    if (quick)
        return kQuickEngineEraseBlocks;
    return disc != nullptr ? disc->freeBlocks + disc->usedBlocks : 0;
}

bool EraseMainController::StartBlank(bool quick) {
    // Success means only that blanking has begun; its end is found by asking the drive from the
    // timer.
    resultCode_ = GDT_Erase(deviceRef_, quick ? kBlankMinimal : kBlankFull, 0, &sense_);
    if (resultCode_ == 0)
        return true;
    EndFailed(false, resultCode_, &sense_);
    return false;
}

void EraseMainController::StartFailed(Window* dialog) {
    // No engine job exists, so nothing could ever end this erase.
    --numberOfDrivesErasing;
    counted_ = false;
    // Undoes the reservation made in ContinueAfterUnmount. Unlike EndFailed this path leaves the
    // disc in the drive.
    GDT_ReserveDrive(deviceRef_, false);
    CloseProgressWindow();
    ShowCantErase(dialog);
    Release();
}

bool EraseMainController::erasableMediaInDrive() const {
    // The buffer starts as zeros and the result code is not looked at: a query that fills in
    // nothing leaves the erasable bit clear, and the disc counts as not erasable.
    uint8_t info[kDiscInfoBytes] = {};
    GDT_GetMMCDiscInfo(deviceRef_, info, kDiscInfoBytes, nullptr);
    return (info[2] & kErasableBit) != 0;
}

void EraseMainController::startEraseTimer() {
    // A second call keeps the running timer and its elapsed time.
    if (eraseTimer_ != nullptr)
        return;
    eraseTimer_ = Timer::scheduled(
        kTickSeconds, true, [this](Timer&) { eraseProgressFunction(); }, window());
    eraseTotalTime_ = std::make_unique<ElapsedTime>();
    currentSeconds_ = 0;
    setIndeterminate(outlet<QProgressBar>(QStringLiteral("eraseProgressBar")), true);
}

// May be called repeatedly, and is: by the methods that end a run and again by the destructor.
void EraseMainController::stopEraseTimer() {
    if (eraseTimer_ != nullptr)
        eraseTimer_->invalidate();
    eraseTimer_ = nullptr;
    eraseTotalTime_.reset();
    // Without this test a run that ended before its window existed would build one just to stop
    // the bar.
    if (isWindowLoaded())
        setIndeterminate(outlet<QProgressBar>(QStringLiteral("eraseProgressBar")), false);
}

void EraseMainController::eraseProgressFunction() {
    // After a test the counter restarts at 1, nine ticks raise it to 10, and the tenth tests
    // again. m_traffic blocks a second query while one is under way, should a tick arrive in
    // between.
    if (timeToNextQuery_ % kTicksPerDoneTest == 0 && !m_traffic) {
        if (erasingDVDRW_) {
            if (EngineEraseDone())
                return;
        } else {
            m_traffic = true;
            switch (AskDrive()) {
                case BlankProgress::Done:
                    // m_traffic stays true on both ways out, so no later tick can question the
                    // drive again.
                    Complete();
                    return;
                case BlankProgress::EndedWritten:
                    EndFailed(true, 0, nullptr);
                    return;
                case BlankProgress::Running:
                    break;
            }
            m_traffic = false;
        }
        timeToNextQuery_ = 1;
    } else {
        ++timeToNextQuery_;
    }
    if (eraseTotalTime_ == nullptr)
        return;
    eraseSeconds_ = eraseTotalTime_->wholeSeconds();
    // The label is rewritten only when the whole second has changed.
    if (eraseSeconds_ != currentSeconds_) {
        outlet<QLabel>(QStringLiteral("timeElapsedField"))
            ->setText(secondsToTimeString(eraseSeconds_));
        currentSeconds_ = eraseSeconds_;
    }
}

BlankProgress EraseMainController::AskDrive() {
    uint8_t info[kDiscInfoBytes];
    // Filled with ones so that bytes 9 to 11 are nonzero if the drive writes nothing, which
    // judgeBlankProgress takes as still running. Zeros would look like a valid answer.
    std::memset(info, 0x01, sizeof info);
    const int16_t code = GDT_GetMMCDiscInfo(deviceRef_, info, kDiscInfoBytes, nullptr);
    return judgeBlankProgress(code, info);
}

bool EraseMainController::EngineEraseDone() {
    const BP_WriterRTInfo& writer = runTimeSharedData_->writers[0];
    // The handle may go only once every thread of the job has ended.
    if (!writer.bWriteThreadDone.load(std::memory_order_acquire) ||
        !runTimeSharedData_->bReadDone.load(std::memory_order_acquire))
        return false;
    int16_t code = static_cast<int16_t>(writer.errorCode.load());
    MMC_SenseData sense = writer.curSense;
    // The writer's error goes first; the reader's is reported only when the writer had none.
    if (code == 0 && runTimeSharedData_->readErrorCode != 0) {
        code = static_cast<int16_t>(runTimeSharedData_->readErrorCode);
        sense = runTimeSharedData_->readSense;
    }
    // Code and sense were copied above because the shared data must not be read once the handle is
    // deleted.
    BP_Delete(BPRef_);
    BPRef_ = 0;
    runTimeSharedData_ = nullptr;
    if (code != 0)
        EndFailed(false, code, &sense);
    else
        Complete();
    return true;
}

void EraseMainController::Complete() {
    // With the timer stopped the time label keeps its last value, which the message below repeats.
    stopEraseTimer();
    auto* button = outlet<QPushButton>(QStringLiteral("eraseCompleteButton"));
    outlet<QLabel>(QStringLiteral("eraseCompleteMsg"))
        ->setText(QStringLiteral("%1\nTime Elapsed: %2")
                      .arg(GuiString(GuiKey("Erase Completed")),
                           outlet<QLabel>(QStringLiteral("timeElapsedField"))->text()));
    beep();
    // OK stays disabled until the count is lowered, so an early click or Return cannot release the
    // run halfway through. Status, reservation and eject wait for eraseCompleteOK, and until then
    // the drive still counts as erasing.
    button->setEnabled(false);
    Sheet::begin(outlet<QDialog>(QStringLiteral("eraseCompleteWindow")), window(), {});
    --numberOfDrivesErasing;
    counted_ = false;
    button->setEnabled(true);
}

void EraseMainController::EndFailed(bool showCantErase, int16_t code, const MMC_SenseData* sense) {
    // Must be read before stopEraseTimer clears the pointer. It is false when the erase failed to
    // start, and then the drive was never marked as erasing.
    const bool wasErasing = eraseTimer_ != nullptr;
    stopEraseTimer();
    if (counted_) {
        --numberOfDrivesErasing;
        counted_ = false;
    }
    if (wasErasing)
        SetDriveStatus(kDriveReady);
    // Reservation and status are settled before the notification goes out, because observers such
    // as the erase dialog read the drive's state at once.
    GDT_ReserveDrive(deviceRef_, false);
    GDT_Eject(deviceRef_, nullptr, false);
    if (wasErasing)
        PostDriveStatusChanged();
    if (!showCantErase) {
        // `sense` may point into this object, so the error is shown before the run is released.
        ErrorManager::displayErrorWindowSense(code, nullptr, sense);
        CloseProgressWindow();
        Release();
        return;
    }
    beep();
    const bool shown =
        Alert::beginSheet(window(), AlertStyle::Warning, GuiString(GuiKey("Can't Erase")),
                          GuiString(GuiKey("Check Drive")), {GuiString(GuiKey("OK"))}, [this](int) {
                              CloseProgressWindow();
                              Release();
                          });
    // If the sheet could not open, its callback will not come, and the run would stay in the list
    // for good.
    if (!shown) {
        CloseProgressWindow();
        Release();
    }
}

// Finishes what Complete left open. The count was lowered there, so only status, reservation, disc
// and window remain, and Release comes last.
void EraseMainController::eraseCompleteOK() {
    Sheet::end(outlet<QDialog>(QStringLiteral("eraseCompleteWindow")), kOKButton);
    CloseProgressWindow();
    SetDriveStatus(kDriveReady);
    GDT_ReserveDrive(deviceRef_, false);
    GDT_Eject(deviceRef_, nullptr, false);
    PostDriveStatusChanged();
    Release();
}

void EraseMainController::CloseProgressWindow() {
    // Keeps a window that was never built from being made only to be hidden.
    if (isWindowLoaded())
        window()->orderOut();
}

void EraseMainController::ShowCantErase(Window* window) {
    // The parameter hides the method of the same name, hence `this->`. If the progress window
    // already carries a sheet, no second alert is put up, and without a dialog there is no window
    // to attach one to.
    if (isWindowLoaded() && this->window()->attachedSheet() != nullptr)
        return;
    if (window == nullptr)
        return;
    // The dialog was hidden at the start: the user must see why nothing happens.
    window->makeKeyAndOrderFront();
    beep();
    Alert::beginSheet(window, AlertStyle::Warning, GuiString(GuiKey("Can't Erase")),
                      GuiString(GuiKey("Check Drive")), {GuiString(GuiKey("OK"))}, {});
}

void EraseMainController::SetDriveStatus(uint16_t status) {
    // The list model is looked up on each call and may be absent; the status is then simply not
    // recorded.
    if (DeviceListManager* drives = updatedDeviceList())
        drives->updateStatusStatus(deviceRef_, status);
}

}  // namespace gui
