// 4 GB of burn blocks through the block cache, from one producer thread to 1, 2 and 3
// destination threads that only hash what they read, beside a plain memcpy of the same bytes
// and a plain pipeline without the cache (one thread copying from memory into a ring of the
// recorders' cache size, 1 to 3 threads hashing each block right behind it): how far this
// machine's memory lets one more reader of every block go before anything of ours runs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "Engine/Cache/MCacheMgr.h"
#include "tests/support/StreamHash.h"

namespace {

constexpr uint64_t kTotalBytes = 4ull << 30;
constexpr uint32_t kBlockBytes = 0x80000;               // the engine's cache block
constexpr uint32_t kLargestCacheBytes = 36864u * 1024;  // recorders; image files get 8192 KB
constexpr uint64_t kBlocks = kTotalBytes / kBlockBytes;

double memcpyBytesPerSecond = 0;

// Runs `move` once per iteration under manual timing; answers the bytes per second.
template <typename Move>
double TimeMoves(benchmark::State& state, Move move) {
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        move();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        seconds += spent.count();
        state.SetIterationTime(spent.count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotalBytes));
    return static_cast<double>(state.iterations() * kTotalBytes) / seconds;
}

// A thread with nothing to do steps back briefly, as the burn threads do (they sleep longer),
// rather than contending for the cache's lock.
void Wait() {
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}

void Produce(MCacheMgr& cache) {
    for (uint64_t filled = 0; filled < kBlocks;) {
        CacheBlock block;
        if (cache.Popup_Empty(&block) != 0) {
            Wait();
            continue;
        }
        std::memset(block.buffer, static_cast<int>(filled), block.capacity);
        block.dataBytes = block.capacity;
        block.sectorSize = 2048;
        cache.Push_Data(&block);
        ++filled;
    }
    cache.Read_Done();
}

void Consume(MCacheMgr& cache, deviceRef destination) {
    testsupport::StreamHash hash;
    for (uint64_t taken = 0; taken < kBlocks;) {
        CacheBlock block;
        if (cache.Popup_Data(destination, &block) != 0) {
            Wait();
            continue;
        }
        hash.Add(block.buffer, block.dataBytes);
        cache.Push_Empty(destination, &block);
        ++taken;
    }
    benchmark::DoNotOptimize(hash.Value());
}

void BM_Memcpy(benchmark::State& state) {
    const size_t ring = kLargestCacheBytes;
    auto from = std::make_unique<uint8_t[]>(ring);
    auto to = std::make_unique<uint8_t[]>(ring);
    std::memset(from.get(), 1, ring);
    std::memset(to.get(), 0, ring);
    uint8_t* target = to.get();
    memcpyBytesPerSecond = TimeMoves(state, [&] {
        for (uint64_t i = 0; i < kBlocks; ++i) {
            const size_t offset = (i * kBlockBytes) % (ring - kBlockBytes + 1);
            // The copies must be kept: nothing reads the ring, so they could be dropped.
            benchmark::DoNotOptimize(target);
            std::memcpy(target + offset, from.get() + offset, kBlockBytes);
            benchmark::ClobberMemory();
        }
    });
}

void BM_CacheToDestinations(benchmark::State& state) {
    const auto count = static_cast<uint16_t>(state.range(0));
    const auto cacheBytes = static_cast<uint32_t>(state.range(1)) * 1024;
    std::vector<deviceRef> destinations;
    for (uint16_t i = 0; i < count; ++i)
        destinations.push_back(100 + i);
    const double rate = TimeMoves(state, [&] {
        MCacheMgr fresh(cacheBytes, kBlockBytes, destinations.data(), count);
        fresh.Initialize();
        std::vector<std::jthread> threads;
        threads.emplace_back([&] { Produce(fresh); });
        for (deviceRef d : destinations)
            threads.emplace_back([&fresh, d] { Consume(fresh, d); });
    });
    if (memcpyBytesPerSecond > 0)
        state.counters["vs_memcpy"] = rate / memcpyBytesPerSecond;
}

// Ring positions handed between the pipeline's threads; waits spin on them with a yield.
struct PipelineCounters {
    explicit PipelineCounters(size_t readers) : read(readers) {}
    std::atomic<uint64_t> copied{0};
    std::vector<std::atomic<uint64_t>> read;

    uint64_t Slowest() const {
        uint64_t slowest = UINT64_MAX;
        for (const auto& r : read)
            slowest = std::min(slowest, r.load(std::memory_order_acquire));
        return slowest;
    }
};

void BM_PlainPipeline(benchmark::State& state) {
    const auto readers = static_cast<size_t>(state.range(0));
    constexpr size_t kSourceBytes = size_t{1} << 30;  // cycled: larger than any cache
    constexpr uint64_t kRingBlocks = kLargestCacheBytes / kBlockBytes;
    auto source = std::make_unique<uint8_t[]>(kSourceBytes);
    auto ring = std::make_unique<uint8_t[]>(kRingBlocks * kBlockBytes);
    std::memset(source.get(), 1, kSourceBytes);
    std::memset(ring.get(), 0, kRingBlocks * kBlockBytes);
    TimeMoves(state, [&] {
        PipelineCounters at(readers);
        std::vector<std::jthread> threads;
        threads.emplace_back([&] {
            for (uint64_t b = 0; b < kBlocks; ++b) {
                while (b - at.Slowest() >= kRingBlocks - 1)
                    std::this_thread::yield();
                std::memcpy(ring.get() + b % kRingBlocks * kBlockBytes,
                            source.get() + b * kBlockBytes % kSourceBytes, kBlockBytes);
                at.copied.store(b + 1, std::memory_order_release);
            }
        });
        for (size_t r = 0; r < readers; ++r) {
            threads.emplace_back([&, r] {
                testsupport::StreamHash hash;
                for (uint64_t b = 0; b < kBlocks; ++b) {
                    while (at.copied.load(std::memory_order_acquire) <= b)
                        std::this_thread::yield();
                    hash.Add(ring.get() + b % kRingBlocks * kBlockBytes, kBlockBytes);
                    at.read[r].store(b + 1, std::memory_order_release);
                }
                benchmark::DoNotOptimize(hash.Value());
            });
        }
    });
}

}  // namespace

BENCHMARK(BM_Memcpy)->Iterations(3)->UseManualTime();
BENCHMARK(BM_CacheToDestinations)
    ->ArgNames({"destinations", "cacheKB"})
    ->ArgsProduct({{1, 2, 3}, {8192, 36864}})
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK(BM_PlainPipeline)->ArgName("readers")->DenseRange(1, 3)->Iterations(3)->UseManualTime();
BENCHMARK_MAIN();
