// The drive list model's use of the drive database.

#include <span>

#include "Engine/Speeds/WriteSpeeds.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/DriveList/DriveDatabaseRecords.h"

namespace gui {
namespace {

// A writer the database does not list asks the drive for its CD speeds.
void CapsFromDriveUnlessListed(DeviceItem& entry) {
    if (!entry.supported || entry.inDatabase || entry.ref == kImageFileDeviceRef ||
        entry.ref == kIsoWriterDeviceRef)
        return;
    entry.capsFromDrive = true;
    GDT_DDSInfo info{};
    if (GDT_GetDriveInfoByDDS(entry.ref, &info) != 0)
        return;
    entry.deviceCap.dwCDRSpeedFlag = info.dwCDRSpeedFlag;
    entry.deviceCap.dwRWSpeedFlag = info.dwRWSpeedFlag;
    entry.deviceCap.dwDVDRSpeedFlag = 0;
    entry.deviceCap.dwDVDRWSpeedFlag = 0;
    entry.deviceCap.bBurnProof = info.bBurnProof;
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
