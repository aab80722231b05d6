#pragma once
// An emulated drive for a test, and sending it one command in a line of test code.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Platform/Drive/ScsiTransport.h"
#include "Platform/Emulator/EmulatedRecorder.h"

namespace emulatortest {

struct Answer {
    platform::drive::CommandResult result;
    std::vector<uint8_t> data;  // the first `result.transferred` bytes of the buffer

    bool Good() const { return result.kind == platform::drive::ResultKind::Good; }
    uint32_t Sense() const {
        return uint32_t{result.senseKey} << 16 | uint32_t{result.asc} << 8 | result.ascq;
    }
};

// Runs a command block (a bare opcode is sent as a 12-byte block) with a data-in area of
// `byteCount` bytes.
Answer Send(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
            uint32_t byteCount = 0,
            platform::drive::Direction direction = platform::drive::Direction::FromDevice);

// Runs a command block that sends `data` to the drive.
Answer SendData(platform::drive::ScsiTransport& transport, std::initializer_list<uint8_t> cdb,
                std::vector<uint8_t> data);

// Byte `shift / 8` of a big-endian field, for building command blocks.
constexpr uint8_t B(uint32_t v, int shift) {
    return static_cast<uint8_t>(v >> shift);
}

// The sense of a CHECK CONDITION as key << 16 | asc << 8 | ascq, for readable expectations.
constexpr uint32_t SenseOf(uint8_t key, uint8_t asc, uint8_t ascq) {
    return uint32_t{key} << 16 | uint32_t{asc} << 8 | ascq;
}

// A recorder with one open channel.
struct TestDrive {
    explicit TestDrive(
        platform::emulator::RecorderModel model = platform::emulator::DvdRecorderModel());
    // Inserts the medium and takes the unit attention the load raises.
    void Load(std::shared_ptr<platform::emulator::Medium> medium);

    std::shared_ptr<platform::emulator::EmulatedRecorder> recorder;
    std::unique_ptr<platform::drive::ScsiTransport> channel;
};

}  // namespace emulatortest
