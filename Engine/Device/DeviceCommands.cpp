#include "Engine/Device/DeviceCommands.h"

#include <algorithm>
#include <iterator>
#include <mutex>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/CommandOutcome.h"
#include "Engine/Device/DeviceLayerState.h"
#include "Engine/Device/DriveHold.h"

using namespace engine::device;

namespace {

constexpr unsigned char kMaxCdbLength = 16;

// A drive that takes commands, or null.
DriveRecordPtr FindAuthoringDrive(deviceRef ref) {
    DriveRecordPtr record = FindDrive(ref);
    return record != nullptr && record->transport != nullptr ? record : nullptr;
}

using platform::drive::MountAnswer;

MountAnswer RequestUnmount(const DriveRecord& record) {
    const MountAnswer answer = Mounts()->Unmount(record.identity.devicePath);
    if (answer != MountAnswer::Done)
        engine::DiagLine("device: %s is still mounted", record.identity.devicePath.c_str());
    return answer;
}

// 1 done, 0 refused; a tool that never answered is told apart, with the closest code of the
// platform's family.
int ResultOf(MountAnswer answer, const DriveRecord& record, const char* request) {
    switch (answer) {
        case MountAnswer::Done:
            return 1;
        case MountAnswer::Failed:
            return 0;
        case MountAnswer::NoAnswer:
            break;
    }
    engine::DiagLine("device: the system did not answer the %s of %s in time", request,
                     record.identity.devicePath.c_str());
    return engine_error::kPlatformCommandFailed;
}

int16_t TakeDrive(DriveRecord& record, bool* wasHeld) {
    *wasHeld = record.locked;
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
    static constexpr unsigned char kSixBytes[] = {0x00, 0x01, 0x03, 0x04, 0x0B, 0x12, 0x15,
                                                  0x16, 0x17, 0x1A, 0x1B, 0x1D, 0x1E};
    static constexpr unsigned char kTenBytes[] = {0x25, 0x28, 0x2A, 0x2B, 0x2F, 0x35, 0x3B, 0x3C,
                                                  0x42, 0x43, 0x44, 0x45, 0x47, 0x4B, 0x51, 0x52,
                                                  0x53, 0x55, 0x58, 0x5A, 0x5B, 0x5C, 0x5D};
    if (std::ranges::find(kSixBytes, opcode) != std::end(kSixBytes))
        return 6;
    if (std::ranges::find(kTenBytes, opcode) != std::end(kTenBytes))
        return 10;
    return length;
}

int16_t engine::device::TakeDriveHold(deviceRef ref, bool* wasHeld) {
    *wasHeld = false;
    DriveRecordPtr record = FindAuthoringDrive(ref);
    if (record == nullptr)
        return engine_error::kNoSuchDrive;
    std::lock_guard<std::mutex> guard(record->commandLock);
    return TakeDrive(*record, wasHeld);
}

int16_t DC_LockDevice(deviceRef ref, int lock) {
    if (lock != 0) {
        bool wasHeld;
        return TakeDriveHold(ref, &wasHeld);
    }
    DriveRecordPtr record = FindAuthoringDrive(ref);
    if (record == nullptr)
        return engine_error::kNoSuchDrive;
    std::lock_guard<std::mutex> guard(record->commandLock);
    ReleaseDrive(*record);
    return engine_error::kNone;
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
    return ResultOf(RequestUnmount(*record), *record, "unmount");
}

int DC_MacX_IsMediaMounted(deviceRef ref) {
    DriveRecordPtr record = FindDrive(ref);
    if (record == nullptr || record->identity.devicePath.empty())
        return 0;
    return Mounts()->IsMounted(record->identity.devicePath) ? 1 : 0;
}

int DC_MacX_MountMedia(deviceRef ref) {
    DriveRecordPtr record = FindDrive(ref);
    if (record == nullptr || record->identity.devicePath.empty())
        return 0;
    return ResultOf(Mounts()->Mount(record->identity.devicePath), *record, "mount");
}
