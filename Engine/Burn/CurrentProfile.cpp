#include "Engine/Burn/CurrentProfile.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceQueries.h"

namespace {

constexpr uint16_t kAnswerBytes = 1024;

int16_t SendGetConfiguration(deviceRef ref, uint8_t* buffer, uint16_t length) {
    unsigned char unitReady[12] = {};
    DC_ExecuteMMCCmd_Sync(ref, unitReady, sizeof unitReady, nullptr, 0, DC_NoData, 30000, nullptr);
    unsigned char cdb[12] = {0x46};
    byteorder::StoreBE16(cdb + 7, length);
    return DC_ExecuteMMCCmd_Sync(ref, cdb, sizeof cdb, buffer, length, DC_DataFromDrive, 30000,
                                 nullptr);
}

}  // namespace

uint16_t getCurrentProfile(deviceRef ref) {
    if (ref == kImageFileDeviceRef || ref == kNoDeviceRef)
        return 0;
    uint8_t answer[kAnswerBytes] = {};
    int16_t result = DC_MacX_GetConfiguration(ref, 0, 0, answer, kAnswerBytes, nullptr);
    if (result == kQuerySendItYourself) {
        std::memset(answer, 0, sizeof answer);
        result = SendGetConfiguration(ref, answer, kAnswerBytes);
    }
    return result == 0 ? byteorder::LoadBE16(answer + 6) : 0;
}
