#pragma once
// A clock for timing one worker's drive commands exactly: each thread's time is what it
// slept itself, so the host's own work and other threads add nothing. Sleeps still pass
// a hundredth of their length in real time, as under the fixture's scaled clock.

#include <chrono>
#include <cstdint>
#include <thread>

#include "Base/Clock.h"

namespace speedtesttest {

class ThreadTimeClock final : public engine::Clock {
  public:
    uint64_t NowMs() override { return Slept(); }
    void SleepMs(uint32_t ms) override {
        Slept() += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{ms} * 10));
    }

  private:
    static uint64_t& Slept() {
        thread_local uint64_t slept = 0;
        return slept;
    }
};

}  // namespace speedtesttest
