#pragma once
// An emulated drive for a test, and sending it one command in a line of test code.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "Base/ByteOrder.h"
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

// The big-endian 32-bit field at `at` of an answer.
inline uint32_t Be32(const std::vector<uint8_t>& v, size_t at) {
    return byteorder::LoadBE32(v.data() + at);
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

// Write parameters page fields a test sets (the rest as the drive reports them).
struct WritePage {
    uint8_t writeType = 1;  // track at once
    uint8_t trackMode = 4;  // data
    uint8_t blockType = 8;  // Mode 1
    uint8_t multiSession = 3;
    bool testWrite = false;
    uint8_t sessionFormat = 0;
    uint16_t audioPause = 150;  // the drive's default
};

// Session at once of 2352-byte audio blocks, closing the disc.
WritePage AudioSessionAtOncePage();

// Sets page 05h with MODE SELECT(10), as MODE SENSE returned it with these fields changed.
// `packetSize`: the fixed packet size field (blocks); unset: as the drive has it.
Answer SelectWritePage(platform::drive::ScsiTransport& transport, const WritePage& page,
                       std::optional<uint32_t> packetSize = std::nullopt);
// SEND CUE SHEET of `cue` (8-byte entries).
Answer SendCueSheet(platform::drive::ScsiTransport& transport, const std::vector<uint8_t>& cue);
// WRITE(10) of `data` (whole blocks of `blockBytes`) at `lba`.
Answer Write(platform::drive::ScsiTransport& transport, uint32_t lba,
             const std::vector<uint8_t>& data, uint32_t blockBytes = 2048);
// `data` in WRITE(10)s of whole `blockBytes` blocks of at most `perWrite` blocks (and below
// 64 KiB) from `lba` on; the first refused WRITE's answer, else a good one.
Answer WriteInChunks(platform::drive::ScsiTransport& transport, uint32_t lba,
                     const std::vector<uint8_t>& data, uint32_t blockBytes = 2048,
                     uint32_t perWrite = 32);
// CLOSE TRACK/SESSION with `function` (1 track, 2 session) and `number`.
Answer Close(platform::drive::ScsiTransport& transport, uint8_t function, uint16_t number = 0,
             bool immediate = false);
// READ TRACK INFORMATION of a track number (FFh: the invisible track), the answer's fields.
struct TrackAnswer {
    uint32_t start = 0, nextWritable = 0, free = 0, size = 0;
    bool blank = false;
};
TrackAnswer TrackInformation(platform::drive::ScsiTransport& transport, uint32_t track);
// READ DISC INFORMATION byte 2 (status, last session state, erasable) and sessions.
struct DiscAnswer {
    uint8_t status = 0, lastSession = 0, sessions = 0, firstInLast = 0, lastInLast = 0;
};
DiscAnswer DiscInformation(platform::drive::ScsiTransport& transport);

}  // namespace emulatortest
