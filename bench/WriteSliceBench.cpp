// Writing an image file in slices of 16 KB to 1 MB: the runs a burn hands over (512 KB) are
// cut into slices, each one write call, and the file is synced once at its end, as the image
// writer does. Time with the sync, and the write calls' share of it (counter write_s).
//
//   write_slice_bench [--benchmark_...] DIR [MIB]   (default 1024 MiB)

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kRunBytes = 0x80000;  // what a burn hands over at a time

bool WriteRun(int fd, const uint8_t* p, size_t bytes, size_t slice) {
    while (bytes > 0) {
        const ssize_t n = ::write(fd, p, std::min(bytes, slice));
        if (n <= 0)
            return false;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return true;
}

void WriteSlices(benchmark::State& state, const std::string& dir, uint64_t total) {
    const auto slice = static_cast<size_t>(state.range(0)) * 1024;
    std::vector<uint8_t> run(kRunBytes);
    std::mt19937_64 random(7);
    for (auto& b : run)
        b = static_cast<uint8_t>(random());
    const std::string path = dir + "/write_slice_bench.img";
    double writeSeconds = 0;
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) {
            state.SkipWithError("cannot create the file");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        bool ok = true;
        for (uint64_t done = 0; ok && done < total; done += kRunBytes)
            ok = WriteRun(fd, run.data(), kRunBytes, slice);
        writeSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ok = ::fsync(fd) == 0 && ok;
        ::close(fd);
        state.PauseTiming();
        ::unlink(path.c_str());
        ::sync();
        state.ResumeTiming();
        if (!ok) {
            state.SkipWithError("a write failed");
            return;
        }
    }
    state.counters["write_s"] =
        benchmark::Counter(writeSeconds, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * total));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: write_slice_bench [--benchmark_...] DIR [MIB]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const uint64_t total = (argc == 3 ? std::strtoull(argv[2], nullptr, 10) : 1024) << 20;
    benchmark::RegisterBenchmark("WriteSlices", WriteSlices, dir, total)
        ->ArgName("KB")
        ->Args({16})
        ->Args({32})
        ->Args({64})
        ->Args({256})
        ->Args({1024})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
