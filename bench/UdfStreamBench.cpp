// Streams a folder as a UDF image (format 16 UDF 1.02, 32 UDF 1.50, 64 DVD-Video) into a
// null sink: the generator's throughput and the process's peak memory, for side-by-side runs
// with other mastering tools (see udf_side_by_side.sh). Format 64 on a folder without VIDEO_TS
// is UDF with an ISO 9660 and Joliet bridge. With OUT the image is written there.
//
//   udf_stream_bench [--benchmark_...] FORMAT SOURCE_DIR [OUT]

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Engine/DPMs/FileSystem/DPM_FileSystem_Base.h"
#include "bench/NullSinkStream.h"
#include "tests/tools/imagetool/UdfFormats.h"

namespace {

void BM_StreamUdf(benchmark::State& state, uint32_t format, std::string source,
                  std::string out) {
    StreamToNullSink(
        state, source, [format](FS_Tree* tree) { return MakeUdfGenerator(tree, format, 0); }, out);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: udf_stream_bench [--benchmark_...] 16|32|64 SOURCE_DIR [OUT]\n");
        return 2;
    }
    const uint32_t format = static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10));
    benchmark::RegisterBenchmark("StreamUdf", BM_StreamUdf, format, std::string(argv[2]),
                                 std::string(argc == 4 ? argv[3] : ""))
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
