#pragma once
// The CD write speeds and buffer-underrun protection a writer the drive database does not list
// tells of itself. A drive still getting ready tells nothing yet: it is asked again once it
// answers.

#include <cstdint>

#include "Engine/Speeds/WriteSpeeds.h"
#include "GUI/DriveList/DeviceListManager.h"

namespace gui {

struct DriveCapsAnswer {
    int16_t code = 0;       // of GDT_GetDriveInfoByDDS
    bool notReady = false;  // the drive was still getting ready: `info` is not its answer
    GDT_DDSInfo info = {};
};

// Whether `entry`'s capabilities come from the drive: a writer the database does not list.
bool capabilitiesFromDrive(const DeviceItem& entry);
// Asks the drive (single short commands: any thread).
DriveCapsAnswer askDriveCapabilities(uint32_t ref);
// The drive's CD speed masks and underrun protection into `entry`, and no DVD speeds.
void takeDriveCapabilities(DeviceItem& entry, const GDT_DDSInfo& info);

}  // namespace gui
