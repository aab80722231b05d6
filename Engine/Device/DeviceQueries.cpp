#include "Engine/Device/DeviceQueries.h"

#include <cmath>
#include <mutex>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/CommandOutcome.h"
#include "Engine/Device/DeviceLayerState.h"

using namespace engine::device;

namespace {

constexpr uint32_t kQueryTimeoutMs = 30'000;
constexpr uint32_t kTrayTimeoutMs = 60'000;
constexpr double kVersionGate = 663;  // newer AppKit versions answer these two queries

enum class WhileHeld { SendItYourself, Send };

// One command block of its MMC length.
struct Query {
    uint8_t cdb[12] = {};
    uint8_t length;
    WhileHeld whileHeld = WhileHeld::SendItYourself;
    uint32_t timeoutMs = kQueryTimeoutMs;

    Query(uint8_t opcode, uint8_t cdbLength) : length(cdbLength) { cdb[0] = opcode; }
    Query& AllocationAt(size_t offset, uint16_t size) {
        byteorder::StoreBE16(cdb + offset, size);
        return *this;
    }
};

// Sends the query on the shared channel: no exclusive hold and no unmount, so a mounted disc
// stays mounted. -1 while this program holds the drive (the caller then sends it itself).
int16_t Run(deviceRef ref, const Query& query, void* buffer, uint16_t size, MMC_SenseData* sense,
            platform::drive::CommandResult* out = nullptr) {
    DriveRecordPtr record = FindDrive(ref);
    if (record == nullptr || record->transport == nullptr)
        return engine_error::kNoSuchDrive;
    std::lock_guard<std::mutex> guard(record->commandLock);
    if (record->locked && query.whileHeld == WhileHeld::SendItYourself)
        return kQuerySendItYourself;
    const auto result =
        RunOnTransport(*record, query.cdb, query.length, static_cast<uint8_t*>(buffer), size,
                       DC_DataFromDrive, query.timeoutMs);
    if (out != nullptr)
        *out = result;
    return EngineCodeOf(result, sense);
}

bool VersionGateClosed() {
    return std::floor(AppKitVersion()) <= kVersionGate;
}

bool IsKnownDrive(deviceRef ref) {
    DriveRecordPtr record = FindDrive(ref);
    return record != nullptr && record->transport != nullptr;
}

}  // namespace

int16_t DC_MacX_GetTrayState(deviceRef ref, uint8_t* state) {
    if (state == nullptr)
        return engine_error::kBadArgument;
    // GET EVENT STATUS NOTIFICATION, polled, media class: byte 5 bit 0 = door or tray open.
    Query query(0x4A, 10);
    query.cdb[1] = 0x01;
    query.cdb[4] = 0x10;
    uint8_t answer[8] = {};
    query.AllocationAt(7, sizeof answer);
    platform::drive::CommandResult result;
    int16_t code = Run(ref, query, answer, sizeof answer, nullptr, &result);
    if (code != engine_error::kNone)
        return code;
    const bool mediaClass = result.transferred >= 6 && (answer[2] & 0x87) == 0x04;
    *state = mediaClass && (answer[5] & 0x01) ? 1 : 0;
    return engine_error::kNone;
}

int16_t DC_MacX_SetTrayState(deviceRef ref, uint8_t state) {
    // START STOP UNIT with LoEj: Start 0 opens the tray, Start 1 closes it.
    Query query(0x1B, 6);
    query.cdb[4] = static_cast<uint8_t>(0x02 | (state != 0 ? 0x00 : 0x01));
    query.timeoutMs = kTrayTimeoutMs;
    int16_t code = Run(ref, query, nullptr, 0, nullptr);
    if (code == engine_error::kNone || code == kQuerySendItYourself ||
        code == engine_error::kNoSuchDrive)
        return code;
    return engine_error::kPlatformCommandFailed;
}

int16_t DC_MacX_ReadTOC(deviceRef ref, int msf, uint8_t format, uint8_t trackOrSession,
                        void* buffer, uint16_t size, MMC_SenseData* sense) {
    Query query(0x43, 10);
    query.cdb[1] = msf != 0 ? 0x02 : 0x00;
    query.cdb[2] = format & 0x0F;
    query.cdb[6] = trackOrSession;
    query.AllocationAt(7, size);
    return Run(ref, query, buffer, size, sense);
}

int16_t DC_MacX_ReadDiscInfo(deviceRef ref, void* buffer, uint16_t size, MMC_SenseData* sense) {
    Query query(0x51, 10);
    query.AllocationAt(7, size);
    return Run(ref, query, buffer, size, sense);
}

int16_t DC_MacX_ReadTrackInfo(deviceRef ref, uint8_t addressType, uint32_t lbaOrNumber,
                              void* buffer, uint16_t size, MMC_SenseData* sense) {
    Query query(0x52, 10);
    query.cdb[1] = addressType & 0x03;
    byteorder::StoreBE32(query.cdb + 2, lbaOrNumber);
    query.AllocationAt(7, size);
    return Run(ref, query, buffer, size, sense);
}

int16_t DC_MacX_GetConfiguration(deviceRef ref, uint8_t requestType, uint16_t startingFeature,
                                 void* buffer, uint16_t size, MMC_SenseData* sense) {
    Query query(0x46, 10);
    query.whileHeld = WhileHeld::Send;
    query.cdb[1] = requestType & 0x03;
    byteorder::StoreBE16(query.cdb + 2, startingFeature);
    query.AllocationAt(7, size);
    return Run(ref, query, buffer, size, sense);
}

int16_t DC_MacX_ModeSense10(deviceRef ref, uint8_t pageCode, uint8_t pageControl, uint16_t size,
                            void* buffer, MMC_SenseData* sense) {
    Query query(0x5A, 10);
    query.cdb[2] = static_cast<uint8_t>(((pageControl & 0x03) << 6) | (pageCode & 0x3F));
    query.AllocationAt(7, size);
    return Run(ref, query, buffer, size, sense);
}

int16_t DC_MacX_TestUnitReady(deviceRef ref, MMC_SenseData* sense) {
    return Run(ref, Query(0x00, 6), nullptr, 0, sense);
}

int16_t DC_MacX_ReadFormatCapabilities(deviceRef ref, void* buffer, uint16_t size,
                                       MMC_SenseData* sense) {
    if (buffer == nullptr || size == 0)
        return engine_error::kBadArgument;
    if (VersionGateClosed())
        return kQuerySendItYourself;
    Query query(0x23, 10);
    query.whileHeld = WhileHeld::Send;
    query.AllocationAt(7, size);
    return Run(ref, query, buffer, size, sense);
}

int16_t DC_MacX_GetPerformance(deviceRef ref, uint8_t dataType, uint32_t startLBA,
                               uint16_t maxDescriptors, uint8_t type, void* buffer, uint16_t size,
                               MMC_SenseData* sense) {
    if (buffer == nullptr || size == 0)
        return engine_error::kBadArgument;
    if (!IsKnownDrive(ref))
        return engine_error::kNoSuchDrive;
    if (VersionGateClosed())
        return kQuerySendItYourself;
    Query query(0xAC, 12);
    query.whileHeld = WhileHeld::Send;
    query.cdb[1] = dataType & 0x1F;
    byteorder::StoreBE32(query.cdb + 2, startLBA);
    byteorder::StoreBE16(query.cdb + 8, maxDescriptors);
    query.cdb[10] = type;
    return Run(ref, query, buffer, size, sense);
}
