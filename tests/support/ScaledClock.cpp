/*
 * Runs time at a multiple of the steady clock: NowMs multiplies the real time elapsed by the scale
 * and SleepMs divides by it, so at scale 10 a sleep of 500 ms takes 50 real ones.
 */
#include "tests/support/ScaledClock.h"

#include <cstdlib>
#include <thread>

namespace testsupport {

ScaledClock::ScaledClock(double scale)
    : scale_(scale > 0 ? scale : 1.0), start_(std::chrono::steady_clock::now()) {}

uint64_t ScaledClock::NowMs() {
    const std::chrono::duration<double, std::milli> real =
        std::chrono::steady_clock::now() - start_;
    return static_cast<uint64_t>(real.count() * scale_);
}

void ScaledClock::SleepMs(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms / scale_));
}

ScaledClockFromEnvironment::ScaledClockFromEnvironment() {
    const char* text = std::getenv("QM_EMULATED_TIME_SCALE");
    const double scale = text ? std::atof(text) : 0.0;
    // An unset variable or text that is no number gives 0 and installs no clock.
    if (scale <= 0.0)
        return;
    clock_.emplace(scale);
    use_.emplace(*clock_);
}

}  // namespace testsupport
