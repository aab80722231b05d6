// Unmounting, mounting and ejecting the medium of a drive through the device layer, whose
// mount service runs the system's tools.

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/Services/VYRUtils.h"

namespace {

constexpr uint16_t kBSDNameBytes = 256;

bool IsPseudoDrive(uint32_t ref) {
    return ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef;
}

// The device name of the drive's medium without "/dev/"; empty without a medium.
std::string MediumName(deviceRef ref) {
    char name[kBSDNameBytes] = {};
    if (GDT_GetBSDPath(ref, name, sizeof name, false) != 0)
        return {};
    return name;
}

// The drive whose medium has this name; kNoDeviceRef for any other name.
deviceRef DriveOfMediumName(const char* bsdName) {
    if (bsdName == nullptr || *bsdName == '\0')
        return kNoDeviceRef;
    DC_Device* list = nullptr;
    const uint16_t count = DC_GetConnectedDeviceList(&list);
    const std::unique_ptr<DC_Device, decltype(&std::free)> owned(list, &std::free);
    for (uint16_t i = 0; i < count; ++i)
        if (MediumName(list[i].ref) == bsdName)
            return list[i].ref;
    return kNoDeviceRef;
}

bool Unmount(deviceRef ref) {
    return DC_MacX_UnmountMedia(ref) == 1;
}

bool UnmountAndEject(deviceRef ref) {
    const bool unmounted = Unmount(ref);
    GDT_Eject(ref, nullptr, false);
    return unmounted;
}

bool Mount(deviceRef ref) {
    return DC_MacX_MountMedia(ref) == 1;
}

}  // namespace

bool VYRUtils::unmountDiskWithRefEject(uint32_t ref, bool eject) {
    if (IsPseudoDrive(ref))
        return false;
    if (!MediumName(ref).empty())
        return eject ? UnmountAndEject(ref) : Unmount(ref);
    if (!eject)
        return false;
    GDT_Eject(ref, nullptr, false);
    return true;
}

bool VYRUtils::mountDiskWithRef(uint32_t ref) {
    return !IsPseudoDrive(ref) && !MediumName(ref).empty() && Mount(ref);
}

bool VYRUtils::unmountDisk(const char* bsdName) {
    const deviceRef ref = DriveOfMediumName(bsdName);
    return ref != kNoDeviceRef && Unmount(ref);
}

bool VYRUtils::mountDisk(const char* bsdName) {
    const deviceRef ref = DriveOfMediumName(bsdName);
    return ref != kNoDeviceRef && Mount(ref);
}

bool VYRUtils::unmountNEjectVolume(const char* bsdName) {
    const deviceRef ref = DriveOfMediumName(bsdName);
    return ref != kNoDeviceRef && UnmountAndEject(ref);
}
