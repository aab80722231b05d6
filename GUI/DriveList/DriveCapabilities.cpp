/*
 * Keeps the drive query, which touches no entry and so can run on a worker, apart from filling the
 * main-thread entry.
 */
#include "GUI/DriveList/DriveCapabilities.h"

namespace gui {

bool capabilitiesFromDrive(const DeviceItem& entry) {
    // Settle inDatabase first: it starts false, so a listed writer passes until its lookup.
    return entry.supported && !entry.inDatabase && entry.ref != kImageFileDeviceRef &&
           entry.ref != kIsoWriterDeviceRef;
}

DriveCapsAnswer askDriveCapabilities(uint32_t ref) {
    DriveCapsAnswer answer;
    MMC_SenseData sense;
    answer.code = GDT_GetDriveInfoByDDS(ref, &answer.info, &sense);
    answer.notReady = IsLogicalUnitNotReady(sense);
    return answer;
}

void takeDriveCapabilities(DeviceItem& entry, const GDT_DDSInfo& info) {
    entry.deviceCap.dwCDRSpeedFlag = info.dwCDRSpeedFlag;
    entry.deviceCap.dwRWSpeedFlag = info.dwRWSpeedFlag;
    // Cleared, not skipped, so DVD masks already in the entry cannot survive.
    entry.deviceCap.dwDVDRSpeedFlag = 0;
    entry.deviceCap.dwDVDRWSpeedFlag = 0;
    entry.deviceCap.bBurnProof = info.bBurnProof;
}

}  // namespace gui
