#pragma once
// The engine's waits and retries go through this clock, so tests can run them instantly.

#include <chrono>
#include <cstdint>

namespace engine {

class EventCount;

class Clock {
  public:
    virtual ~Clock() = default;
    // Monotonic milliseconds since an arbitrary start.
    virtual uint64_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
    // Sleeps at most `ms`, ending as soon as `events` moves past `seen`. A clock of simulated
    // time sleeps one millisecond step: it cannot be woken, and its callers look again.
    virtual void SleepUntilAnnounced(uint32_t ms, EventCount& events, uint64_t seen);
};

// The clock in force; the real steady clock unless a test installed another.
Clock& CurrentClock();

// Installs `clock` until the guard leaves scope (tests). Not for use while engine threads run.
class ScopedClock {
  public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

  private:
    Clock* previous_;
};

// A clock whose time moves only when someone sleeps on it or advances it.
class ManualClock final : public Clock {
  public:
    uint64_t NowMs() override { return now_ms_; }
    void SleepMs(uint32_t ms) override {
        now_ms_ += ms;
        ++sleeps_;
    }
    void Advance(uint64_t ms) { now_ms_ += ms; }
    uint64_t Sleeps() const { return sleeps_; }

  private:
    uint64_t now_ms_ = 0;
    uint64_t sleeps_ = 0;
};

// A clock for several threads (ManualClock is not thread-safe): simulated time runs `scale`
// times faster than the steady clock, so waits of simulated seconds take real milliseconds.
// Install it (ScopedClock) before any thread starts.
class ScaledClock final : public Clock {
  public:
    explicit ScaledClock(double scale);
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;

  private:
    const double scale_;
    const std::chrono::steady_clock::time_point start_;
};

}  // namespace engine
