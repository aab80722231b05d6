// Tray, reservation, TOC and device path of a drive, and which drive a file lies on.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/DriveHold.h"
#include "Engine/Device/DriveLookup.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/QueryHelpers.h"

namespace {

constexpr uint16_t kMinPathBuffer = 12;
constexpr char kDevPrefix[] = "/dev/";
constexpr size_t kDevPrefixLength = sizeof kDevPrefix - 1;

bool IsRealDrive(deviceRef ref) {
    return ref != kNoDeviceRef && ref != kImageFileDeviceRef;
}

// The device node of the block device a file lies on ("/dev/sr0"); empty when none.
std::string DeviceNodeOf(const char* path) {
    struct stat st {};
    if (::stat(path, &st) != 0)
        return {};
    const std::string link = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                             std::to_string(minor(st.st_dev));
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error || target.filename().empty())
        return {};
    return kDevPrefix + target.filename().string();
}

}  // namespace

int16_t GDT_TrayStatus(deviceRef ref) {
    if (DC_MacX_IsPureReader(ref))
        return 0;
    uint8_t state = 0;
    const int16_t code = DC_MacX_GetTrayState(ref, &state);
    if (code != engine_error::kNone)
        return code;
    return state == 1 ? 1 : 0;
}

int16_t GDT_Eject(deviceRef ref, MMC_SenseData* sense, bool immediate) {
    if (ref == kImageFileDeviceRef || DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    int16_t code;
    {
        // A burn or an extraction may hold the drive already: that hold outlives the eject.
        engine::device::ScopedDriveHold hold(ref);
        MMC_LockDrive(ref, 0, nullptr);
        code = MMC_Eject(ref, immediate ? 1 : 0, sense);
    }
    DC_NotifyDiscChanged(ref, 1);
    return code;
}

int16_t GDT_Load(deviceRef ref, MMC_SenseData* sense) {
    if (DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    const int16_t code = DC_MacX_SetTrayState(ref, 0);
    return code == engine_error::kNone ? code : MMC_Load(ref, 1, sense);
}

int16_t GDT_ReserveDrive(deviceRef ref, bool reserve) {
    if (DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    return DC_LockDevice(ref, reserve ? 1 : 0);
}

bool GDT_IsPureReader(deviceRef ref) {
    return DC_MacX_IsPureReader(ref);
}

int16_t GDT_GetTOC(deviceRef ref, uint8_t** toc, int* tocLength) {
    if (!IsRealDrive(ref))
        return -1;
    return DC_MacX_GetTOCnBSDPath(ref, toc, tocLength, nullptr, 0, true, nullptr);
}

int16_t GDT_GetBSDPath(deviceRef ref, char* buffer, uint16_t size, bool keepDevPrefix) {
    if (!IsRealDrive(ref) || buffer == nullptr || size < kMinPathBuffer)
        return -1;
    const int16_t code =
        DC_MacX_GetTOCnBSDPath(ref, nullptr, nullptr, buffer, size, false, nullptr);
    if (code == engine_error::kNone && !keepDevPrefix &&
        std::strncmp(buffer, kDevPrefix, kDevPrefixLength) == 0)
        std::memmove(buffer, buffer + kDevPrefixLength, std::strlen(buffer) - kDevPrefixLength + 1);
    return code;
}

int CdDriveOfDeviceNode(const std::string& node, deviceRef* ref) {
    const deviceRef drive = engine::device::RefOfAnyDevicePath(node);
    if (drive == kNoDeviceRef)
        return 0;
    if (ref != nullptr)
        *ref = drive;
    if (!DC_MacX_IsPureReader(drive)) {
        const uint16_t profile = getCurrentProfile(drive);
        return profile != 0 && profile <= media_profile::kCdLast ? 1 : 0;
    }
    // The block driver keeps a TOC for CD media only.
    uint8_t* toc = nullptr;
    int tocLength = 0;
    DC_MacX_GetTOCnBSDPath(drive, &toc, &tocLength, nullptr, 0, true, nullptr);
    const bool cd = toc != nullptr;
    std::free(toc);
    return cd ? 1 : 0;
}

int GDT_IsPathFromCDROM(const char* path, deviceRef* ref) {
    if (path == nullptr)
        return 0;
    const std::string node = DeviceNodeOf(path);
    return node.empty() ? 0 : CdDriveOfDeviceNode(node, ref);
}
