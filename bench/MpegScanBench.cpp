// The scanner's full walk over a warm program stream against plain reading of the same file
// with cat, in the same run; prints both speeds and their ratio (see mpeg_scan_bench.sh).
//
//   mpeg_scan_bench [--benchmark_...] FILE

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Engine/MPEG/MU_MPEG.h"

// Times two ways of getting through one file and keeps the fastest round of each. main registers
// both benchmarks with the file's path, the library runs them, and each round lowers its own
// file-wide minimum. The closing line is worked out from those two minimums, so it has to come
// after the run. environ is declared here because POSIX leaves that to the program; it hands cat
// this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Starts above any real time, so the first finished round replaces it.
double g_bestCat = 1e30;
double g_bestWalk = 1e30;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

bool CatToNull(const std::string& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"cat", file.c_str(), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, "cat", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: after a failed spawn pid may still be -1, and waitpid would then wait for
    // any child.
    return rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

void BM_Cat(benchmark::State& state, std::string file) {
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
    for (auto _ : state) {
        const auto start = Clock::now();
        if (!CatToNull(file)) {
            state.SkipWithError("cat failed");
            return;
        }
        g_bestCat = std::min(g_bestCat, Seconds(start));
    }
    state.SetBytesProcessed(bytes * state.iterations());
}

void BM_FullParse(benchmark::State& state, std::string file) {
    const auto bytes = static_cast<int64_t>(std::filesystem::file_size(file));
    for (auto _ : state) {
        const auto start = Clock::now();
        MURef ref = MU_Init(file.c_str());
        MU_MPEG_Info info{};
        const int usable = MU_FullParse(ref, &info, nullptr, nullptr);
        MU_Term(ref);
        // Freed before the result is checked, so a failed parse also releases it; the zeroed info
        // makes this a harmless free of null if no index was set.
        std::free(info.iFrameIndex);
        if (!usable) {
            state.SkipWithError("not a usable program stream");
            return;
        }
        g_bestWalk = std::min(g_bestWalk, Seconds(start));
        benchmark::DoNotOptimize(info.videoPacks);
    }
    state.SetBytesProcessed(bytes * state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, leaving the program name and FILE.
    if (argc != 2) {
        std::fprintf(stderr, "usage: mpeg_scan_bench [--benchmark_...] FILE\n");
        return 2;
    }
    const std::string file = argv[1];
    CatToNull(file);  // warm the page cache
    using Bench = void (*)(benchmark::State&, std::string);
    const std::pair<const char*, Bench> benches[] = {{"cat", BM_Cat},
                                                     {"MU_FullParse", BM_FullParse}};
    // Real time is used because cat works in a child process, whose CPU time is not counted here.
    for (const auto& [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn, file)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double mb = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    // For 500 MB, 0.25 s for cat and 0.5 s for the walk print 2000, 1000 and 0.50.
    std::printf("cat: %.0f MB/s  full walk: %.0f MB/s  walk/cat: %.2f\n", mb / g_bestCat,
                mb / g_bestWalk, g_bestCat / g_bestWalk);
    return 0;
}
