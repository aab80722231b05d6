#pragma once
// Dates as Mac volumes store them: seconds since 1 January 1904.

#include <cstdint>

namespace applevolume {

// Seconds from 1904 to the Unix epoch.
inline constexpr int64_t kMacEpochOffset = 2082844800;

// Unix seconds as UTC seconds since 1904 (low 32 bits, as the fields hold).
uint32_t MacSecondsUTC(int64_t unixSeconds);
// Unix seconds as local seconds since 1904, with the offset in force at that time.
uint32_t MacSecondsLocal(int64_t unixSeconds);

}  // namespace applevolume
