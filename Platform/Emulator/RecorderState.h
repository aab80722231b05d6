#pragma once
// Everything an emulated recorder remembers between commands. Owned by EmulatedRecorder and
// touched only under its lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Emulator/Media/Medium.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Sense.h"
#include "Platform/Emulator/Writing/RandomWriter.h"
#include "Platform/Emulator/Writing/SessionAtOnce.h"
#include "Platform/Emulator/Writing/WriteBuffer.h"
#include "Platform/Emulator/Writing/WriteParameters.h"

namespace platform::emulator {

// Long operations a drive reports as NOT READY, LOGICAL UNIT NOT READY (ASC 04h) with this ASCQ.
enum class LongOperation : uint8_t {
    Format = 0x04,     // FORMAT IN PROGRESS
    Operation = 0x07,  // OPERATION IN PROGRESS (blanking, closing)
    LongWrite = 0x08,  // LONG WRITE IN PROGRESS (synchronising the cache)
};

struct LongOperationState {
    LongOperation kind = LongOperation::Operation;
    uint64_t startMs = 0;
    uint64_t durationMs = 0;
};

// GET EVENT STATUS NOTIFICATION media event codes.
enum class MediaEvent : uint8_t { None = 0, EjectRequest = 1, NewMedia = 2, MediaRemoval = 3 };

struct BlockRange {
    uint32_t first = 0;
    uint32_t count = 0;
    bool Contains(uint32_t lba) const { return lba >= first && lba - first < count; }
};

// Faults a test sets on the write side.
struct WriteFaults {
    std::optional<uint32_t> errorBlock;  // the next WRITE covering it fails with `errorSense`
    bool errorStays = false;             // every WRITE covering it fails (damaged medium)
    Sense errorSense;
    double speedFactor = 1.0;    // how fast the drive really writes, against its speed
    uint32_t jitterPercent = 0;  // each WRITE's speed varies by up to this much
    uint32_t jitterState = 1;
};

struct RecorderState {
    explicit RecorderState(RecorderModel m)
        : model(std::move(m)), writeParameters(model.bufferUnderrunFree) {}

    RecorderModel model;
    std::shared_ptr<Medium> medium;
    bool trayOpen = false;
    bool preventRemoval = false;
    bool unitAttention = false;  // MEDIUM MAY HAVE CHANGED is due
    bool linkSwitch = false;     // vendor page 30h switch
    MediaEvent mediaEvent = MediaEvent::None;
    std::optional<LongOperationState> longOperation;
    std::vector<BlockRange> unreadable;
    uint32_t headLba = 0;  // where the last read or seek left the head
    WriteParameters writeParameters;
    uint16_t writeSpeedKBps = 0;  // chosen by SET CD SPEED or SET STREAMING; 0: fastest
    // What a test write changes instead of the medium; dropped when test writing ends or the
    // medium goes.
    std::shared_ptr<Medium> testShadow;
    std::optional<SessionPlan> cueSheet;  // the session at once being written
    BackgroundFormat backgroundFormat = BackgroundFormat::None;
    WriteBuffer buffer;
    WriteFaults writeFaults;
    // How fast the drive reads, in blocks a second on the engine clock; 0: reads take no time.
    uint32_t readBlocksPerSecond = 0;
    double readTimeCarryMs = 0;  // the part of a millisecond the last reads left over
    mutable std::vector<WriteSpeed> mediumWriteSpeeds;  // what WriteSpeeds answered last

    // The medium when the tray is closed and the drive can read it; null otherwise.
    const Medium* ReadyMedium() const;
    // The medium writes change (the test-write copy while the page asks for test writes on a
    // medium that knows them); null without a ready medium.
    Medium* WritingMedium();
    // Forgets what belonged to the medium that goes (or to test writing that ends).
    void DropTestShadow() {
        testShadow.reset();
        cueSheet.reset();
        backgroundFormat = BackgroundFormat::None;
        buffer = WriteBuffer{};
    }
    // Current MMC profile: 0 without a readable medium.
    uint16_t CurrentProfile() const;
    // Why media access is refused now (no medium, tray open, incompatible medium), if it is.
    std::optional<Sense> MediumSense() const;
    // The NOT READY sense of a long operation still running at `nowMs`; ends finished ones.
    std::optional<Sense> LongOperationSense(uint64_t nowMs);
    bool IsUnreadable(uint32_t lba) const;
    // A command that changes the medium for some time: with the immediate bit the drive
    // answers at once and reports the operation as NOT READY with progress for the model's
    // duration; without it the command has waited (nothing is left to report).
    void StartTimedOperation(LongOperation kind, bool immediate, uint64_t nowMs,
                             uint32_t durationMs);
    // Write speeds for the medium in the drive (the drive's own without a medium; none for a
    // medium it cannot write; none above what the medium's kind takes), fastest first. Valid
    // until the next call.
    const std::vector<WriteSpeed>& WriteSpeeds() const;
    // The write speed in force (kB/s): the one chosen, else the fastest; 0 when none.
    uint16_t CurrentWriteSpeed() const;
    // Sectors a millisecond the drive records now, with the speed faults (jitter moves on).
    double WriteBlocksPerMs();
};

}  // namespace platform::emulator
