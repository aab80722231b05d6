#pragma once
// Mode page 05h (write parameters) as both the writer and its drive probes read it.

#include <cstdint>

#include "Engine/MMC/ModePage.h"

namespace writeparameters {

inline constexpr uint8_t kPageCode = 0x05;
inline constexpr uint8_t kBufe = 0x40;  // byte 2
inline constexpr uint16_t kDefaultsLength = 72;
inline constexpr uint16_t kCurrentLength = 68;

// The drive's default values, or with kPageControlCurrent those in force.
inline int16_t Read(deviceRef ref, uint8_t pageControl, ModePage* page) {
    const uint16_t length = pageControl == kPageControlCurrent ? kCurrentLength : kDefaultsLength;
    return page->Read(ref, kPageCode, pageControl, length, nullptr);
}

}  // namespace writeparameters
