#pragma once
// Every MMC command function with the block it must send, checked against a drive's command log
// (the emulator's own, or what came through SG_IO to the interposed drives).

#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "Engine/MMC/MMCCommands.h"
#include "Platform/Emulator/EmulatedRecorder.h"

namespace mmctest {

enum class First { Nothing, TestUnitReady, Wait };

struct BlockCase {
    const char* name;
    std::function<int16_t(deviceRef, void* buffer, MMC_SenseData*)> call;
    std::vector<uint8_t> cdb;  // the leading bytes; the rest of the 12 are zero
    uint8_t scsiLength;        // what a SCSI-attached drive receives
    platform::drive::Direction direction;
    uint32_t bytes;
    uint32_t timeoutMs;
    First first;
};

const std::vector<BlockCase>& BlockCases();

void PrintTo(const BlockCase& c, std::ostream* os);

// The time-out a log shows for one the command asked for.
using TimeoutSeen = std::function<uint32_t(uint32_t askedMs)>;

// Checks that `log` holds exactly what `c` sends (after its TEST UNIT READY when it sends one).
void ExpectSent(
    const BlockCase& c, bool scsi, const std::vector<platform::emulator::LoggedCommand>& log,
    const TimeoutSeen& timeoutSeen = [](uint32_t ms) { return ms; });

}  // namespace mmctest
