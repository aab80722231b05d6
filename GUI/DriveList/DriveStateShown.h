#pragma once
// What every window shows of a recorder: one status for each state of the drive, and what
// stands in place of the disc while there is none to tell of.

#include <cstdint>

namespace gui {

class DeviceListManager;

struct DriveStateShown {
    // "Drive Ready", "Drive Becoming Ready", "Drive Tray Open", "Drive Not Ready", or that of
    // the DriveStatus of a drive in use ("Drive Erasing", "Drive Burning", "Drive Busy").
    const char* statusKey = nullptr;
    // "Reading Disc", "Tray Opened" or "Disc Not Ready"; null where the disc (or "No Disc") is
    // told, and for a drive in use.
    const char* discKey = nullptr;
};

DriveStateShown driveStateShown(const DeviceListManager& drives, uint32_t ref);

}  // namespace gui
