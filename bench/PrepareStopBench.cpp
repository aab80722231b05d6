// The plan of a data burn of 2^20 items (1,024 folders of 1,023 files, planned by their sizes)
// to an image file: how long it takes whole, and how long BP_PrepareBurn takes to return once
// BP_Abort is called halfway through it (what a Cancel or a quit of the measure waits for).
//
//   prepare_stop_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/Planning/PrepareBurn.h"

namespace {

using Clock = std::chrono::steady_clock;

bool NoThreads(int16_t, BP_ThreadProc, BP_RuntimeSharedData*, uint64_t) {
    return true;
}

FS_Tree* MillionItems() {
    FS_Tree* tree = initTree(nullptr);
    SetTreetitle(tree, "Disc");
    for (int f = 0; f < 1024; ++f) {
        auto* folder =
            new FS_Node(("dir" + std::to_string(f)).c_str(), tree->GetRootNode(), false);
        folder->SetFolder(true);
        for (int i = 0; i < 1023; ++i) {
            auto* file = new FS_Node(("file" + std::to_string(i) + ".txt").c_str(), folder, false);
            file->SetFolder(false);
            file->SetDataSize(100);
        }
    }
    return tree;
}

FS_Tree* Tree() {
    static FS_Tree* tree = MillionItems();
    return tree;
}

BPRef NewPlan(DataDiscFormat format) {
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef ref = BP_Create(kRouteToImageFile << 8 | kLayoutData, &shared, 1);
    BP_SetThreadCreatorCallback(ref, NoThreads);
    BP_SetDataTree(ref, Tree());
    BP_SetDataDiscFormat(ref, format);
    BP_SetDstImageFilePath(ref, "/tmp/never-written.qrz", 1);
    BP_SetDstDevice(ref, kImageFileDeviceRef);
    return ref;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The whole plan; its time is what a stop waited for before the plan could be stopped.
void BM_WholePlan(benchmark::State& state) {
    const auto format = static_cast<DataDiscFormat>(state.range(0));
    for (auto _ : state) {
        const BPRef ref = NewPlan(format);
        const auto start = Clock::now();
        benchmark::DoNotOptimize(BP_PrepareBurn(ref, nullptr, nullptr));
        state.SetIterationTime(Seconds(Clock::now() - start));
        BP_Delete(ref);
    }
}

// From BP_Abort, called `percent` of the whole plan's time in, to BP_PrepareBurn's return.
void BM_StopToReturn(benchmark::State& state) {
    const auto format = static_cast<DataDiscFormat>(state.range(0));
    const BPRef whole = NewPlan(format);
    const auto begin = Clock::now();
    BP_PrepareBurn(whole, nullptr, nullptr);
    const auto planTime = Clock::now() - begin;
    BP_Delete(whole);
    int16_t code = 0;
    for (auto _ : state) {
        const BPRef ref = NewPlan(format);
        Clock::time_point returned;
        std::thread plan([&] {
            code = BP_PrepareBurn(ref, nullptr, nullptr);
            returned = Clock::now();
        });
        std::this_thread::sleep_for(planTime * state.range(1) / 100);
        const auto stop = Clock::now();
        BP_Abort(ref);
        plan.join();
        state.SetIterationTime(Seconds(returned > stop ? returned - stop : Clock::duration{}));
        BP_Delete(ref);
    }
    state.counters["code"] = code;
    state.counters["plan_s"] = Seconds(planTime);
}

// The window's default (Joliet with HFS+), Joliet alone and UDF 1.02.
BENCHMARK(BM_WholePlan)->Arg(514)->Arg(512)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopToReturn)
    ->Args({514, 25})
    ->Args({514, 50})
    ->Args({514, 75})
    ->Args({512, 50})
    ->Args({16, 50})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
