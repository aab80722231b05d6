#pragma once
// How a drive is attached, judged from the devices above it in sysfs.

#include <string>
#include <vector>

namespace platform::drive {

// One ancestor of a drive's block device, nearest first.
struct ParentDevice {
    std::string sysname;    // "ata1", "host0", "1-2", ...
    std::string subsystem;  // "scsi", "usb", "ata_port", "firewire", "pci", ...
    std::string devtype;    // "usb_device", "scsi_host", ...
    std::string driver;     // "usb-storage", "uas", "ahci", "firewire_sbp2", ...
    std::string speed;      // sysattr "speed" of a USB device, Mbit/s ("480", "5000")
};

// "USB" ("USB2" at 480 Mbit/s and up), "FireWire", "ATAPI" or "SCSI".
std::string InterconnectFromParents(const std::vector<ParentDevice>& parents);

// Removes the blanks that pad INQUIRY strings.
std::string TrimTrailingBlanks(std::string text);

}  // namespace platform::drive
