/*
 * Picks the DVD speeds to request by walking the drive's descriptors once and matching the read
 * and write wishes separately. A wish that no descriptor meets gets a made-up rate and a fixed end
 * address, so the caller has values to send even when the drive gave no answer. Both directions
 * share one end address and one set of flags, which the latest match sets. CD speeds need no
 * descriptors and are a plain multiplication.
 */
#include "Engine/MMC/SpeedChoice.h"

#include <algorithm>

#include "Base/ByteOrder.h"
#include "Engine/MMC/MMCUtilities.h"

namespace engine::mmc {

namespace {

constexpr uint32_t kCdKBpsPerX = 177;
constexpr uint32_t kDescriptorKBpsPerX = 1352;  // DVD 1x as the drive's descriptors count it
constexpr uint32_t kMadeUpKBpsPerX = 1385;      // DVD 1x when the speed is made up here
constexpr uint32_t kPlusMediaTwoXKBps = 3324;
constexpr uint32_t kUnknownEndLba = 2'000'000;
constexpr uint8_t kWriteRotationControl = 0x18;
constexpr size_t kHeaderBytes = 8;
constexpr size_t kDescriptorBytes = 16;

struct Descriptor {
    uint8_t flags;
    uint32_t endLba;
    uint32_t readKBps;
    uint32_t writeKBps;
};

// The length field leaves out its own 4 bytes but counts the other 4 header bytes, hence the
// subtraction: a length of 36 gives (36 - 4) / 16 = 2 descriptors. The count is also held to what
// the buffer has room for, so a larger claim cannot cause reads past its end.
size_t DescriptorCount(const uint8_t* performance, size_t bytes) {
    if (performance == nullptr || bytes < kHeaderBytes)
        return 0;
    const uint32_t dataLength = byteorder::LoadBE32(performance);
    const size_t claimed = dataLength >= 4 ? (dataLength - 4) / kDescriptorBytes : 0;
    return std::min(claimed, (bytes - kHeaderBytes) / kDescriptorBytes);
}

Descriptor DescriptorAt(const uint8_t* performance, size_t index) {
    const uint8_t* d = performance + kHeaderBytes + index * kDescriptorBytes;
    return {static_cast<uint8_t>(d[0] & kWriteRotationControl), byteorder::LoadBE32(d + 4),
            byteorder::LoadBE32(d + 8), byteorder::LoadBE32(d + 12)};
}

// For the highest speed the comparison is strict, so the first of equal rates is kept and a rate
// of 0 is not taken. For a given speed the division rounds down: 5540 / 1352 is 4, so 5540 kB/s
// counts as 4x.
bool Matches(uint16_t wantedX, uint32_t kBps, uint32_t bestKBps) {
    return wantedX == kHighestSpeed ? kBps > bestKBps : wantedX == kBps / kDescriptorKBpsPerX;
}

bool IsPlusMedium(uint16_t profile) {
    return profile == 0x1B || profile == 0x1A || profile == 0x2B;
}

// A speed no descriptor gave. With nothing known the highest is asked for as such: x times
// 1385 would not fit the 16 bits SET CD SPEED carries.
uint32_t MadeUpKBps(uint16_t x, uint16_t profile) {
    if (x == kHighestSpeed)
        return kHighestSpeed;
    if (x == 2 && IsPlusMedium(profile))
        return kPlusMediaTwoXKBps;
    return uint32_t{x} * kMadeUpKBpsPerX;
}

}  // namespace

DvdSpeeds ChooseDvdSpeeds(const uint8_t* performance, size_t bytes, uint16_t profile,
                          uint16_t readX, uint16_t writeX) {
    DvdSpeeds s;
    bool writeTaken = false, readTaken = false;
    uint32_t highestX = 0;
    const size_t count = DescriptorCount(performance, bytes);
    for (size_t i = 0; i < count; ++i) {
        const Descriptor d = DescriptorAt(performance, i);
        if (Matches(writeX, d.writeKBps, s.writeKBps)) {
            s.writeKBps = d.writeKBps;
            s.endLba = d.endLba;
            s.flags = d.flags;
            writeTaken = true;
        }
        highestX = std::max(highestX, d.writeKBps / kDescriptorKBpsPerX);
        if (Matches(readX, d.readKBps, s.readKBps)) {
            s.readKBps = d.readKBps;
            s.endLba = d.endLba;
            s.flags = d.flags;
            readTaken = true;
        }
    }
    if (!writeTaken) {
        // The fastest listed speed replaces a write speed the drive does not list: with 2x and 4x
        // on offer, a wish for 6x becomes 4x, or 4 * 1385 = 5540 kB/s. The cap keeps the result
        // from being read as the highest-speed marker.
        if (highestX > 0)
            writeX = static_cast<uint16_t>(std::min<uint32_t>(highestX, kHighestSpeed - 1));
        s.writeKBps = MadeUpKBps(writeX, profile);
        s.endLba = kUnknownEndLba;
    }
    if (!readTaken) {
        s.readKBps = MadeUpKBps(readX, profile);
        s.endLba = kUnknownEndLba;
    }
    s.chosenWriteX = !writeTaken && writeX == kHighestSpeed
                         ? kHighestSpeed
                         : static_cast<uint16_t>(s.writeKBps / kDescriptorKBpsPerX);
    return s;
}

uint16_t CdSpeedKBps(uint16_t x) {
    return x == kHighestSpeed ? kHighestSpeed : static_cast<uint16_t>(x * kCdKBpsPerX);
}

}  // namespace engine::mmc
