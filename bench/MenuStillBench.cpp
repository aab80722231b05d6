// Drawing and encoding one menu still (Video CD and Super Video CD) against the ffmpeg
// command line encoding the same 704 x 576 page as 25 frames into the same muxer, in the
// same run; prints seconds per still and the ratio (see menu_still_bench.sh).
//
//   menu_still_bench [--benchmark_...]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Engine/DPMs/VideoCD/DPM_VCD_DataTrack.h"
#include "Engine/DPMs/VideoCD/MenuStills.h"

// Compares drawing and encoding a menu still in this process with a spawned ffmpeg, and also times
// a full data track. Each benchmark keeps its fastest iteration in a global, which main prints
// once all runs are over. An index of 0 or 1 picks the matching entry in kKinds, g_ours and
// g_ffmpeg. The raw page must be on disk before the ffmpeg runs and stay there until they end.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The disc kind steers the in-process drawing and encoding; codec and muxer are passed to ffmpeg
// as -c:v and the output -f.
struct Kind {
    const char* name;
    vcd::DiscKind disc;
    const char* codec;
    const char* muxer;
};

constexpr Kind kKinds[] = {{"VideoCD", vcd::DiscKind::kVideoCD, "mpeg1video", "vcd"},
                           {"SuperVideoCD", vcd::DiscKind::kSuperVideoCD, "mpeg2video", "svcd"}};

// The start value exceeds any real timing, so the first std::min replaces it.
double g_ours[2] = {1e30, 1e30};
double g_fullDisc = 1e30;
double g_ffmpeg[2] = {1e30, 1e30};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Fields not set here stay zero, and a title too long for its array is cut but still terminated.
MPEG_TrackInfo Movie(const char* title, double duration) {
    MPEG_TrackInfo m{};
    std::snprintf(m.title, sizeof m.title, "%s", title);
    m.duration = duration;
    m.palFlag = 1;
    return m;
}

const MPEG_TrackInfo kMovies[] = {Movie("Opening", 61), Movie("Second", 125),
                                  Movie("Third", 3725.9), Movie("Last", 9)};

vcd::MenuDisc Disc(vcd::DiscKind kind) {
    return {"HOLIDAYS", kMovies, kind};
}

// True only if the program was found on the PATH, started, and exited by itself with status 0;
// death by a signal counts as failure. The call blocks until the child is reaped.
bool Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    // The pointers borrow from args, which must outlive the spawn.
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int status = 0;
    return posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 &&
           waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_Ours(benchmark::State& state, int kind) {
    for (auto _ : state) {
        const auto start = Clock::now();
        auto canvas = vcd::DrawMenuStill(Disc(kKinds[kind].disc), 1, false);
        auto still = vcd::EncodeMenuStill(*canvas, kKinds[kind].disc);
        if (still.status != platform::media::StillStatus::kOk) {
            state.SkipWithError("the still did not encode");
            return;
        }
        g_ours[kind] = std::min(g_ours[kind], Seconds(start));
        benchmark::DoNotOptimize(still.stream.data());
    }
}

void BM_Ffmpeg(benchmark::State& state, int kind, std::string page) {
    const Kind& k = kKinds[kind];
    // The file holds one frame: -stream_loop -1 repeats it without end and -frames:v 25 stops
    // after one second at 25 frames per second. With -g 25 and -bf 0 that is one intra frame
    // followed by predicted ones. Raw video has no header, so the size and pixel format given here
    // must match what WritePage writes.
    const std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-v",        "error", "-f",    "rawvideo",     "-pix_fmt",
        "bgra",   "-s",       "704x576",   "-r",    "25",    "-stream_loop", "-1",
        "-i",     page,       "-frames:v", "25",    "-c:v",  k.codec,        "-bf",
        "0",      "-g",       "25",        "-f",    k.muxer, "-y",           "/dev/null"};
    for (auto _ : state) {
        const auto start = Clock::now();
        // The time includes starting the ffmpeg process and waiting for it to exit.
        if (!Run(args)) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        g_ffmpeg[kind] = std::min(g_ffmpeg[kind], Seconds(start));
    }
}

// The whole data track of the largest disc: 98 movies, 196 stills.
void BM_FullDisc(benchmark::State& state) {
    std::vector<MPEG_TrackInfo> movies;
    for (uint32_t i = 0; i < 98; ++i) {
        MPEG_TrackInfo m = Movie("A movie with a title of some length", 600 + i);
        // Movies lie back to back: the last, i = 97, starts at 29778 + 97000 = 126778 and ends
        // before 127778, below the 130000 given to the track.
        m.startSector = 29778 + i * 1000;
        m.sectorCount = 1000;
        movies.push_back(m);
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        DPM_VCD_DataTrack track("LARGEST DISC", true, 98, movies.data(), 130000, true, true);
        uint16_t blockSize = 0;
        // A return of 0 means failure. The track is built anew in each iteration, so its
        // construction is timed too.
        if (track.PrepareAll(&blockSize, nullptr, nullptr) == 0) {
            state.SkipWithError("the data track was not made");
            return;
        }
        g_fullDisc = std::min(g_fullDisc, Seconds(start));
    }
}

// The page ffmpeg encodes: the same drawing, as raw BGRA in a private folder.
std::string WritePage(const std::filesystem::path& folder) {
    auto canvas = vcd::DrawMenuStill(Disc(vcd::DiscKind::kVideoCD), 1, false);
    const auto path = folder / "page.bgra";
    std::ofstream out(path, std::ios::binary);
    // Writing row by row drops any padding between the row's pixels and the stride, since ffmpeg
    // expects packed rows.
    for (int y = 0; y < platform::media::StillCanvas::kHeight; ++y)
        out.write(reinterpret_cast<const char*>(canvas->Pixels() + size_t(y) * canvas->Stride()),
                  platform::media::StillCanvas::kWidth * 4);
    return path.string();
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char folderTemplate[] = "/tmp/qm-still-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    const std::string page = WritePage(folder);
    for (int kind = 0; kind < 2; ++kind) {
        const std::string name = kKinds[kind].name;
        // Real time is needed because the encoding happens in a child process, whose CPU time is
        // not counted as this one's. Ten iterations give the minimum ten samples.
        benchmark::RegisterBenchmark(("ffmpeg/" + name).c_str(), BM_Ffmpeg, kind, page)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("draw+encode/" + name).c_str(), BM_Ours, kind)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("data track/98 movies with menus", BM_FullDisc)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    // A ratio below 1 means the in-process path is faster: 0.05 s against 0.10 s prints 0.50.
    for (int kind = 0; kind < 2; ++kind)
        std::printf("%s: ours %.3f s per still, ffmpeg %.3f s, ours/ffmpeg %.2f\n",
                    kKinds[kind].name, g_ours[kind], g_ffmpeg[kind], g_ours[kind] / g_ffmpeg[kind]);
    std::printf("Video CD data track of 98 movies with menus (196 stills): %.1f s\n", g_fullDisc);
    return 0;
}
