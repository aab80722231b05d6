#include "Platform/Drive/Interconnect.h"

#include <charconv>

namespace platform::drive {
namespace {

constexpr unsigned kHighSpeedMbit = 480;

bool IsHighSpeed(const std::string& speed) {
    unsigned mbit = 0;
    auto [ptr, ec] = std::from_chars(speed.data(), speed.data() + speed.size(), mbit);
    return ec == std::errc() && mbit >= kHighSpeedMbit;
}

bool StartsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

// libata's port devices ("ata3") sit above every ATAPI drive, whether PATA or SATA.
bool IsAtaPort(const ParentDevice& parent) {
    if (StartsWith(parent.subsystem, "ata"))
        return true;
    return parent.sysname.size() > 3 && StartsWith(parent.sysname, "ata") &&
           parent.sysname.find_first_not_of("0123456789", 3) == std::string::npos;
}

}  // namespace

std::string InterconnectFromParents(const std::vector<ParentDevice>& parents) {
    for (const ParentDevice& parent : parents) {
        if (parent.subsystem == "usb" && parent.devtype == "usb_device")
            return IsHighSpeed(parent.speed) ? "USB2" : "USB";
        if (parent.subsystem == "firewire" || parent.subsystem == "ieee1394" ||
            StartsWith(parent.driver, "firewire"))
            return "FireWire";
        if (IsAtaPort(parent))
            return "ATAPI";
    }
    return "SCSI";
}

std::string TrimTrailingBlanks(std::string text) {
    size_t end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    return text;
}

}  // namespace platform::drive
