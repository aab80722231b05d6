// Decodes audio files to CD-DA blocks the way a burn reads them (16 blocks, 37,632 bytes, a
// step) and, in the same run, has ffmpeg decode each to the same PCM; prints both speeds,
// their ratio and the multiple of the 52x CD rate (see audio_side_by_side.sh). With --pcm it
// only decodes one file into OUT, as a whole process to time beside a whole ffmpeg process.
//
//   audio_decode_bench [--benchmark_...] FILE...
//   audio_decode_bench --pcm FILE OUT

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Platform/Media/MP3Reader.h"

extern char** environ;

namespace {

constexpr int kStepBlocks = 16;
constexpr double kCd52x = 52 * 176400.0;

struct Timing {
    uint64_t bytes = 0;
    double oursSeconds = 1e30;
    double ffmpegSeconds = 1e30;
};
std::map<std::string, Timing> timings;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes decoded; 0 also when `out` could not take them.
uint64_t DecodeAll(const std::string& path, std::FILE* out = nullptr) {
    MP3Reader* reader = initAudio(path.c_str());
    std::vector<char> buffer(kStepBlocks * 2352);
    uint64_t total = 0;
    for (int bytes = 1; bytes > 0;) {
        if (GetNextCDDABlock(reader, kStepBlocks, buffer.data(), &bytes, 1) != 0)
            bytes = 0;
        benchmark::DoNotOptimize(buffer.data());
        if (out && bytes > 0 &&
            std::fwrite(buffer.data(), 1, static_cast<size_t>(bytes), out) !=
                static_cast<size_t>(bytes)) {
            total = 0;
            break;
        }
        total += static_cast<uint64_t>(bytes);
    }
    CloseMP3(reader);
    termAudio(reader);
    return total;
}

bool RunFfmpeg(const std::string& path) {
    std::vector<std::string> args{"ffmpeg", "-nostdin", "-v", "error",    "-threads", "1",
                                  "-i",     path,       "-f", "s16le",    "-ar",      "44100",
                                  "-ac",    "2",        "-y", "/dev/null"};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Ours(benchmark::State& state, const std::string& path) {
    Timing& t = timings[path];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        t.bytes = DecodeAll(path);
        t.oursSeconds = std::min(t.oursSeconds, Since(start));
    }
    if (t.bytes == 0)
        state.SkipWithError("nothing decoded");
    state.SetBytesProcessed(static_cast<int64_t>(t.bytes * state.iterations()));
}

void BM_Ffmpeg(benchmark::State& state, const std::string& path) {
    Timing& t = timings[path];
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!RunFfmpeg(path)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        t.ffmpegSeconds = std::min(t.ffmpegSeconds, Since(start));
    }
    state.SetBytesProcessed(static_cast<int64_t>(t.bytes * state.iterations()));
}

void PrintSummary() {
    std::printf("\n%-24s %12s %12s %7s %10s\n", "file", "ours MB/s", "ffmpeg MB/s", "ratio",
                "x 52x CD");
    for (const auto& [path, t] : timings) {
        const double ours = static_cast<double>(t.bytes) / t.oursSeconds;
        const double theirs = static_cast<double>(t.bytes) / t.ffmpegSeconds;
        std::printf("%-24s %12.1f %12.1f %7.2f %10.1f\n",
                    std::filesystem::path(path).filename().c_str(), ours / 1e6, theirs / 1e6,
                    ours / theirs, ours / kCd52x);
    }
}

int DecodeToFile(const char* path, const char* outPath) {
    std::FILE* out = std::fopen(outPath, "wb");
    if (out == nullptr) {
        std::perror(outPath);
        return 1;
    }
    const uint64_t bytes = DecodeAll(path, out);
    return std::fclose(out) == 0 && bytes > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--pcm") {
        if (argc != 4) {
            std::fprintf(stderr, "usage: audio_decode_bench --pcm FILE OUT\n");
            return 2;
        }
        return DecodeToFile(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: audio_decode_bench [--benchmark_...] FILE...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        const std::string name = std::filesystem::path(path).filename().string();
        using Bench = void (*)(benchmark::State&, const std::string&);
        const std::pair<const char*, Bench> sides[] = {{"Ours/", BM_Ours}, {"Ffmpeg/", BM_Ffmpeg}};
        for (const auto& [side, fn] : sides)
            benchmark::RegisterBenchmark((side + name).c_str(), fn, path)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
