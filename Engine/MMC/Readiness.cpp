// Waiting for a drive, and for its disc information, to be ready.

#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

constexpr uint32_t kPollMs = 1000;
constexpr uint8_t kMediumNotPresent = 0x3A;
constexpr uint8_t kNotReady = 0x02;
constexpr uint8_t kLogicalUnitNotReady = 0x04;
constexpr uint8_t kBecomingReady = 0x01;
constexpr uint16_t kDiscInfoBytes = 64;
constexpr int16_t kNoTryMade = -1;

// Up to `seconds` rounds of TEST UNIT READY until `ready` accepts the answer.
template <class Ready>
bool WaitForAnswer(deviceRef ref, uint32_t seconds, Ready ready) {
    if (ref == kImageFileDeviceRef || DC_MacX_IsPureReader(ref))
        return false;
    for (uint32_t round = 0; round < seconds; ++round) {
        MMC_SenseData sense;
        const int16_t code = MMC_TestUnitReady(ref, &sense);
        // A drive without a disc is ready; only its medium is missing.
        if ((code == engine_error::kNone && sense.key == 0) || sense.code == kMediumNotPresent ||
            ready(sense))
            return true;
        engine::CurrentClock().SleepMs(kPollMs);
    }
    return false;
}

}  // namespace

bool MMC_WaitTestUnitReady(deviceRef ref, uint32_t seconds) {
    return WaitForAnswer(ref, seconds, [](const MMC_SenseData&) { return false; });
}

bool engine::mmc::WaitUntilTakesEject(deviceRef ref, uint32_t seconds) {
    return WaitForAnswer(ref, seconds, [](const MMC_SenseData& sense) {
        return sense.key == kNotReady && sense.code == kLogicalUnitNotReady &&
               sense.qualifier == kBecomingReady;
    });
}

int16_t MMC_Util_WaitDiscInfoReady(deviceRef ref, uint16_t maxSeconds, uint16_t stepSeconds) {
    // A step of 0 would never use up the time and wait for ever.
    const uint32_t step = stepSeconds != 0 ? stepSeconds : 1;
    int16_t code = kNoTryMade;
    for (uint32_t waited = 0; waited < maxSeconds; waited += step) {
        uint8_t info[kDiscInfoBytes] = {};
        code = MMC_GetDiscInfo(ref, info, sizeof info, nullptr);
        // Non-zero high bytes of the length or the session count: a drive still settling.
        if (code == engine_error::kNone && info[0] == 0 && info[9] == 0)
            break;
        engine::CurrentClock().SleepMs(step * 1000);
    }
    return code;
}
