// Streams a folder as an ISO 9660 + Joliet image (or, with "udf", as UDF 1.02) into a null
// sink: the generator's throughput and the process's peak memory, for side-by-side runs with
// other mastering tools (see iso_side_by_side.sh).
//
//   iso_stream_bench [--benchmark_...] SOURCE_DIR [udf]

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "Engine/DPMs/UDF/DPM_UDF.h"
#include "tests/tools/imagetool/TreeFromFolder.h"

namespace {

constexpr uint32_t kBatchBytes = 1u << 20;  // large reads that still stay in the cache

std::unique_ptr<DPM_FileSystem_Base> MakeGenerator(FS_Tree* tree, bool udf) {
    if (udf)
        return std::make_unique<DPM_UDF>(tree, 0, 0, DPM_UDF::kRevision102);
    return std::make_unique<DPM_FS_ISO9660>(tree, DPM_FS_ISO9660::ISOFormat::kJoliet, 0, false,
                                            true, false);
}

void BM_StreamImage(benchmark::State& state, std::string source, bool udf) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        FS_TreePtr tree = TreeFromFolder(source, "BENCH");
        std::unique_ptr<DPM_FileSystem_Base> generator = MakeGenerator(tree.get(), udf);
        DPM_FileSystem_Base& gen = *generator;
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
    const bool udf = argc == 3 && std::string(argv[2]) == "udf";
    if (argc != 2 && !udf) {
        std::fprintf(stderr, "usage: iso_stream_bench [--benchmark_...] SOURCE_DIR [udf]\n");
        return 2;
    }
    benchmark::RegisterBenchmark(udf ? "StreamUdf102" : "StreamIsoJoliet", BM_StreamImage,
                                 std::string(argv[1]), udf)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
