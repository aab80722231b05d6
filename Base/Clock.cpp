#include "Base/Clock.h"

#include <atomic>
#include <thread>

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
};

SteadyClock g_steady;
std::atomic<Clock*> g_clock{&g_steady};

}  // namespace

Clock& CurrentClock() {
    return *g_clock.load(std::memory_order_acquire);
}

ScopedClock::ScopedClock(Clock& clock) : previous_(g_clock.exchange(&clock)) {}
ScopedClock::~ScopedClock() {
    g_clock.store(previous_);
}

}  // namespace engine
