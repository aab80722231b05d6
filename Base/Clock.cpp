/*
 * Keeps a global pointer to the clock in force, at first the steady one, which CurrentClock reads
 * and ScopedClock swaps. Guards must go in reverse order of their making, as each puts back the
 * clock it found.
 */
#include "Base/Clock.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "Base/EventCount.h"

namespace engine {
namespace {

class SteadyClock final : public Clock {
  public:
    uint64_t NowMs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void SleepMs(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    void SleepUntilAnnounced(uint32_t ms, EventCount& events, uint64_t seen) override {
        // Can end before `ms` has passed, when the event count moves on from `seen`.
        events.WaitFor(seen, std::chrono::milliseconds(ms));
    }
};

SteadyClock g_steady;
std::atomic<Clock*> g_clock{&g_steady};

}  // namespace

void Clock::SleepUntilAnnounced(uint32_t ms, EventCount&, uint64_t) {
    // At most one step, so a caller's loop soon looks at its events again; 0 stays 0.
    SleepMs(std::min<uint32_t>(ms, 1));
}

Clock& CurrentClock() {
    return *g_clock.load(std::memory_order_acquire);
}

ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock.exchange(&clock)) {}
ScopedClock::~ScopedClock() {
    g_clock.store(previous_);
}

// A scale of 0, below 0 or NaN becomes 1, which also keeps the division in SleepMs sound.
ScaledClock::ScaledClock(double scale)
    : scale_(scale > 0 ? scale : 1.0), start_(std::chrono::steady_clock::now()) {}

uint64_t ScaledClock::NowMs() {
    const std::chrono::duration<double, std::milli> real =
        std::chrono::steady_clock::now() - start_;
    return static_cast<uint64_t>(real.count() * scale_);
}

void ScaledClock::SleepMs(uint32_t ms) {
    // At scale 100, a sleep of 1000 takes 10 real milliseconds; the fractional duration keeps a
    // sleep of 1 at 0.01 instead of cutting it to 0.
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(ms / scale_));
}

}  // namespace engine
