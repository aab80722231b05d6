#pragma once
// Drive sense data as the English line shown to the user.

#include <cstddef>
#include <string>

#include "Base/SenseData.h"

// Room callers give SCS_GetStringFromSense; the longest line is 110 characters.
inline constexpr size_t kSenseTextCapacity = 256;

// Writes the line for `sense` into `out` (kSenseTextCapacity bytes) and answers `out`. A null
// `out` writes nothing; a null `sense` gives the empty string.
char* SCS_GetStringFromSense(const MMC_SenseData* sense, char* out);

namespace engine::sense {

// The same line as a string.
std::string SenseLine(const MMC_SenseData& sense);

}  // namespace engine::sense
