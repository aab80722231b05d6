// Streams a folder as an ISO 9660 + Joliet image into a null sink: the generator's
// throughput and the process's peak memory, for side-by-side runs with other mastering tools
// (see iso_side_by_side.sh). With OUT the image is written there, as a peer's is.
//
//   iso_stream_bench [--benchmark_...] SOURCE_DIR [OUT]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "bench/NullSinkStream.h"

namespace {

void BM_StreamIsoJoliet(benchmark::State& state, std::string source, std::string out) {
    StreamToNullSink(
        state, source,
        [](FS_Tree* tree) {
            return std::make_unique<DPM_FS_ISO9660>(tree, DPM_FS_ISO9660::ISOFormat::kJoliet, 0,
                                                    false, true, false);
        },
        out);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: iso_stream_bench [--benchmark_...] SOURCE_DIR [OUT]\n");
        return 2;
    }
    benchmark::RegisterBenchmark("StreamIsoJoliet", BM_StreamIsoJoliet, std::string(argv[1]),
                                 std::string(argc == 3 ? argv[2] : ""))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
