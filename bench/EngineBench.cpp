// Throughput of the small engine helpers on hot paths.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Utilities/GeneralUtilities.h"

// Two loops over small helpers: one fills a buffer with 4096 eight-byte records per iteration, the
// other reads a 16 MiB temporary file byte by byte through the GU_SFB reader. Both report bytes
// processed, so the results read as throughput.
static void BM_StoreBoth32(benchmark::State& state) {
    std::vector<uint8_t> out(8 * 4096);
    for (auto _ : state) {
        for (uint32_t i = 0; i < 4096; ++i)
            byteorder::StoreBoth32(out.data() + 8 * i, i);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_StoreBoth32);

static void BM_WindowedReaderForwardScan(benchmark::State& state) {
    auto path = std::filesystem::temp_directory_path() / "qm-bench-sfb.bin";
    {
        // The inner scope closes the stream, so all 16 blocks of 1 MiB are flushed before the
        // reader opens the path.
        std::ofstream f(path, std::ios::binary);
        std::string block(1 << 20, 'x');
        for (int i = 0; i < 16; ++i)
            f.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    for (auto _ : state) {
        GU_SFB_Rec* r = GU_SFB_Init(path.c_str(), 256 * 1024);
        uint64_t sum = 0;
        // The size is asked for again at each byte, so that call is part of the measured cost.
        for (uint64_t off = 0; off < GU_SFB_FileSize(r); ++off)
            sum += GU_SFB_GetByte(r, off);
        benchmark::DoNotOptimize(sum);
        GU_SFB_Term(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * (16 << 20));
    std::filesystem::remove(path);
}
BENCHMARK(BM_WindowedReaderForwardScan)->Unit(benchmark::kMillisecond);
