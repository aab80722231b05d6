#pragma once
// A clock for tests with several threads whose time moves only when a thread sleeps on it or
// the test advances it: a host pause is exactly what the test says, however busy the machine.
// Sleeps pass a hundredth of their length in real time so that other threads get on.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Base/Clock.h"

namespace testsupport {

class SteppedClock final : public engine::Clock {
  public:
    uint64_t NowMs() override { return now_.load(); }
    void SleepMs(uint32_t ms) override {
        now_.fetch_add(ms);
        std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{ms} * 10));
    }
    void Advance(uint64_t ms) { now_.fetch_add(ms); }

  private:
    std::atomic<uint64_t> now_{0};
};

}  // namespace testsupport
