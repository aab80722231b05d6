/*
 * Asks a drive for its current profile, first through the device layer and then, if told to, by
 * sending the MMC command itself.
 */
#include "Engine/Burn/CurrentProfile.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/MMC/MMCCommands.h"

namespace {

constexpr uint16_t kAnswerBytes = 1024;

}  // namespace

uint16_t getCurrentProfile(deviceRef ref) {
    if (ref == kImageFileDeviceRef || ref == kNoDeviceRef)
        return 0;
    uint8_t answer[kAnswerBytes] = {};
    int16_t result = DC_MacX_GetConfiguration(ref, 0, 0, answer, kAnswerBytes, nullptr);
    if (result == kQuerySendItYourself) {
        // Clears whatever the first attempt may have left, so stale bytes cannot pass for a
        // profile.
        std::memset(answer, 0, sizeof answer);
        result = MMC_GetConfiguration(ref, 0, 0, answer, kAnswerBytes, nullptr);
    }
    return result == 0 ? byteorder::LoadBE16(answer + 6) : 0;
}
