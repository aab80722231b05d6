#pragma once
// A clock for tests with several threads (ManualClock is not thread-safe): simulated time
// runs `scale` times faster than the steady clock, so waits of simulated seconds take real
// milliseconds. Install it (engine::ScopedClock) before any thread starts.

#include <chrono>
#include <cstdint>
#include <optional>

#include "Base/Clock.h"

namespace testsupport {

class ScaledClock final : public engine::Clock {
  public:
    explicit ScaledClock(double scale);
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;

  private:
    const double scale_;
    const std::chrono::steady_clock::time_point start_;
};

// While it lives, a ScaledClock runs when QM_EMULATED_TIME_SCALE names a factor above 0
// (programs that drive emulated recorders: the interposer, imagetool).
class ScaledClockFromEnvironment {
  public:
    ScaledClockFromEnvironment();
    ScaledClockFromEnvironment(const ScaledClockFromEnvironment&) = delete;
    ScaledClockFromEnvironment& operator=(const ScaledClockFromEnvironment&) = delete;

  private:
    std::optional<ScaledClock> clock_;
    std::optional<engine::ScopedClock> use_;
};

}  // namespace testsupport
