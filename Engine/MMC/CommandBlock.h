#pragma once
// Building and sending one 12-byte MMC command block.

#include <cstddef>
#include <cstdint>

#include "Base/ByteOrder.h"
#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

namespace engine::mmc {

// What runs on the drive before the command.
// WaitUntilTakesEject: as WaitUntilReady, but a drive still spinning its disc up takes an
// eject already and is not waited for.
enum class Before { Nothing, TestUnitReady, WaitUntilReady, WaitUntilTakesEject };

struct CommandBlock {
    uint8_t cdb[12] = {};

    explicit CommandBlock(uint8_t opcode) { cdb[0] = opcode; }
    CommandBlock& Byte(size_t at, uint8_t value) {
        cdb[at] = value;
        return *this;
    }
    CommandBlock& Be16(size_t at, uint16_t value) {
        byteorder::StoreBE16(cdb + at, value);
        return *this;
    }
    CommandBlock& Be24(size_t at, uint32_t value) {
        byteorder::StoreBE24(cdb + at, value);
        return *this;
    }
    CommandBlock& Be32(size_t at, uint32_t value) {
        byteorder::StoreBE32(cdb + at, value);
        return *this;
    }
};

// The one data area of a command.
struct DataArea {
    void* buffer = nullptr;
    uint32_t bytes = 0;
    DC_DataInOut direction = DC_NoData;

    static DataArea None() { return {}; }
    static DataArea In(void* buffer, uint32_t bytes) { return {buffer, bytes, DC_DataFromDrive}; }
    static DataArea Out(void* buffer, uint32_t bytes) { return {buffer, bytes, DC_DataToDrive}; }
};

struct Timeouts {
    static constexpr uint32_t kPlatform = 0;  // left to the platform
    static constexpr uint32_t kShort = 10'000;
    static constexpr uint32_t kEject = 15'000;
    static constexpr uint32_t kDefault = 30'000;
    static constexpr uint32_t kFormat = 100'000;
    static constexpr uint32_t kReserveTrack = 300'000;
    static constexpr uint32_t kWrite = 600'000;
};

int16_t Send(deviceRef ref, CommandBlock& block, DataArea data, uint32_t timeoutMs, Before before,
             MMC_SenseData* sense);

}  // namespace engine::mmc
