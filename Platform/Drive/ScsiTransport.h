#pragma once
// One drive's command channel: execute one command block with one data area, and hold the
// drive exclusively. Implemented by SG_IO on a real drive and by the emulated recorder.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform::drive {

// Values match the engine's DC_DataInOut.
enum class Direction : uint8_t { FromDevice = 1, ToDevice = 2, None = 3 };

enum class ResultKind : uint8_t {
    Good,            // status GOOD
    CheckCondition,  // sense key/ASC/ASCQ are filled (descriptor format already converted)
    OtherStatus,     // BUSY, RESERVATION CONFLICT, ...: see `status`
    TransportError,  // the host could not deliver the command
    Timeout,
    NotPermitted,  // the device node refuses this command (permissions)
};

struct CommandResult {
    ResultKind kind = ResultKind::TransportError;
    uint8_t status = 0;  // SCSI status byte
    uint8_t senseKey = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    std::optional<uint32_t> information;  // the sense's information field, when valid
    uint32_t transferred = 0;  // bytes actually moved, never more than the byte count
};

enum class HoldResult : uint8_t {
    Taken,
    Busy,         // in use by a mount of our own or briefly by someone: may be retried
    HeldByOther,  // another program holds it exclusively: stop at once
    Failed,
};

struct CommandRequest {
    const uint8_t* cdb = nullptr;
    uint8_t cdbLength = 0;
    Direction direction = Direction::None;
    uint8_t* buffer = nullptr;
    uint32_t byteCount = 0;
    uint32_t timeoutMs = 0;  // 0: a long explicit default, never the kernel's 60 s
};

class ScsiTransport {
  public:
    virtual ~ScsiTransport() = default;
    virtual CommandResult Execute(const CommandRequest& request) = 0;
    virtual HoldResult TakeExclusive() = 0;
    virtual void ReleaseExclusive() = 0;
    virtual bool HoldsExclusive() const = 0;
    // Largest single transfer in bytes; callers reading large ranges split by it.
    virtual uint32_t MaxTransferBytes() const = 0;
};

// What discovery knows of one drive before any command is sent.
struct DriveIdentity {
    std::string id;          // stable while the drive stays plugged (device node or emulator id)
    std::string devicePath;  // /dev/srN, or the emulator's pseudo path
    std::string vendor;      // trailing blanks trimmed
    std::string model;
    std::string revision;
    std::string interconnect;  // "ATAPI", "USB", "USB2", "FireWire", "SCSI"
};

}  // namespace platform::drive
