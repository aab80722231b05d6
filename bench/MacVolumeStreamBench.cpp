// Streams a folder as an HFS (format 1) or HFS+ (format 2) volume into a null sink: the
// generator's throughput and the process's peak memory, for side-by-side runs with other
// mastering tools (see mac_side_by_side.sh).
//
//   mac_stream_bench [--benchmark_...] FORMAT SOURCE_DIR

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "tests/tools/imagetool/MacVolumeFormats.h"
#include "tests/tools/imagetool/TreeFromFolder.h"

namespace {

constexpr uint32_t kBatchBytes = 1u << 20;  // large reads that still stay in the cache

void BM_StreamMacVolume(benchmark::State& state, uint32_t format, std::string source) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        FS_TreePtr tree = TreeFromFolder(source, "BENCH");
        auto gen = MakeMacVolumeGenerator(tree.get(), format, 0);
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

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mac_stream_bench [--benchmark_...] 1|2 SOURCE_DIR\n");
        return 2;
    }
    const uint32_t format = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    benchmark::RegisterBenchmark(format == 1 ? "StreamHfs" : "StreamHfsPlus", BM_StreamMacVolume,
                                 format, std::string(argv[2]))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
