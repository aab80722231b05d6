#pragma once
// The body of the side-by-side streaming benchmarks: builds the tree of a folder, prepares
// the producer `make` returns for it and streams the whole image into a null sink; reports
// bytes processed and the process's peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/tools/imagetool/TreeFromFolder.h"

template <typename MakeProducer>
void StreamToNullSink(benchmark::State& state, const std::string& source, MakeProducer make) {
    constexpr uint32_t kBatchBytes = 1u << 20;  // large reads that still stay in the cache
    uint64_t bytes = 0;
    for (auto _ : state) {
        FS_TreePtr tree = TreeFromFolder(source, "BENCH");
        auto gen = make(tree.get());
        uint16_t blockSize = 0;
        const uint32_t total = gen ? gen->PrepareAll(&blockSize, nullptr, nullptr) : 0;
        if (total == 0) {
            state.SkipWithError("the image could not be prepared");
            return;
        }
        std::vector<uint8_t> buffer(kBatchBytes);
        for (uint32_t done = 0; done < total;) {
            uint32_t got = 0;
            gen->NextBlocks(buffer.data(), kBatchBytes, kBatchBytes / 2048, &got);
            if (got == 0) {
                state.SkipWithError("the generator delivered no blocks");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
            done += got;
        }
        bytes += uint64_t{total} * 2048;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
