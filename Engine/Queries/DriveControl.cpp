// Tray, reservation, TOC and device path of a drive, and which drive a file lies on.

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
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

// A track of an audio CD as a GVFS cdda mount shows it: ".../gvfs/cdda:host=sr0/Track 3.wav".
// Linux has no audio-CD file system, so the drive and track come from the path's own form.
struct CddaTrack {
    std::string deviceNode;
    uint16_t track = 0;
};

constexpr std::string_view kCddaHost = "cdda:host=";
constexpr std::string_view kCddaTrackPrefix = "Track ";
constexpr std::string_view kCddaTrackSuffix = ".wav";
constexpr uint16_t kLastCdTrack = 99;

// A device name from a path must name a node directly below /dev and nothing else.
bool IsPlainDeviceName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        if (!plain)
            return false;
    }
    return true;
}

// "Track N.wav" with N from 1 to 99; 0 for any other name.
uint16_t CddaTrackNumber(std::string_view name) {
    if (name.size() <= kCddaTrackPrefix.size() + kCddaTrackSuffix.size() ||
        name.substr(0, kCddaTrackPrefix.size()) != kCddaTrackPrefix ||
        name.substr(name.size() - kCddaTrackSuffix.size()) != kCddaTrackSuffix)
        return 0;
    const std::string_view digits = name.substr(
        kCddaTrackPrefix.size(), name.size() - kCddaTrackPrefix.size() - kCddaTrackSuffix.size());
    if (digits.size() > 2 || digits.front() == '0')
        return 0;
    uint16_t n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return 0;
        n = static_cast<uint16_t>(n * 10 + (c - '0'));
    }
    return n <= kLastCdTrack ? n : 0;
}

std::optional<CddaTrack> ParseCddaPath(const char* path) {
    const std::filesystem::path p(path);
    const std::filesystem::path folder = p.parent_path();
    const std::string host = folder.filename().string();
    if (folder.parent_path().filename() != "gvfs" ||
        std::string_view(host).substr(0, kCddaHost.size()) != kCddaHost)
        return std::nullopt;
    const std::string_view name = std::string_view(host).substr(kCddaHost.size());
    const uint16_t track = CddaTrackNumber(p.filename().string());
    if (!IsPlainDeviceName(name) || track == 0)
        return std::nullopt;
    return CddaTrack{kDevPrefix + std::string(name), track};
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

int16_t GDT_DiscReadiness(deviceRef ref) {
    constexpr uint8_t kNotReady = 0x02;
    constexpr uint8_t kUnitAttention = 0x06;
    constexpr uint8_t kLogicalUnitNotReady = 0x04;
    constexpr uint8_t kBecomingReady = 0x01;
    constexpr uint8_t kMediumNotPresent = 0x3A;
    constexpr uint8_t kTrayOpen = 0x02;
    if (!IsRealDrive(ref) || DC_MacX_IsPureReader(ref))
        return kGdtDiscReady;
    MMC_SenseData sense;
    int16_t code = engine_error::kNone;
    // A load is told first as a unit attention; the second answer tells the disc.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sense = {};
        code = engine::queries::InterfaceFirst(DC_MacX_TestUnitReady(ref, &sense),
                                               [&] { return MMC_TestUnitReady(ref, &sense); });
        if (sense.key != kUnitAttention)
            break;
    }
    if (sense.code == kMediumNotPresent)
        return sense.qualifier == kTrayOpen ? kGdtTrayOpen : kGdtNoDisc;
    if (sense.key == kNotReady && sense.code == kLogicalUnitNotReady &&
        sense.qualifier == kBecomingReady)
        return kGdtBecomingReady;
    return code;
}

int16_t GDT_Eject(deviceRef ref, MMC_SenseData* sense, bool immediate) {
    if (ref == kImageFileDeviceRef || DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    DC_LockDevice(ref, 1);  // held or not, the eject goes on
    MMC_LockDrive(ref, 0, nullptr);
    const int16_t code = MMC_Eject(ref, immediate ? 1 : 0, sense);
    // The disc leaves the drive, and with it whatever hold was kept for it: a held drive
    // answers no tray query, so the next Eject could not tell an open tray from a closed one.
    DC_LockDevice(ref, 0);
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
    if (const auto cdda = ParseCddaPath(path))
        return CdDriveOfDeviceNode(cdda->deviceNode, ref);
    const std::string node = DeviceNodeOf(path);
    return node.empty() ? 0 : CdDriveOfDeviceNode(node, ref);
}

uint16_t GDT_CddaTrackOfPath(const char* path) {
    if (path == nullptr)
        return 0;
    const auto cdda = ParseCddaPath(path);
    return cdda ? cdda->track : 0;
}
