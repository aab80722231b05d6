// Streams a folder as an HFS (format 1) or HFS+ (format 2) volume, or as a hybrid (257, 258,
// 513, 514), into a null sink: the generator's throughput and the process's peak memory, for
// side-by-side runs with other mastering tools (see mac_side_by_side.sh). With OUT the image
// is written there, as a peer's is.
//
//   mac_stream_bench [--benchmark_...] FORMAT SOURCE_DIR [OUT]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "bench/NullSinkStream.h"
#include "tests/tools/imagetool/MacVolumeFormats.h"

namespace {

void BM_StreamMacVolume(benchmark::State& state, uint32_t format, std::string source,
                        std::string out) {
    StreamToNullSink(
        state, source,
        [format](FS_Tree* tree) { return MakeMacVolumeGenerator(tree, format, 0); }, out);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: mac_stream_bench [--benchmark_...] 1|2|257|258|513|514 "
                             "SOURCE_DIR [OUT]\n");
        return 2;
    }
    const uint32_t format = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    const std::string name = format == 1   ? "StreamHfs"
                             : format == 2 ? "StreamHfsPlus"
                                           : "StreamHybrid/" + std::string(argv[1]);
    benchmark::RegisterBenchmark(name.c_str(), BM_StreamMacVolume, format, std::string(argv[2]),
                                 std::string(argc == 4 ? argv[3] : ""))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
