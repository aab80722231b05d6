/*
 * Runs the erase dialog around one piece of state, deviceRef_, the drive chosen. Drive list
 * changes, status notifications and the user's choice of drive all end in setupDiscStatusField,
 * which reads the drive's state afresh and sets the pop-up, the status line and both buttons.
 * Start hides the dialog and hands drive and erase kind to EraseMainController, which then works
 * on its own; the pointer kept here serves only to ask whether that run is still alive.
 */
#include "GUI/Erase/EraseController.h"

#include <QLabel>
#include <QPushButton>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/DriveList/DriveStateShown.h"
#include "GUI/Erase/EraseLayouts.h"
#include "GUI/Erase/EraseMainController.h"
#include "GUI/Services/DiskWait.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"

namespace gui {

using platform::kit::Matrix;
using platform::kit::Notification;
using platform::kit::NotificationCenter;
using platform::kit::PopUpButton;

std::unique_ptr<EraseController> g_eraseController;

// Creation is not locked, so calls belong on the GUI thread.
EraseController& sharedEraseController() {
    if (g_eraseController == nullptr)
        g_eraseController = std::make_unique<EraseController>();
    return *g_eraseController;
}

EraseController::EraseController() : WindowController(kEraseDialogLayout) {
    // The layout must be registered and the actions added before window() is called at the end:
    // the layout's builder looks the actions up by name while it makes the controls.
    registerEraseLayouts();
    addAction(QStringLiteral("updateSourceDrive"), [this](QObject*) { updateSourceDrive(); });
    addAction(QStringLiteral("setEraseMode"), [this](QObject*) { setEraseMode(); });
    addAction(QStringLiteral("startErase"), [this](QObject* sender) { startErase(sender); });
    addAction(QStringLiteral("cancelDialog"), [this](QObject*) { cancelDialog(); });
    addAction(QStringLiteral("ejectDisc"), [this](QObject*) { ejectDisc(); });
    window();
}

EraseController::~EraseController() {
    // The observer callbacks hold a bare `this`, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void EraseController::awakeFromNib() {
    window()->setClosesOnEscape(true);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // A changed list rebuilds the pop-up, while the other two notifications only refresh the
    // status line and the buttons.
    center.addObserver(this, PYQ_DeviceListUpdated, nullptr,
                       [this](const Notification&) { deviceListDidChange(); });
    center.addObserver(this, PYQ_DeviceStatusChangedNotification, nullptr,
                       [this](const Notification&) { sourceDriveStatusChange(); });
    // The drive list model posts disc changes with itself as object; it may be made later
    // than this window, so the object is checked here.
    center.addObserver(this, PYQ_DriveInfoUpdated, nullptr, [this](const Notification& n) {
        if (n.object == updatedDeviceList())
            sourceDriveStatusChange();
    });
    // Fills the pop-up for the first time, since the list may already have been complete before
    // the observers were added.
    deviceListDidChange();
}

void EraseController::setDeviceRef(uint32_t ref) {
    // A ref of 0 keeps the drive chosen before, but the fields are still refreshed.
    if (ref != 0)
        deviceRef_ = ref;
    setupDiscStatusField();
}

void EraseController::deviceListDidChange() {
    // Rebuilds the pop-up from the current list and then tries to select the drive that was chosen
    // before.
    const uint32_t remembered = deviceRef_;
    auto* popUp = outlet<PopUpButton>(QStringLiteral("srcDrivePopUpButton"));
    // Emptying and refilling would otherwise signal choices the user never made.
    const QSignalBlocker quiet(popUp);
    popUp->removeAllItems();
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr) {
        setupDiscStatusField();
        return;
    }
    for (int i = 0; i < drives->numberOfAllDrives(); ++i) {
        if (drives->isSupportedDrive(i) && !drives->isCDImageWriter(i) &&
            !drives->isISOImageWriter(i))
            popUp->addItemWithTitle(drives->titleOfDriveByIndexInterface(i, true));
    }
    // The two image pseudo drives have no row in this pop-up, so there is nothing to select for
    // them.
    if (remembered != 0 && remembered != kImageFileDeviceRef && remembered != kIsoWriterDeviceRef)
        popUp->selectItemAtIndex(drives->getIndexOfWriterByRef(remembered));
    // The drive is taken from the selected row, so a remembered drive that has gone is replaced.
    // With one supported drive or none deviceRef_ stays as it was. The row number is used directly
    // as a writer index, so rows must keep the order of the writers.
    if (drives->numberOfSupportedDrives() > 1) {
        const int selected = popUp->indexOfSelectedItem();
        // With no recorder at all only the image pseudo drive is left, which erases nothing.
        deviceRef_ = selected < 0 ? kImageFileDeviceRef : drives->getWriterRefByIndex(selected);
    }
    setupDiscStatusField();
}

void EraseController::sourceDriveStatusChange() {
    setupDiscStatusField();
}

void EraseController::updateSourceDrive() {
    const DeviceListManager* drives = updatedDeviceList();
    // With two entries or fewer the choice is not read, and only the fields are refreshed.
    if (drives != nullptr && drives->numberOfAllDrives() > 2) {
        deviceRef_ = drives->getWriterRefByIndex(
            outlet<PopUpButton>(QStringLiteral("srcDrivePopUpButton"))->indexOfSelectedItem());
    }
    setupDiscStatusField();
}

void EraseController::setEraseMode() {
    const int tag = outlet<Matrix>(QStringLiteral("quickAndFullEraseSwitch"))->selectedTag();
    // While no row is selected the erase kind chosen last stays in force.
    if (outlet<Matrix>(QStringLiteral("quickAndFullEraseSwitch"))->selectedRow() < 0)
        return;
    quickErase_ = tag == kQuickEraseTag;
}

void EraseController::startErase(QObject* /*sender*/) {
    platform::kit::Window* dialog = window();
    // The dialog must be hidden before the run starts: a run that finds no erasable disc brings it
    // back to the front with an alert, inside the start call.
    dialog->orderOut();
    // The run may already have ended when this returns, so the pointer is read only through
    // eraseMainController().
    eraseMainController_ = EraseMainController::start(deviceRef_, quickErase_, dialog);
}

EraseMainController* EraseController::eraseMainController() const {
    // isRunning compares addresses without following the pointer, so one left from a deleted run
    // gives null here.
    return EraseMainController::isRunning(eraseMainController_) ? eraseMainController_ : nullptr;
}

void EraseController::cancelDialog() {
    window()->orderOut();
}

void EraseController::ejectDisc() {
    // One button serves both directions: a tray status of 0 or -1 leads to unmounting and
    // ejecting, any other, such as 1 for an open tray, to loading.
    const int16_t tray = GDT_TrayStatus(deviceRef_);
    if (tray != 0 && tray != -1)
        GDT_Load(deviceRef_, nullptr);
    else
        DiskWait::start(window(), deviceRef_, DiskRequest::UnmountAndEject,
                        [this](DiskAnswer /*answer*/) { setupDiscStatusField(); });
    // Refreshes at once; after an eject the callback does so again when the disk request has been
    // answered, whatever the answer.
    setupDiscStatusField();
}

// The tests run from the drive to the disc, and the first that applies sets the text and returns.
// Start ends up enabled only for a rewritable disc in a ready drive. Eject needs no more than a
// ready drive, so it also works with an open tray or without a disc.
void EraseController::setupDiscStatusField() {
    auto* popUp = outlet<PopUpButton>(QStringLiteral("srcDrivePopUpButton"));
    auto* start = outlet<QPushButton>(QStringLiteral("startEraseButton"));
    auto* eject = outlet<QPushButton>(QStringLiteral("ejectButton"));
    auto* status = outlet<QLabel>(QStringLiteral("discStatusField"));
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr) {
        start->setEnabled(false);
        eject->setEnabled(false);
        status->setText(GuiString(GuiKey("No Disc")));
        return;
    }
    {
        // The selection follows deviceRef_ here, not the other way round, so it must not signal.
        const QSignalBlocker quiet(popUp);
        popUp->selectItemAtIndex(drives->getIndexOfWriterByRef(deviceRef_));
    }
    // A drive in use has to be caught here: driveStateShown gives no discKey for it, and the code
    // below would go on to describe its disc.
    if (drives->statusOfDevice(deviceRef_) != kDriveReady) {
        start->setEnabled(false);
        eject->setEnabled(false);
        status->setText(GuiString(GuiKey("Drive Busy")));
        return;
    }
    eject->setEnabled(true);
    // While the drive reads its disc, or its tray is open, the disc is not missing: say what
    // the drive is doing, as every window does.
    if (const char* state = driveStateShown(*drives, deviceRef_).discKey) {
        status->setText(GuiString(state));
        start->setEnabled(false);
        return;
    }
    if (drives->DDI_getDiscTypeEnum(deviceRef_) == kNoDisc) {
        status->setText(GuiString(GuiKey("No Disc")));
        start->setEnabled(false);
        return;
    }
    start->setEnabled(true);
    if (drives->DDI_getRewritable(deviceRef_) != 0) {
        // All texts go into one arg() call, so a percent sign followed by a digit inside one of
        // them is not taken for a placeholder.
        status->setText(QStringLiteral("%1 %2 (%3 %4)")
                            .arg(GuiString(GuiKey("Disc Is")), GuiString(GuiKey("Rewritable Disc")),
                                 VYRUtils::bytesToString(drives->DDI_getFreeSpace(deviceRef_)),
                                 GuiString(GuiKey("Free"))));
        return;
    }
    status->setText(QStringLiteral("%1 %2").arg(GuiString(GuiKey("Disc Is")),
                                                GuiString(GuiKey("Not Rewritable Disc"))));
    start->setEnabled(false);
}

}  // namespace gui
