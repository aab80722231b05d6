// Finding one format-capacity descriptor in the drive's READ FORMAT CAPACITIES answer.

#include <algorithm>
#include <cstring>
#include <optional>

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/Device/DriveHold.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/MMC/MMCUtilities.h"

namespace {

constexpr int16_t kNotFound = -2;
// 4 header bytes plus one 8-byte descriptor.
constexpr uint16_t kHeaderBytes = 12;  // list header and the current/maximum descriptor
constexpr size_t kListAt = 4;
constexpr size_t kDescriptorBytes = 8;
constexpr uint8_t kNoMedium = 3;
constexpr uint8_t kCurrentCapacity = 255;

int16_t ReadCapacityList(deviceRef ref, uint8_t* answer, uint16_t length, bool viaInterface) {
    if (viaInterface &&
        DC_MacX_ReadFormatCapabilities(ref, answer, length, nullptr) == engine_error::kNone)
        return engine_error::kNone;
    // Also reached when the interface was asked first but failed, so viaInterface does not rule
    // out a command.
    return MMC_ReadFormatCapacities(ref, answer, length, nullptr);
}

// The answer offset of the first whole descriptor of `formatType` after the current one.
std::optional<size_t> FindDescriptor(const uint8_t* answer, size_t listLength, uint8_t formatType) {
    // Offsets count from the end of the header, and starting at 8 skips the current descriptor.
    // With a list length of 24, `at` takes 8 and 16, which are answer offsets 12 and 20; a partial
    // descriptor at the end is ignored.
    for (size_t at = kDescriptorBytes; at + kDescriptorBytes <= listLength;
         at += kDescriptorBytes) {
        // The type sits in the upper six bits of descriptor byte 4: 0x98 >> 2 gives 0x26.
        if ((answer[kListAt + at + 4] >> 2) == formatType)
            return kListAt + at;
    }
    return std::nullopt;
}

int16_t Search(deviceRef ref, uint8_t formatType, uint8_t* descriptor8, bool viaInterface) {
    // The list length is a single byte, so 4 + 255 bytes hold the longest answer the second read
    // can ask for.
    uint8_t answer[kListAt + 255] = {};
    // The first, short read only learns the list length and whether a medium is present.
    int16_t code = ReadCapacityList(ref, answer, kHeaderBytes, viaInterface);
    if (code != engine_error::kNone)
        return code;
    // Byte 8 is byte 4 of the current descriptor, whose low two bits tell the state of the medium.
    if ((answer[8] & 0x03) == kNoMedium)
        return kNotFound;
    const uint8_t listLength = answer[3];
    code = ReadCapacityList(ref, answer, static_cast<uint16_t>(listLength + kListAt), viaInterface);
    if (code != engine_error::kNone)
        return code;
    // The current descriptor directly follows the header, so type 255 needs no search.
    std::optional<size_t> at = kListAt;
    if (formatType != kCurrentCapacity)
        at = FindDescriptor(answer, std::min(listLength, answer[3]), formatType);
    if (!at)
        return kNotFound;
    std::memcpy(descriptor8, answer + *at, kDescriptorBytes);
    return engine_error::kNone;
}

}  // namespace

int16_t MMC_Util_SearchFormatCapacity(deviceRef ref, uint8_t formatType, uint8_t* descriptor8,
                                      int viaInterface) {
    if (descriptor8 == nullptr)
        return kNotFound;
    // Cleared before any command, so a failed search leaves zeros rather than old data.
    std::memset(descriptor8, 0, kDescriptorBytes);
    // Inside a hold someone else took (a burn's), the search leaves that hold as it was.
    std::optional<engine::device::ScopedDriveHold> hold;
    // Lives until the function returns and so spans both reads.
    if (viaInterface == 0)
        hold.emplace(ref);
    return Search(ref, formatType, descriptor8, viaInterface != 0);
}
