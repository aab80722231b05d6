/*
 * Shows what the device list manager knows about one recorder and keeps it current. A changed
 * drive list, newly read capabilities, the pop-up and the refresh button all lead to
 * setupDeviceInfoFields, which refills a dictionary and reloads the table; a status change
 * rewrites only the status field. The chosen drive is kept in deviceRef_ as a reference, not an
 * index, so the choice survives a rebuilt list. The table reads its rows back through the data
 * source methods, which pair the fixed key list with the dictionary.
 */
#include "GUI/DriveInfo/DeviceInfoController.h"

#include <QLabel>

#include "GUI/DriveDatabase/DriveDatabaseFile.h"
#include "GUI/DriveInfo/DeviceInfoLayout.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace gui {
namespace {

using platform::kit::NotificationCenter;
using platform::kit::PopUpButton;

DeviceInfoController* g_deviceInfoController = nullptr;

const QColor kValueColour(0x80, 0x40, 0x00);  // brown

QString YesNo(bool yes) {
    return yes ? GuiString(GuiKey("Yes String")) : GuiString(GuiKey("No String"));
}

// Empty for a status not listed here; deviceStatusDidChange then leaves the earlier text standing.
QString StatusText(uint16_t status) {
    switch (status) {
        case kDriveReady:
            return GuiString(GuiKey("Drive Ready"));
        case kDriveErasing:
            return GuiString(GuiKey("Drive Erasing"));
        case kDriveBurning:
            return GuiString(GuiKey("Drive Burning"));
        case kDriveBusy:
            return GuiString(GuiKey("Drive Busy"));
        default:
            return {};
    }
}

}  // namespace

// The order of the keys is the order of the table's rows, and setupDeviceInfoFields pairs them
// with its values by position. The keys are also the text shown in the first column.
DeviceInfoController::DeviceInfoController()
    : WindowController(kDeviceInfoLayout),
      deviceInfoKeys_{QStringLiteral("Model Name"),
                      QStringLiteral("Interface"),
                      QStringLiteral("Firmware Version"),
                      QStringLiteral("Cache Size"),
                      QStringLiteral("Buffer Underrun Protection"),
                      QStringLiteral("Overburn Support"),
                      QStringLiteral("CD-R Speed"),
                      QStringLiteral("CD-RW Speed"),
                      QStringLiteral("DVD-/+R Speed"),
                      QStringLiteral("DVD-/+RW Speed")} {
    registerDeviceInfoLayout();
    addAction(QStringLiteral("changedDeviceDrive"), [this](QObject* s) { changedDeviceDrive(s); });
    addAction(QStringLiteral("refreshDeviceList"), [this](QObject* s) { refreshDeviceList(s); });
    addAction(QStringLiteral("closeDeviceInfo"), [this](QObject* s) { closeDeviceInfo(s); });
}

DeviceInfoController::~DeviceInfoController() {
    // The observers added in awakeFromNib capture `this`; one left behind would be called on a
    // destroyed panel.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The table outlives this part of the panel: it must not ask it for rows while it goes.
    if (isWindowLoaded()) {
        auto* table = outlet<platform::kit::TableView>(QStringLiteral("deviceInfoView"));
        table->setDataSource(nullptr);
        table->setDelegate(nullptr);
    }
    if (g_deviceInfoController == this)
        g_deviceInfoController = nullptr;
}

void DeviceInfoController::awakeFromNib() {
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, PYQ_DeviceListUpdated, nullptr,
                       [this](const platform::kit::Notification&) { deviceListDidChange(); });
    center.addObserver(this, PYQ_DeviceStatusChangedNotification, nullptr,
                       [this](const platform::kit::Notification&) { deviceStatusDidChange(); });
    // A drive that was getting ready tells its capabilities with the read that finds it ready.
    center.addObserver(this, PYQ_DriveInfoUpdated, nullptr,
                       [this](const platform::kit::Notification&) { setupDeviceInfoFields(); });
    // Read from the file once, here. A later update reaches the field through
    // setCurrentBDBVersion, which the updater calls after it has installed.
    setCurrentBDBVersion(getCurrentBDBVersion());
    auto* table = outlet<platform::kit::TableView>(QStringLiteral("deviceInfoView"));
    // Set before deviceListDidChange, whose reload already asks for rows.
    table->setDataSource(this);
    table->setDelegate(this);
    deviceListDidChange();
}

uint32_t DeviceInfoController::getCurrentBDBVersion() {
    // The qualifier is needed: a plain call would find this member again and never return.
    return gui::getCurrentBDBVersion();
}

// Writes to an outlet, so the window must be loaded; awakeFromNib is the first caller.
void DeviceInfoController::setCurrentBDBVersion(unsigned long version) {
    bdbVersion_ = version;
    outlet<QLabel>(QStringLiteral("bdbVersionField"))->setText(QString::number(version));
}

// Rebuilds the pop-up from empty and finds the chosen drive again by its reference. A reference of
// 0 means that none was chosen yet, and the pop-up's own selection then stands.
void DeviceInfoController::deviceListDidChange() {
    auto* popUp = outlet<PopUpButton>(QStringLiteral("deviceDriveButton"));
    const uint32_t remembered = deviceRef_;
    popUp->removeAllItems();
    const DeviceListManager* drives = updatedDeviceList();
    if (drives != nullptr) {
        for (int i = 0; i < drives->numberOfAllDrives(); ++i) {
            // Leaving drives out makes pop-up rows differ from list indexes: with an image writer
            // at 0 and a recorder at 1, the recorder is row 0 of the pop-up. Rows therefore go
            // through the writer calls (getIndexOfWriterByRef, getWriterRefByIndex), and list
            // indexes through getIndexOfDeviceByRef.
            if (drives->isSupportedDrive(i) && !drives->isCDImageWriter(i) &&
                !drives->isISOImageWriter(i))
                popUp->addItemWithTitle(drives->titleOfDriveByIndexInterface(i, false));
        }
        if (remembered != 0)
            popUp->selectItemAtIndex(drives->getIndexOfWriterByRef(remembered));
        // Read back from the pop-up instead of keeping `remembered`, so that deviceRef_ follows
        // the row shown when the old drive is gone. With two drives or fewer it keeps its value;
        // changedDeviceDrive has the same bound.
        if (drives->numberOfAllDrives() > 2)
            deviceRef_ = drives->getWriterRefByIndex(popUp->indexOfSelectedItem());
    }
    setupDeviceInfoFields();
}

void DeviceInfoController::deviceStatusDidChange() {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives == nullptr)
        return;
    const QString text = StatusText(drives->statusOfDevice(deviceRef_));
    if (!text.isEmpty())
        outlet<QLabel>(QStringLiteral("deviceStatusField"))->setText(text);
}

void DeviceInfoController::setupDeviceInfoFields() {
    const DeviceListManager* drives = updatedDeviceList();
    // Cleared before the drive list is looked at: without a list the table has no rows and the DDS
    // field is blank, instead of showing a drive's old facts.
    deviceInfoDict_.clear();
    QString dds;
    if (drives != nullptr) {
        const int i = drives->getIndexOfDeviceByRef(deviceRef_);
        deviceStatusDidChange();
        // Must hold one value for each entry of deviceInfoKeys_, in the same order, as the loop
        // below runs over the keys. Row 4, for example, pairs "Buffer Underrun Protection" with
        // driveSupportBurnProof. A new property needs a line in both places.
        const QString values[] = {
            drives->titleOfDriveByIndexInterface(i, false),
            drives->driveInterface(i),
            drives->driveFirmware(i),
            drives->driveCacheSize(i),
            YesNo(drives->driveSupportBurnProof(i)),
            YesNo(drives->driveSupportOverburn(i)),
            drives->driveCDRSpeedString(i),
            drives->driveCDRWSpeedString(i),
            drives->driveDVDRSpeedString(i),
            drives->driveDVDRWSpeedString(i),
        };
        for (int row = 0; row < deviceInfoKeys_.size(); ++row)
            deviceInfoDict_.insert(deviceInfoKeys_[row], values[row]);
        dds = drives->driveDDSSupportString(i);
    }
    outlet<platform::kit::TableView>(QStringLiteral("deviceInfoView"))->reloadData();
    outlet<QLabel>(QStringLiteral("DDSSupportField"))->setText(dds);
}

void DeviceInfoController::changedDeviceDrive(QObject*) {
    const DeviceListManager* drives = updatedDeviceList();
    if (drives != nullptr && drives->numberOfAllDrives() > 2) {
        deviceRef_ = drives->getWriterRefByIndex(
            outlet<PopUpButton>(QStringLiteral("deviceDriveButton"))->indexOfSelectedItem());
    }
    setupDeviceInfoFields();
}

void DeviceInfoController::refreshDeviceList(QObject*) {
    // A drive that did not answer when it was listed is asked again (off this thread); what it
    // tells comes with PYQ_DriveInfoUpdated.
    if (DeviceListManager* drives = updatedDeviceList())
        drives->askCapabilitiesAgain(deviceRef_);
    // Redraws at once from what the manager holds now, without waiting for the drive's answer.
    deviceListDidChange();
}

void DeviceInfoController::closeDeviceInfo(QObject*) {
    window()->orderOut();
}

int DeviceInfoController::numberOfRowsInTableView(platform::kit::TableView&) {
    // Ten after a fill and 0 without a drive list. The keys must differ from one another, as a
    // repeated one would overwrite its entry and cost the table its last row.
    return static_cast<int>(deviceInfoDict_.size());
}

QVariant DeviceInfoController::tableViewObjectValueForTableColumnRow(platform::kit::TableView&,
                                                                     const QString& column,
                                                                     int row) {
    if (row < 0 || row >= deviceInfoKeys_.size())
        return {};
    // Rows follow the key list and not the map, because QMap sorts by key and would put "Buffer
    // Underrun Protection" before "Model Name".
    const QString& key = deviceInfoKeys_[row];
    if (column == kDeviceInfoColumn)
        return key;
    if (column == kSupportedColumn)
        return deviceInfoDict_.value(key);
    return {};
}

void DeviceInfoController::tableViewWillDisplayCellForTableColumnRow(platform::kit::TableView&,
                                                                     platform::kit::Cell& cell,
                                                                     const QString& column, int) {
    if (column == kSupportedColumn)
        cell.textColor = kValueColour;
}

DeviceInfoController& deviceInfoController() {
    if (g_deviceInfoController == nullptr) {
        g_deviceInfoController = new DeviceInfoController();
        // Made with its window, as the version is shown from then on.
        g_deviceInfoController->window()->setClosesOnEscape(true);
    }
    return *g_deviceInfoController;
}

// Lets the updater report a new version without making a panel nobody opened; a panel made later
// reads the version itself in awakeFromNib.
DeviceInfoController* existingDeviceInfoController() {
    return g_deviceInfoController;
}

}  // namespace gui
