#include "Platform/Drive/SenseDecoding.h"

#include <algorithm>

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

uint32_t LoadBE32(const uint8_t* at) {
    return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

// Bytes 3-6, valid when bit 7 of byte 0 says so.
std::optional<uint32_t> FixedInformation(const uint8_t* bytes, size_t length) {
    if ((bytes[0] & 0x80) == 0 || length < 7)
        return std::nullopt;
    return LoadBE32(bytes + 3);
}

// The information descriptor (type 00h) among the descriptors; its 64-bit field fits a block
// address only when the upper half is 0.
std::optional<uint32_t> DescriptorInformation(const uint8_t* bytes, size_t length) {
    constexpr size_t kFirst = 8;
    constexpr uint8_t kInformationType = 0x00;
    constexpr size_t kInformationLength = 12;
    if (length <= kFirst)
        return std::nullopt;
    const size_t end = std::min(length, kFirst + bytes[7]);
    for (size_t at = kFirst; at + 2 <= end; at += 2u + bytes[at + 1]) {
        if (bytes[at] != kInformationType || at + kInformationLength > end)
            continue;
        if ((bytes[at + 2] & 0x80) == 0 || LoadBE32(bytes + at + 4) != 0)
            return std::nullopt;
        return LoadBE32(bytes + at + 8);
    }
    return std::nullopt;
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
                           FixedByte(bytes, length, 13), FixedInformation(bytes, length)};
    }
    if (code == kDescriptorCurrent || code == kDescriptorDeferred) {
        if (length < 4)
            return std::nullopt;
        return SenseTriple{static_cast<uint8_t>(bytes[1] & 0x0F), bytes[2], bytes[3],
                           DescriptorInformation(bytes, length)};
    }
    return std::nullopt;
}

}  // namespace platform::drive
