#pragma once
// The 33-bit 90 kHz clocks of a program stream, as seconds.

#include <cstdint>
#include <optional>

#include "Engine/MPEG/ScanWindow.h"

namespace mpeg {

inline constexpr uint32_t kClockBytes = 5;

// A PTS (also an MPEG-1 system clock reference) from its five bytes.
double PtsSeconds(const uint8_t* b);
// A pack header's system clock reference from the five bytes after its start code: the
// MPEG-1 layout, the MPEG-2 base (extension unused), or 0 for any other marker pattern.
double PackClockSeconds(const uint8_t* b);

// The same read from the file; nothing when the five bytes do not lie inside it.
std::optional<double> ReadPts(ScanWindow& window, uint64_t position);
std::optional<double> ReadPackClock(ScanWindow& window, uint64_t position);

}  // namespace mpeg
