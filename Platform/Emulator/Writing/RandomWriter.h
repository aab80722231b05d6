#pragma once
// Media written in place once formatted: DVD+RW, DVD-RAM and DVD-RW in restricted overwrite.

#include <cstdint>
#include <optional>

#include "Platform/Emulator/Media/Medium.h"
#include "Platform/Emulator/Sense.h"
#include "Platform/Emulator/Writing/SequentialWriter.h"

namespace platform::emulator {

namespace sense {
inline const Sense kMediumNotFormatted{kNotReady, 0x30, 0x10, {}, {}};
inline const Sense kCannotFormat{kIllegalRequest, 0x30, 0x06, {}, {}};
}  // namespace sense

// DVD+RW formatting in the background (READ DISC INFORMATION byte 7).
enum class BackgroundFormat : uint8_t { None = 0, Stopped = 1, Running = 2, Done = 3 };

bool IsRandomAccess(uint16_t profileNumber);

std::optional<Sense> WriteRandom(Medium& m, const WriteRequest& w);

// FORMAT UNIT with one descriptor: `type` must be one the medium lists. DVD-RW becomes a
// restricted overwrite disc; every kind ends up one track over its capacity.
std::optional<Sense> FormatMedium(Medium& m, uint8_t type, uint32_t blocks);

}  // namespace platform::emulator
