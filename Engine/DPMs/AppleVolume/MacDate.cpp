/*
 * Adds the 1904 offset to Unix times and keeps the low 32 bits, the local form shifting by the
 * zone's offset first.
 */
#include "Engine/DPMs/AppleVolume/MacDate.h"

#include <ctime>

namespace applevolume {

uint32_t MacSecondsUTC(int64_t unixSeconds) {
    return static_cast<uint32_t>(unixSeconds + kMacEpochOffset);
}

uint32_t MacSecondsLocal(int64_t unixSeconds) {
    const time_t t = static_cast<time_t>(unixSeconds);
    struct tm local {};
    // A failed conversion leaves the offset at 0, giving the UTC value.
    const int64_t offset = ::localtime_r(&t, &local) != nullptr ? local.tm_gmtoff : 0;
    return MacSecondsUTC(unixSeconds + offset);
}

}  // namespace applevolume
