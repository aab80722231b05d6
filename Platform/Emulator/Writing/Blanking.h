#pragma once
// BLANK of a rewritable disc: everything written goes, the disc reads blank and takes
// sequential writing again.

#include <optional>

#include "Platform/Emulator/Media/Medium.h"
#include "Platform/Emulator/Sense.h"

namespace platform::emulator {

// Refused with CANNOT FORMAT MEDIUM - INCOMPATIBLE MEDIUM (05/30/06) on media that cannot be
// blanked (write-once, DVD+RW, DVD-RAM).
std::optional<Sense> BlankMedium(Medium& m);

}  // namespace platform::emulator
