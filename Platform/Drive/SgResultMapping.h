#pragma once
// The pure half of the SG_IO transport: what the kernel reported for one command, turned into
// the transport's result, and the values handed to the kernel.

#include <cstdint>

#include "Platform/Drive/ScsiTransport.h"

namespace platform::drive {

// The fields of sg_io_hdr that describe how a command ended.
struct SgOutcome {
    uint8_t status = 0;         // SCSI status byte
    uint16_t hostStatus = 0;    // DID_* of the host adapter
    uint16_t driverStatus = 0;  // DRIVER_* of the mid-layer
    int32_t residual = 0;       // bytes not moved
    const uint8_t* sense = nullptr;
    uint8_t senseLength = 0;  // bytes the kernel wrote
};

CommandResult MapSgOutcome(const SgOutcome& outcome, uint32_t byteCount);

// The time-out handed to the kernel: the caller's, or a long one for 0 (a blank or a format
// may run for an hour; the kernel's own default would abort it after 60 s).
inline constexpr uint32_t kLongTimeoutMs = 2 * 60 * 60 * 1000;
uint32_t EffectiveTimeoutMs(uint32_t requestedMs);

// The direction the kernel sees: no data unless there is a buffer and a byte count.
Direction EffectiveDirection(const CommandRequest& request);

}  // namespace platform::drive
