#include "Platform/Drive/SgResultMapping.h"

#include "Platform/Drive/SenseDecoding.h"

namespace platform::drive {
namespace {

constexpr uint8_t kStatusGood = 0x00;
constexpr uint8_t kStatusCheckCondition = 0x02;
constexpr uint16_t kHostTimeout = 0x03;    // DID_TIME_OUT
constexpr uint16_t kDriverTimeout = 0x06;  // DRIVER_TIMEOUT (low nibble of driver_status)
constexpr uint16_t kDriverMask = 0x0F;
constexpr uint16_t kDriverSense = 0x08;  // DRIVER_SENSE: sense data present, not a failure

uint32_t Transferred(int32_t residual, uint32_t byteCount) {
    if (residual <= 0)
        return byteCount;
    return static_cast<uint32_t>(residual) >= byteCount
               ? 0
               : byteCount - static_cast<uint32_t>(residual);
}

void FillSense(CommandResult& result, const SgOutcome& outcome) {
    if (auto sense = DecodeSense(outcome.sense, outcome.senseLength)) {
        result.senseKey = sense->key;
        result.asc = sense->asc;
        result.ascq = sense->ascq;
        result.information = sense->information;
    }
}

}  // namespace

CommandResult MapSgOutcome(const SgOutcome& outcome, uint32_t byteCount) {
    CommandResult result;
    result.status = outcome.status;
    const uint16_t driver = outcome.driverStatus & kDriverMask;
    if (outcome.hostStatus == kHostTimeout || driver == kDriverTimeout) {
        result.kind = ResultKind::Timeout;
        return result;
    }
    if (outcome.hostStatus != 0 || (driver != 0 && driver != kDriverSense &&
                                    outcome.status == kStatusGood && outcome.senseLength == 0)) {
        result.kind = ResultKind::TransportError;
        return result;
    }
    result.transferred = Transferred(outcome.residual, byteCount);
    FillSense(result, outcome);
    if (outcome.status == kStatusCheckCondition) {
        result.kind = ResultKind::CheckCondition;
    } else if (outcome.status != kStatusGood) {
        result.kind = ResultKind::OtherStatus;
    } else if (result.senseKey >= 2) {
        // Some bridges report GOOD with real sense attached: the sense decides.
        result.kind = ResultKind::CheckCondition;
    } else {
        result.kind = ResultKind::Good;
        result.senseKey = result.asc = result.ascq = 0;
        result.information.reset();
    }
    return result;
}

uint32_t EffectiveTimeoutMs(uint32_t requestedMs) {
    return requestedMs == 0 ? kLongTimeoutMs : requestedMs;
}

Direction EffectiveDirection(const CommandRequest& request) {
    if (request.buffer == nullptr || request.byteCount == 0)
        return Direction::None;
    return request.direction == Direction::FromDevice ? Direction::FromDevice : Direction::ToDevice;
}

}  // namespace platform::drive
