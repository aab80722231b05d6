// How often a burn thread with nothing to do wakes: it waits as the burn threads do for a
// change that never comes, for `seconds`; the wake-ups per second are what it costs the
// machine while a burn stands still.
//
//   idle_wait_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "Engine/BurnThreads/IdleWait.h"

namespace {

constexpr double kSeconds = 2.0;

void BM_IdleWait(benchmark::State& state) {
    uint64_t looks = 0;
    uint64_t waits = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (seconds >= kSeconds)
                break;
            ++waits;
            IdleUntil([&] {
                ++looks;
                return false;
            });
        }
    }
    // Each wait looks once before it sleeps; every further look follows a wake-up.
    state.counters["wakeups_per_s"] = static_cast<double>(looks - waits) / seconds;
}

}  // namespace

BENCHMARK(BM_IdleWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
