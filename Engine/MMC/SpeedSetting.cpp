// Setting the read and write speeds for the medium in the drive.

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/MMC/SpeedChoice.h"

using engine::mmc::CdSpeedKBps;

namespace {

constexpr int16_t kNoSpeedSet = -2;
constexpr uint16_t kConfigurationBytes = 1024;
// An 8-byte header and 20 descriptors of 16 bytes make 328, so this and kMaxDescriptors must
// change together.
constexpr uint16_t kPerformanceBytes = 328;
constexpr uint16_t kMaxDescriptors = 20;
constexpr uint8_t kWriteSpeedType = 3;
constexpr uint16_t kFirstDvdProfile = 0x10;

// A failed query is passed on as null, which makes ChooseDvdSpeeds fall back to made-up rates. The
// speeds then go out twice, first as SET CD SPEED with 16-bit rates, then as SET STREAMING with
// the full 32-bit rates and the address range.
void SetDvdSpeeds(deviceRef ref, uint16_t profile, uint16_t readX, uint16_t writeX,
                  uint16_t* chosenWriteX) {
    uint8_t performance[kPerformanceBytes] = {};
    const bool answered =
        MMC_GetPerformance(ref, performance, sizeof performance, 0, 0, kMaxDescriptors,
                           kWriteSpeedType, nullptr) == engine_error::kNone;
    const engine::mmc::DvdSpeeds s = engine::mmc::ChooseDvdSpeeds(
        answered ? performance : nullptr, sizeof performance, profile, readX, writeX);
    if (chosenWriteX != nullptr)
        *chosenWriteX = s.chosenWriteX;
    MMC_SetReadWriteSpeed(ref, static_cast<uint16_t>(s.readKBps),
                          static_cast<uint16_t>(s.writeKBps), nullptr);
    MMC_SetReadWriteSpeed_DVD(ref, s.flags, 0, s.endLba, s.readKBps, s.writeKBps, nullptr);
}

}  // namespace

// The current profile decides the path, and profiles below 0x10 take the CD one. That path leaves
// *chosenWriteX untouched, so a caller that reads it must set it beforehand. The results of the
// speed commands are not passed on: kNone says only that the profile could be read.
int16_t MMC_Util_SetReadWriteSpeed(deviceRef ref, uint16_t readX, uint16_t writeX,
                                   uint16_t* chosenWriteX) {
    if (ref == kNoDeviceRef)
        return kNoSpeedSet;
    uint8_t configuration[kConfigurationBytes] = {};
    if (MMC_GetConfiguration(ref, 0, 0, configuration, sizeof configuration, nullptr) !=
        engine_error::kNone)
        return kNoSpeedSet;
    const uint16_t profile = byteorder::LoadBE16(configuration + 6);
    if (profile < kFirstDvdProfile)
        MMC_SetReadWriteSpeed(ref, CdSpeedKBps(readX), CdSpeedKBps(writeX), nullptr);
    else
        SetDvdSpeeds(ref, profile, readX, writeX, chosenWriteX);
    return engine_error::kNone;
}
