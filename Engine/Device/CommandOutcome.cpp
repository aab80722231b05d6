#include "Engine/Device/CommandOutcome.h"

#include "Base/Clock.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"

namespace engine::device {
namespace {
constexpr int kExclusiveTries = 15;
constexpr uint32_t kExclusiveRetryMs = 1000;
constexpr uint8_t kUnitAttention = 0x06;
}  // namespace

using platform::drive::CommandResult;
using platform::drive::HoldResult;
using platform::drive::ResultKind;

int16_t EngineCodeOf(const CommandResult& result, MMC_SenseData* sense) {
    switch (result.kind) {
        case ResultKind::Good:
            return engine_error::kNone;
        case ResultKind::CheckCondition:
        case ResultKind::OtherStatus:
            if (sense != nullptr)
                *sense = MMC_SenseData{result.senseKey, result.asc, result.ascq,
                                       result.information.has_value(),
                                       result.information.value_or(0)};
            return engine_error::kCommandFailedWithSense;
        case ResultKind::Timeout:
            DiagLine("device: a command timed out");
            break;
        case ResultKind::NotPermitted:
            DiagLine("device: the drive's node refuses a command (no write access to it?)");
            break;
        case ResultKind::TransportError:
            break;
    }
    return engine_error::kPlatformCommandFailed;
}

bool TakeExclusiveWithRetries(platform::drive::ScsiTransport& transport, const char* drive) {
    for (int attempt = 0; attempt < kExclusiveTries; ++attempt) {
        switch (transport.TakeExclusive()) {
            case HoldResult::Taken:
                return true;
            case HoldResult::HeldByOther:
                DiagLine("device: %s is held exclusively by another program", drive);
                return false;
            case HoldResult::Busy:
            case HoldResult::Failed:
                break;
        }
        // The unmount asked for before may still be finishing.
        CurrentClock().SleepMs(kExclusiveRetryMs);
    }
    DiagLine("device: %s stayed busy for %d tries", drive, kExclusiveTries);
    return false;
}

CommandResult ExecuteAnsweringUnitAttention(platform::drive::ScsiTransport& transport,
                                            const platform::drive::CommandRequest& request) {
    CommandResult result = transport.Execute(request);
    if (result.kind == ResultKind::CheckCondition && result.senseKey == kUnitAttention)
        result = transport.Execute(request);
    return result;
}

CommandResult RunOnTransport(DriveRecord& record, const uint8_t* cdb, uint8_t cdbLength,
                             uint8_t* buffer, uint32_t byteCount, DC_DataInOut direction,
                             uint32_t timeoutMs) {
    platform::drive::CommandRequest request;
    request.cdb = cdb;
    request.cdbLength = cdbLength;
    request.buffer = buffer;
    // "No data" moves nothing, whatever buffer and count come with it.
    request.byteCount = buffer != nullptr && direction != DC_NoData ? byteCount : 0;
    if (request.byteCount == 0) {
        request.buffer = nullptr;
        request.direction = platform::drive::Direction::None;
    } else {
        request.direction = direction == DC_DataFromDrive ? platform::drive::Direction::FromDevice
                                                          : platform::drive::Direction::ToDevice;
    }
    request.timeoutMs = timeoutMs;
    return record.transport->Execute(request);
}

}  // namespace engine::device
