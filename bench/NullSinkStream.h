#pragma once
// The body of the side-by-side streaming benchmarks: builds the tree of a folder, prepares
// the producer `make` returns for it and streams the whole image into a null sink, or into
// the file `out` names (/dev/null, as the peers are given); reports bytes processed and the
// process's peak memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/tools/imagetool/TreeFromFolder.h"

template <typename MakeProducer>
void StreamToNullSink(benchmark::State& state, const std::string& source, MakeProducer make,
                      const std::string& out = {}) {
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
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> sink(
            out.empty() ? nullptr : std::fopen(out.c_str(), "wb"), &std::fclose);
        if (!out.empty() && !sink) {
            state.SkipWithError("the output cannot be opened");
            return;
        }
        for (uint32_t done = 0; done < total;) {
            uint32_t got = 0;
            gen->NextBlocks(buffer.data(), kBatchBytes, kBatchBytes / 2048, &got);
            if (got == 0) {
                state.SkipWithError("the generator delivered no blocks");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
            if (sink && std::fwrite(buffer.data(), 2048, got, sink.get()) != got) {
                state.SkipWithError("the output could not be written");
                return;
            }
            done += got;
        }
        bytes += uint64_t{total} * 2048;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
