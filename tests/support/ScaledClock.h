#pragma once
// A clock for tests with several threads (ManualClock is not thread-safe): simulated time
// runs `scale` times faster than the steady clock, so waits of simulated seconds take real
// milliseconds. Install it (engine::ScopedClock) before any thread starts.

#include <chrono>
#include <cstdint>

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

}  // namespace testsupport
