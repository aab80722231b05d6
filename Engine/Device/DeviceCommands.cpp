#include "Engine/Device/DeviceCommands.h"

#include <algorithm>
#include <mutex>

#include "Engine/Base/Diagnostics.h"
#include "Engine/Base/EngineErrors.h"
#include "Engine/Device/CommandOutcome.h"
#include "Engine/Device/DeviceLayerState.h"

using namespace engine::device;

namespace {

constexpr unsigned char kMaxCdbLength = 16;

// A drive that takes commands, or null.
DriveRecordPtr FindAuthoringDrive(deviceRef ref) {
    DriveRecordPtr record = FindDrive(ref);
    return record != nullptr && record->transport != nullptr ? record : nullptr;
}

void RequestUnmount(const DriveRecord& record) {
    if (!Mounts()->Unmount(record.identity.devicePath))
        engine::DiagLine("device: %s is still mounted", record.identity.devicePath.c_str());
}

int16_t TakeDrive(DriveRecord& record) {
    if (record.locked)
        return engine_error::kNone;
    RequestUnmount(record);
    record.locked = true;
    if (TakeExclusiveWithRetries(*record.transport, record.identity.devicePath.c_str()))
        return engine_error::kNone;
    record.locked = false;  // a failed take must not leave the drive looking held
    return engine_error::kExclusiveUnavailable;
}

void ReleaseDrive(DriveRecord& record) {
    record.locked = false;
    record.transport->ReleaseExclusive();
}

}  // namespace

unsigned char getSCSICDBSize(unsigned char opcode, unsigned char length) {
    switch (opcode) {
        case 0x00:
        case 0x01:
        case 0x03:
        case 0x04:
        case 0x0B:
        case 0x12:
        case 0x15:
        case 0x16:
        case 0x17:
        case 0x1A:
        case 0x1B:
        case 0x1D:
        case 0x1E:
            return 6;
        case 0x25:
        case 0x28:
        case 0x2A:
        case 0x2B:
        case 0x2F:
        case 0x35:
        case 0x3B:
        case 0x3C:
        case 0x42:
        case 0x43:
        case 0x44:
        case 0x45:
        case 0x47:
        case 0x4B:
        case 0x51:
        case 0x52:
        case 0x53:
        case 0x55:
        case 0x58:
        case 0x5A:
        case 0x5B:
        case 0x5C:
        case 0x5D:
            return 10;
        default:
            return length;
    }
}

int16_t DC_LockDevice(deviceRef ref, int lock) {
    DriveRecordPtr record = FindAuthoringDrive(ref);
    if (record == nullptr)
        return engine_error::kNoSuchDrive;
    std::lock_guard<std::mutex> guard(record->commandLock);
    if (lock == 0) {
        ReleaseDrive(*record);
        return engine_error::kNone;
    }
    return TakeDrive(*record);
}

int16_t DC_ExecuteMMCCmd_Sync(deviceRef ref, unsigned char* cdb, unsigned char cdbLength,
                              unsigned char* buffer, uint32_t byteCount, DC_DataInOut direction,
                              uint32_t timeoutMs, MMC_SenseData* sense) {
    if (sense != nullptr)
        *sense = MMC_SenseData{};
    DriveRecordPtr record = FindAuthoringDrive(ref);
    if (record == nullptr)
        return engine_error::kNoSuchDrive;
    if (cdb == nullptr || cdbLength == 0 || cdbLength > kMaxCdbLength) {
        engine::DiagLine("device: command block missing or %u bytes long", cdbLength);
        return engine_error::kBadArgument;
    }
    std::lock_guard<std::mutex> guard(record->commandLock);
    const bool ownHold = !record->locked;
    if (ownHold) {
        RequestUnmount(*record);
        if (!TakeExclusiveWithRetries(*record->transport, record->identity.devicePath.c_str()))
            return engine_error::kExclusiveUnavailable;
    }
    // Only ever shortened: the caller's block may be no longer than it said.
    if (record->scsiAttached)
        cdbLength = std::min(cdbLength, getSCSICDBSize(cdb[0], cdbLength));
    const auto result =
        RunOnTransport(*record, cdb, cdbLength, buffer, byteCount, direction, timeoutMs);
    if (ownHold)
        record->transport->ReleaseExclusive();
    return EngineCodeOf(result, sense);
}

int DC_MacX_UnmountMedia(deviceRef ref) {
    DriveRecordPtr record = FindDrive(ref);
    if (record == nullptr || record->identity.devicePath.empty())
        return 0;
    RequestUnmount(*record);
    return 1;
}

int DC_MacX_MountMedia(deviceRef ref) {
    DriveRecordPtr record = FindDrive(ref);
    if (record == nullptr || record->identity.devicePath.empty())
        return 0;
    Mounts()->Mount(record->identity.devicePath);
    return 1;
}
