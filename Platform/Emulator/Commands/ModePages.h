#pragma once
// The mode pages this drive has, built from its model and state, for MODE SENSE and MODE
// SELECT alike.

#include <cstdint>
#include <vector>

#include "Platform/Emulator/RecorderState.h"

namespace platform::emulator {

namespace modepage {
inline constexpr uint8_t kErrorRecovery = 0x01;
inline constexpr uint8_t kWriteParameters = 0x05;
inline constexpr uint8_t kCdParameters = 0x0D;
inline constexpr uint8_t kCdAudioControl = 0x0E;
inline constexpr uint8_t kPowerCondition = 0x1A;
inline constexpr uint8_t kCapabilities = 0x2A;
inline constexpr uint8_t kVendorLink = 0x30;
inline constexpr uint8_t kAllPages = 0x3F;
}  // namespace modepage

// The current values of page `code` (kAllPages: every page in order); empty when the drive
// has no such page.
std::vector<uint8_t> CurrentModePages(const RecorderState& st, uint8_t code);

}  // namespace platform::emulator
