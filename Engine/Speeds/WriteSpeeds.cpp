/*
 * Answers two speed questions by sending MMC commands and passing the bytes to the SpeedRules
 * functions. GDT_GetMediaSpeed reads the current profile, takes a CD's speeds from its ATIP or
 * starts a DVD at 1x, then refines them if the capabilities page can be had. GDT_GetDriveInfoByDDS
 * turns the page's top write speed into speed masks, chosen by whether an erasable disc is in.
 * Both treat a missing page as no error and keep what they already have.
 */
#include "Engine/Speeds/WriteSpeeds.h"

#include <algorithm>
#include <cstring>

#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Queries/QueryHelpers.h"
#include "Engine/Speeds/SpeedRules.h"

using namespace engine::speeds;
using engine::queries::InterfaceFirst;

namespace {

constexpr uint16_t kModeSenseBytes = 64;
constexpr uint8_t kCapabilitiesPage = 0x2A;
constexpr uint16_t kAtipBytes = 32;
// A header of 8 bytes and 20 descriptors of 16, the number that ReadWritePerformance asks for.
constexpr uint16_t kPerformanceBytes = 328;

template <typename T>
void Put(T* out, T value) {
    if (out != nullptr)
        *out = value;
}

// MODE SENSE(10) of page 2Ah; `interfaceOnly` leaves a held drive alone.
bool ReadCapabilities(deviceRef ref, uint8_t* answer, bool interfaceOnly,
                      MMC_SenseData* sense = nullptr) {
    // Cleared first so that bytes the drive does not send read as 0.
    std::memset(answer, 0, kModeSenseBytes);
    int16_t code = DC_MacX_ModeSense10(ref, kCapabilitiesPage, 0, kModeSenseBytes, answer, sense);
    // This code leaves it to the caller to send the command; with interfaceOnly it counts as a
    // failure instead.
    if (code == kQuerySendItYourself && !interfaceOnly)
        code = MMC_ModeSense10(ref, kCapabilitiesPage, 0, kModeSenseBytes, answer, sense);
    return code == engine_error::kNone && CapabilitiesPage(answer, kModeSenseBytes).Valid();
}

int16_t ReadAtip(deviceRef ref, uint8_t* atip, MMC_SenseData* sense) {
    return InterfaceFirst(DC_MacX_ReadTOC(ref, 0, 4, 0, atip, kAtipBytes, sense),
                          [&] { return MMC_GetTOC(ref, atip, kAtipBytes, 4, 0, 0, sense); });
}

bool ReadWritePerformance(deviceRef ref, uint8_t* answer) {
    constexpr uint8_t kWriteSpeed = 3;
    constexpr uint16_t kDescriptors = 20;
    const int16_t code =
        InterfaceFirst(DC_MacX_GetPerformance(ref, 0, 0, kDescriptors, kWriteSpeed, answer,
                                              kPerformanceBytes, nullptr),
                       [&] {
                           return MMC_GetPerformance(ref, answer, kPerformanceBytes, 0, 0,
                                                     kDescriptors, kWriteSpeed, nullptr);
                       });
    return code == engine_error::kNone;
}

// Whether an erasable disc is in. A disc just loaded is told as a unit attention first; the
// second answer tells the disc.
bool ErasableDiscIn(deviceRef ref, MMC_SenseData& sense) {
    constexpr uint8_t kUnitAttention = 0x06;
    uint8_t discInfo[64] = {};
    int16_t code = engine_error::kNone;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Emptied for each attempt, or the unit attention of the first could still be seen after
        // the second.
        sense = {};
        code = GDT_GetMMCDiscInfo(ref, discInfo, sizeof discInfo, &sense);
        if (sense.key != kUnitAttention)
            break;
    }
    return code == engine_error::kNone && (discInfo[2] & 0x10) != 0;
}

}  // namespace

int16_t GDT_GetMediaSpeed(deviceRef ref, uint32_t* writeOnce, uint16_t* profile, uint16_t* lowSpeed,
                          uint16_t* highSpeed, MMC_SenseData* sense) {
    // Returns success with no output written, so callers must set their own defaults beforehand.
    if (DC_MacX_IsPureReader(ref))
        return engine_error::kNone;
    Put<uint16_t>(profile, 0);
    const uint16_t current = getCurrentProfile(ref);
    const bool dvd = media_profile::IsDvdProfile(current);
    CdMediumSpeeds medium;
    if (dvd) {
        Put(profile, current);
    } else {
        uint8_t atip[kAtipBytes] = {};
        if (const int16_t code = ReadAtip(ref, atip, sense); code != engine_error::kNone)
            return code;
        if (atip[3] != 0)
            return engine_error::kAtipUnusable;
        medium = SpeedsFromAtip(atip);
        Put<uint32_t>(writeOnce, medium.rewritable ? 0 : 1);
    }
    // Stored before the refinement so that the disc's own speeds stand when the page cannot be
    // read.
    Put(lowSpeed, medium.low);
    Put(highSpeed, medium.high);
    uint8_t page[kModeSenseBytes];
    // A null highSpeed also skips refining lowSpeed; past this test the pointer can be written
    // directly.
    if (highSpeed == nullptr || !ReadCapabilities(ref, page, true))
        return engine_error::kNone;
    uint8_t performance[kPerformanceBytes] = {};
    const bool havePerformance = dvd && ReadWritePerformance(ref, performance);
    const Refined r = RefineSpeeds(CapabilitiesPage(page, kModeSenseBytes), dvd, medium,
                                   havePerformance ? performance : nullptr, kPerformanceBytes);
    Put(lowSpeed, r.low);
    *highSpeed = r.high;
    return engine_error::kNone;
}

int16_t GDT_GetDriveInfoByDDS(deviceRef ref, GDT_DDSInfo* info, MMC_SenseData* sense) {
    if (ref == kNoDeviceRef || ref == kImageFileDeviceRef || info == nullptr)
        return engine_error::kBadArgument;
    *info = GDT_DDSInfo{};
    Put(sense, MMC_SenseData{});
    MMC_SenseData discSense;
    const bool erasable = ErasableDiscIn(ref, discSense);
    // No disc is an answer; a drive still getting ready has given none.
    if (IsLogicalUnitNotReady(discSense))
        Put(sense, discSense);
    uint8_t answer[kModeSenseBytes];
    MMC_SenseData capsSense;
    if (!ReadCapabilities(ref, answer, false, &capsSense)) {
        // An empty sense must not wipe out the not-ready sense stored above.
        if (capsSense != MMC_SenseData{})
            Put(sense, capsSense);
        return engine_error::kNone;
    }
    const CapabilitiesPage page(answer, kModeSenseBytes);
    // Longer pages carry a second speed at byte 28, and the larger wins: 2816 KB/s at 18 and 4234
    // at 28 give 16 and 24, so 24.
    uint16_t drive = page.Be16(18) / kCdKBpsPerX;
    if (page.Length() > 27)
        drive = std::max<uint16_t>(drive, page.Be16(28) / kCdKBpsPerX);
    // Bit 1 of byte 3 tells whether the drive writes CD-RW; without it the CD-RW mask is 0.
    const DriveMasks masks = MasksForDrive(drive, erasable, (page.Byte(3) & 0x02) != 0);
    info->dwCDRSpeedFlag = masks.cdr;
    info->dwRWSpeedFlag = masks.cdrw;
    info->bBurnProof = masks.burnProof ? 1 : 0;
    return engine_error::kNone;
}
