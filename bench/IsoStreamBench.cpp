// Streams a folder as an ISO 9660 + Joliet image into a null sink: the generator's
// throughput and the process's peak memory, for side-by-side runs with other mastering tools
// (see iso_side_by_side.sh).
//
//   iso_stream_bench [--benchmark_...] SOURCE_DIR

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "tests/tools/imagetool/TreeFromFolder.h"

namespace {

constexpr uint32_t kBatchBytes = 1u << 20;  // large reads that still stay in the cache

void BM_StreamIsoJoliet(benchmark::State& state, std::string source) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        FS_TreePtr tree = TreeFromFolder(source, "BENCH");
        DPM_FS_ISO9660 gen(tree.get(), DPM_FS_ISO9660::ISOFormat::kJoliet, 0, false, true, false);
        uint16_t blockSize = 0;
        const uint32_t total = gen.PrepareAll(&blockSize, nullptr, nullptr);
        if (total == 0) {
            state.SkipWithError("the image could not be prepared");
            return;
        }
        std::vector<uint8_t> buffer(kBatchBytes);
        for (uint32_t done = 0; done < total;) {
            uint32_t got = 0;
            gen.NextBlocks(buffer.data(), kBatchBytes, kBatchBytes / 2048, &got);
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: iso_stream_bench [--benchmark_...] SOURCE_DIR\n");
        return 2;
    }
    benchmark::RegisterBenchmark("StreamIsoJoliet", BM_StreamIsoJoliet, std::string(argv[1]))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
