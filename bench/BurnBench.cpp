// A whole data burn of a folder (ISO 9660 + Joliet) through the read thread, the block cache
// and one write thread per destination, to 1, 2 or 3 emulated DVD+R recorders writing at full
// speed onto media that only hash what they get, and to an ISO image file (with its final
// sync). Throughput is source bytes per second; see burn_side_by_side.sh.
//
//   burn_bench [--benchmark_...] SOURCE_DIR [IMAGE_FILE]

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Device/DeviceCommands.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/RecorderModel.h"
#include "Platform/Emulator/Writing/BlockStore.h"
#include "tests/tools/imagetool/EmulatedDevices.h"
#include "tests/tools/imagetool/TreeFromFolder.h"

namespace {

namespace emu = platform::emulator;

// No simulated write time: the drives take blocks as fast as the burn threads hand them over
// (a finite factor is bounded by the emulated buffer draining on a millisecond clock).
constexpr double kFullSpeed = std::numeric_limits<double>::infinity();
constexpr uint16_t kMaxRecorders = 3;

struct BurnRun {
    bool completed = false;
    uint64_t bytes = 0;  // of the plan
};

// Polls as a window does until the end condition, then waits for the threads to return.
BurnRun WaitForEnd(BP_RuntimeSharedData* shared) {
    while (!BP_HasBurnEnded(shared))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    BurnRun run;
    run.completed = shared->readErrorCode == 0;
    for (uint16_t i = 0; i < shared->numWriters; ++i)
        run.completed = run.completed && shared->writers[i].errorCode.load() == 0;
    run.bytes = uint64_t{shared->totalBlocks.load()} * 2048;
    return run;
}

BPRef NewDataBurn(uint32_t route, FS_Tree* tree, uint16_t destinations,
                  BP_RuntimeSharedData** shared) {
    const BPRef ref = BP_Create(route << 8 | kLayoutData, shared, destinations);
    BP_SetDataTree(ref, tree);
    BP_SetDataDiscFormat(ref, 512);
    BP_SetThreadCreatorCallback(ref, TC_ThreadCreateCB);
    return ref;
}

void Finish(BPRef ref) {
    BP_Delete(ref);
    while (TC_RunningThreadCount() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

BurnRun BurnToRecorders(FS_Tree* tree, uint16_t count) {
    EmulatedDevices devices;
    std::vector<std::string> ids;
    for (uint16_t i = 0; i < count; ++i) {
        auto medium = emu::MakeBlankMedium(emu::BlankKind::DvdPlusR);
        emu::KeepDigestOnly(*medium);
        emu::RecorderModel model = emu::DvdRecorderModel();
        model.closeMs = model.synchronizeMs = 0;
        ids.push_back(devices.Plug(std::move(model), std::move(medium)));
        devices.Registry().Recorder(ids.back())->SetWriteSpeedFault(kFullSpeed);
    }
    const std::vector<deviceRef> drives = devices.Start();
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef ref = NewDataBurn(kRouteToRecorders, tree, count, &shared);
    auto* list = static_cast<deviceRef*>(std::malloc(drives.size() * sizeof(deviceRef)));
    std::copy(drives.begin(), drives.end(), list);
    BP_SetDstDriveList(ref, list, count);
    BurnRun run;
    if (BP_Burn(ref) == 0)
        run = WaitForEnd(shared);
    for (deviceRef d : drives)
        DC_LockDevice(d, 0);
    Finish(ref);
    // Every recorder got the same blocks.
    const uint64_t first = *devices.Registry().Recorder(ids[0])->CurrentMedium()->writeDigest;
    for (const std::string& id : ids)
        run.completed = run.completed &&
                        *devices.Registry().Recorder(id)->CurrentMedium()->writeDigest == first;
    return run;
}

BurnRun BurnToIsoFile(FS_Tree* tree, const std::string& path) {
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef ref = NewDataBurn(kRouteToImageFile, tree, 1, &shared);
    BP_SetDstImageFilePath(ref, path.c_str(), 2);
    BP_SetDstDevice(ref, kImageFileDeviceRef);
    BurnRun run;
    if (BP_Burn(ref) == 0)
        run = WaitForEnd(shared);
    Finish(ref);
    const int fd = ::open(path.c_str(), O_RDONLY);
    run.completed = run.completed && fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return run;
}

template <typename Burn>
void Measure(benchmark::State& state, Burn burn) {
    uint64_t bytes = 0;
    for (auto _ : state) {
        const BurnRun run = burn();
        if (!run.completed) {
            state.SkipWithError("the burn did not complete");
            return;
        }
        bytes += run.bytes;
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: burn_bench [--benchmark_...] SOURCE_DIR [IMAGE_FILE]\n");
        return 2;
    }
    FS_TreePtr tree = TreeFromFolder(argv[1], "BENCH");
    if (!tree)
        return 1;
    FS_Tree* layout = tree.get();
    for (uint16_t count = 1; count <= kMaxRecorders; ++count) {
        benchmark::RegisterBenchmark(("BurnToRecorders/" + std::to_string(count)).c_str(),
                                     [layout, count](benchmark::State& state) {
                                         Measure(state,
                                                 [&] { return BurnToRecorders(layout, count); });
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    if (argc == 3) {
        const std::string image = argv[2];
        benchmark::RegisterBenchmark("BurnToIsoFile",
                                     [layout, image](benchmark::State& state) {
                                         Measure(state,
                                                 [&] { return BurnToIsoFile(layout, image); });
                                         std::filesystem::remove(image);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
