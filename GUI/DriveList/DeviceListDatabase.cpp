// The drive list model's use of the drive database.

#include <span>

#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/DriveList/DriveCapabilities.h"
#include "GUI/DriveList/DriveDatabaseRecords.h"

namespace gui {
namespace {

// A writer the database does not list asks the drive for its CD speeds. One still getting ready
// keeps what the failed read gives until the drive list asks it again.
void CapsFromDriveUnlessListed(DeviceItem& entry) {
    if (!capabilitiesFromDrive(entry))
        return;
    entry.capsFromDrive = true;
    const DriveCapsAnswer answer = askDriveCapabilities(entry.ref);
    entry.capsAwaited = answer.notReady;
    if (answer.code == 0)
        takeDriveCapabilities(entry, answer.info);
}

// Every record is compared with every entry, so the last record for a drive counts even when
// several drives of one model are connected.
void ApplyDatabase(std::span<DeviceItem> entries) {
    readInstalledBDBRecords([&](const BDBRecord& record) {
        for (DeviceItem& entry : entries) {
            if (bdbRecordMatches(record, entry))
                applyBDBRecord(record, entry);
        }
    });
    for (DeviceItem& entry : entries)
        CapsFromDriveUnlessListed(entry);
}

}  // namespace

void DeviceListManager::processBDBDatabase() {
    ApplyDatabase(deviceList_);
}

void DeviceListManager::processBDBDatabaseForDrive(DeviceItem& entry, int) {
    ApplyDatabase({&entry, 1});
}

}  // namespace gui
