/*
 * Erases the medium of an emulated drive and keeps the outcome in its state file. The target
 * argument becomes a described drive, which is plugged into EmulatedDevices and started; Erase
 * then reads the disc information and chooses between the engine's overwriting job and a BLANK
 * command. The medium is saved after a failed erase too, and the exit code is 0 only when neither
 * the erase nor the saving failed.
 */
#include "tests/tools/imagetool/EraseCommand.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Burn/ThreadCreation.h"
#include "Engine/BurnThreads/BurnStart.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "Platform/Emulator/State/MediumState.h"
#include "tests/tools/imagetool/DescribedDrives.h"
#include "tests/tools/imagetool/EmulatedDevices.h"
#include "tests/tools/imagetool/ImageCommand.h"

namespace {

namespace emu = platform::emulator;

constexpr uint8_t kDvdPlusRwSpec = 5;
constexpr uint8_t kDvdRamSpec = 7;
constexpr uint32_t kQuickEraseBlocks = 10000;
constexpr uint8_t kBlankWhole = 0x10;
constexpr uint8_t kBlankMinimal = 0x11;
constexpr uint32_t kBlankPollsAtMost = 3600;  // one a second

int EraseUsage() {
    std::fprintf(stderr,
                 "usage: imagetool erase [--fast] state:FILE | FILE | emulated:N\n"
                 "  a DVD+RW or DVD-RAM is overwritten with zeros by the engine (10000 blocks\n"
                 "  with --fast), a CD-RW or DVD-RW blanked (minimally with --fast)\n");
    return 2;
}

// DVD+RW and DVD-RAM: the engine's erase job writes zeros from block 0.
int16_t EngineErase(deviceRef ref, const GDT_DiscInfo& info, bool fast) {
    BP_RuntimeSharedData* shared = nullptr;
    const BPRef burn = BP_Create(kRouteNone << 8 | kLayoutQuickErase, &shared, 1);
    if (burn == 0)
        return engine_error::kBadArgument;
    // A full erase covers the whole disc: 2000000 free and 295104 used blocks make 2295104, while
    // --fast stops at 10000.
    const uint32_t blocks = fast ? kQuickEraseBlocks : info.freeBlocks + info.usedBlocks;
    BP_SetDstDevice(burn, ref);
    BP_SetDVDPlusRWEraseType(burn, fast ? 1 : 0, blocks);
    BP_SetThreadCreatorCallback(burn, TC_ThreadCreateCB);
    int16_t rc = BP_Burn(burn);
    // The test of rc keeps a burn that failed to start from being waited for. The job runs on
    // threads of its own, so its real result is in errorCode and not in what BP_Burn returned.
    while (rc == 0 && !shared->writers[0].bWriteThreadDone.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (rc == 0)
        rc = shared->writers[0].errorCode.load();
    BP_Delete(burn);
    // The done flag is set by a thread that may still be running, so the function returns only
    // when the thread count has dropped to zero.
    while (TC_RunningThreadCount() != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return rc;
}

// CD-RW and DVD-RW: BLANK with the immediate bit, then the disc information polled until the
// drive answers it again.
int16_t BlankErase(deviceRef ref, bool fast) {
    MMC_SenseData sense;
    if (int16_t rc = GDT_Erase(ref, fast ? kBlankMinimal : kBlankWhole, 0, &sense)) {
        std::fprintf(stderr, "imagetool erase: BLANK failed, sense %02X/%02X/%02X\n", sense.key,
                     sense.code, sense.qualifier);
        return rc;
    }
    for (uint32_t poll = 0; poll < kBlankPollsAtMost; ++poll) {
        uint8_t disc[64];
        // Filled with ones so that bytes the drive leaves unwritten cannot pass the test below: 1
        // is not 0 in bytes 9 to 11, and 1 & 0x10 is 0 in byte 2.
        std::fill(std::begin(disc), std::end(disc), uint8_t{1});
        if (GDT_GetMMCDiscInfo(ref, disc, sizeof disc, nullptr) == 0 && disc[9] == 0 &&
            disc[10] == 0 && disc[11] == 0 && (disc[2] & 0x10))
            return engine_error::kNone;
        // With 3600 polls of 1000 ms the wait ends after about an hour of the engine's clock.
        engine::CurrentClock().SleepMs(1000);
    }
    return engine_error::kPlatformCommandFailed;  // the drive never came back
}

int16_t Erase(deviceRef ref, bool fast) {
    GDT_DiscInfo* raw = nullptr;
    // A success without any information is turned into an error, since returning its 0 would read
    // as a finished erase.
    if (int16_t rc = GDT_GetDiscInfo(ref, &raw, nullptr); rc != 0 || !raw)
        return rc != 0 ? rc : engine_error::kBadArgument;
    const std::unique_ptr<GDT_DiscInfo, void (*)(void*)> info(raw, &std::free);
    if (!info->bRewritable) {
        std::fprintf(stderr, "imagetool erase: the disc is not rewritable\n");
        return engine_error::kBadArgument;
    }
    // dvdSpec is looked at only for DVD media. A DVD-RW matches neither number and goes to BLANK
    // like a CD-RW.
    const bool engineErase = info->mediaType == kGdtMediaDvd &&
                             (info->dvdSpec == kDvdPlusRwSpec || info->dvdSpec == kDvdRamSpec);
    // Nothing returns between the two calls, so the reservation is given back after a failed erase
    // as well.
    GDT_ReserveDrive(ref, true);
    const int16_t rc = engineErase ? EngineErase(ref, *info, fast) : BlankErase(ref, fast);
    GDT_ReserveDrive(ref, false);
    return rc;
}

}  // namespace

int RunEraseCommand(std::span<char*> args) {
    bool fast = false;
    std::string target;
    for (const char* arg : args) {
        const std::string a = arg;
        // A repeated --fast or a second target matches neither of the first two branches and ends
        // in the usage text.
        if (a == "--fast" && !fast)
            fast = true;
        else if (!a.starts_with("--") && target.empty())
            target = a;
        else
            return EraseUsage();
    }
    if (target.empty())
        return EraseUsage();
    emu::DescribedDrive d;
    const bool found =
        target.starts_with("emulated:")
            ? DescribedDriveFromEnvironment(target.substr(9), &d)
            : DriveForStateFile(target.starts_with("state:") ? target.substr(6) : target, &d);
    if (!found)
        return 1;
    EmulatedDevices devices;
    const std::string id = devices.Plug(d.model, d.medium);
    // The recorder exists only once it is plugged, and the faults have to be in place before Start
    // sends the drive its first commands.
    emu::ApplyDescribedFaults(*devices.Registry().Recorder(id), d.faults);
    const auto refs = devices.Start();
    if (refs.empty())
        return Fail(engine_error::kBadArgument, "the drive did not appear");
    const int16_t rc = Erase(refs[0], fast);
    std::string error;
    const auto medium = devices.Registry().Recorder(id)->CurrentMedium();
    const bool saved =
        d.statePath.empty() || !medium || emu::SaveMediumState(*medium, d.statePath, &error);
    if (!saved)
        std::fprintf(stderr, "imagetool erase: %s\n", error.c_str());
    std::printf("result %s\n", rc == 0 ? "completed" : "failed");
    if (rc != 0)
        return Fail(rc, "the erase failed");
    return saved ? 0 : 1;
}
