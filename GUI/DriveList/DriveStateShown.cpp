#include "GUI/DriveList/DriveStateShown.h"

#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {
namespace {

const char* InUseKey(uint16_t status) {
    switch (status) {
        case kDriveErasing:
            return GuiKey("Drive Erasing");
        case kDriveBurning:
            return GuiKey("Drive Burning");
        default:
            return GuiKey("Drive Busy");
    }
}

}  // namespace

DriveStateShown driveStateShown(const DeviceListManager& drives, uint32_t ref) {
    // An image file, or no drive at all: nothing spins or opens.
    if (ref == 0 || ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef)
        return {GuiKey("Drive Ready"), nullptr};
    const uint16_t status = drives.statusOfDevice(ref);
    if (status != kDriveReady)
        return {InUseKey(status), nullptr};
    switch (drives.DDI_getReadiness(ref)) {
        case DiscReadiness::Unread:
        case DiscReadiness::BecomingReady:
            return {GuiKey("Drive Becoming Ready"), GuiKey("Reading Disc")};
        case DiscReadiness::NotReady:
            return {GuiKey("Drive Not Ready"), GuiKey("Disc Not Ready")};
        case DiscReadiness::TrayOpen:
            return {GuiKey("Drive Tray Open"), GuiKey("Tray Opened")};
        case DiscReadiness::Read:
            break;
    }
    // The tray may have opened since the last read (a person's hand); the drive tells at once.
    if (GDT_TrayStatus(ref) == 1)
        return {GuiKey("Drive Tray Open"), GuiKey("Tray Opened")};
    return {GuiKey("Drive Ready"), nullptr};
}

}  // namespace gui
