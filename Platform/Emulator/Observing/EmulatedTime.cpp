/*
 * Turns the environment's time factor into a running scaled clock; unset, non-numeric, zero or
 * negative text leaves both members empty.
 */
#include "Platform/Emulator/Observing/EmulatedTime.h"

#include <cstdlib>

namespace platform::emulator {

ScaledClockFromEnvironment::ScaledClockFromEnvironment() {
    const char* text = std::getenv(kTimeScaleVariable);
    const double scale = text ? std::atof(text) : 0.0;
    if (scale <= 0.0)
        return;
    clock_.emplace(scale);
    use_.emplace(*clock_);
}

}  // namespace platform::emulator
