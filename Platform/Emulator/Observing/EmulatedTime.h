#pragma once
// QM_EMULATED_TIME_SCALE=N runs the emulated drives' time N times faster than real time (whole
// discs in seconds), in every program that drives them: the interposer, imagetool and the
// program itself.

#include <optional>

#include "Base/Clock.h"

namespace platform::emulator {

inline constexpr const char* kTimeScaleVariable = "QM_EMULATED_TIME_SCALE";

// While it lives, a scaled clock runs when the variable names a factor above 0. Made before
// any thread that waits on the clock starts.
class ScaledClockFromEnvironment {
  public:
    ScaledClockFromEnvironment();
    ScaledClockFromEnvironment(const ScaledClockFromEnvironment&) = delete;
    ScaledClockFromEnvironment& operator=(const ScaledClockFromEnvironment&) = delete;

  private:
    std::optional<engine::ScaledClock> clock_;
    std::optional<engine::ScopedClock> use_;
};

}  // namespace platform::emulator
