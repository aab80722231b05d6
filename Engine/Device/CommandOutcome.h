#pragma once
// A transport result as an engine code, and the exclusive-access rounds that commands share.

#include <cstdint>

#include "Base/SenseData.h"
#include "Engine/Device/DriveRecord.h"
#include "Platform/Drive/ScsiTransport.h"

namespace engine::device {

// 0, -1177 (sense copied when given) or -1179.
int16_t EngineCodeOf(const platform::drive::CommandResult& result, MMC_SenseData* sense);

// Up to 15 tries, 1 s apart on the engine clock; stops at once when another program holds the
// drive. True when the hold was taken.
bool TakeExclusiveWithRetries(platform::drive::ScsiTransport& transport, const char* drive);

// Sends `request`, and once more when the drive answers UNIT ATTENTION (a load or a reset
// since the last command): the answer after it is the drive's real one.
platform::drive::CommandResult ExecuteAnsweringUnitAttention(
    platform::drive::ScsiTransport& transport, const platform::drive::CommandRequest& request);

// Runs one command on the record's transport; the caller holds the record's command lock.
platform::drive::CommandResult RunOnTransport(DriveRecord& record, const uint8_t* cdb,
                                              uint8_t cdbLength, uint8_t* buffer,
                                              uint32_t byteCount, DC_DataInOut direction,
                                              uint32_t timeoutMs);

}  // namespace engine::device
