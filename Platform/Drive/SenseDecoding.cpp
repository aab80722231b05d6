#include "Platform/Drive/SenseDecoding.h"

namespace platform::drive {
namespace {

constexpr uint8_t kFixedCurrent = 0x70;
constexpr uint8_t kFixedDeferred = 0x71;
constexpr uint8_t kDescriptorCurrent = 0x72;
constexpr uint8_t kDescriptorDeferred = 0x73;

// A fixed-format field exists only where the answer reached and its additional length covers it.
uint8_t FixedByte(const uint8_t* bytes, size_t length, size_t offset) {
    if (offset >= length)
        return 0;
    if (offset >= 8 && length > 7 && offset >= 8u + bytes[7])
        return 0;
    return bytes[offset];
}

}  // namespace

std::optional<SenseTriple> DecodeSense(const uint8_t* bytes, size_t length) {
    if (bytes == nullptr || length == 0)
        return std::nullopt;
    const uint8_t code = bytes[0] & 0x7F;
    if (code == kFixedCurrent || code == kFixedDeferred) {
        if (length < 3)
            return std::nullopt;
        return SenseTriple{static_cast<uint8_t>(bytes[2] & 0x0F), FixedByte(bytes, length, 12),
                           FixedByte(bytes, length, 13)};
    }
    if (code == kDescriptorCurrent || code == kDescriptorDeferred) {
        if (length < 4)
            return std::nullopt;
        return SenseTriple{static_cast<uint8_t>(bytes[1] & 0x0F), bytes[2], bytes[3]};
    }
    return std::nullopt;
}

}  // namespace platform::drive
