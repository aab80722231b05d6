#include "Engine/Device/DriveDescription.h"

#include <algorithm>
#include <string>

#include "Base/ByteOrder.h"
#include "Engine/Device/CommandOutcome.h"

namespace engine::device {
namespace {

constexpr uint8_t kCapabilitiesPage = 0x2A;
constexpr size_t kModeSenseBytes = 64;
constexpr uint32_t kModeSenseTimeoutMs = 10'000;

// Copies at most N-1 bytes and terminates; bytes outside printable ASCII become '?'.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
    size_t n = 0;
    for (; n < N - 1 && n < text.size(); ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        field[n] = (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    field[n] = '\0';
}

}  // namespace

DriveDescription DescribeDrive(const platform::drive::DriveIdentity& identity, deviceRef ref,
                               bool authoring) {
    DriveDescription description;
    DC_Device& device = description.device;
    device.ref = ref;
    device.RWCapability = authoring ? kAuthoringDrive : kReadOnlyDrive;
    if (identity.interconnect.rfind("SCSI", 0) == 0) {
        description.scsiAttached = true;
        CopyField(device.interface, "SCSI");
    } else {
        CopyField(device.interface, identity.interconnect);
    }
    CopyField(device.vendor, identity.vendor);
    CopyField(device.model, identity.model);
    CopyField(device.rev, identity.revision);
    return description;
}

uint32_t CacheSizeFromModeSense(const uint8_t* answer, size_t length) {
    if (answer == nullptr || length < 8)
        return 0;
    const size_t page = 8 + size_t{answer[7]};  // after the block descriptors
    if (page + 14 > length)
        return 0;
    if ((answer[page] & 0x3F) != kCapabilitiesPage)
        return 0;
    return byteorder::LoadBE16(answer + page + 12);
}

uint32_t ReadCacheSizeKB(platform::drive::ScsiTransport& transport) {
    uint8_t cdb[10] = {0x5A, 0x00, kCapabilitiesPage, 0, 0, 0, 0, 0, kModeSenseBytes, 0};
    uint8_t answer[kModeSenseBytes] = {};
    platform::drive::CommandRequest request;
    request.cdb = cdb;
    request.cdbLength = sizeof cdb;
    request.direction = platform::drive::Direction::FromDevice;
    request.buffer = answer;
    request.byteCount = sizeof answer;
    request.timeoutMs = kModeSenseTimeoutMs;
    const auto result = ExecuteAnsweringUnitAttention(transport, request);
    if (result.kind != platform::drive::ResultKind::Good)
        return 0;
    return CacheSizeFromModeSense(answer, std::min<size_t>(result.transferred, sizeof answer));
}

}  // namespace engine::device
