/*
 * Calls the device layer from several threads at once and checks what must hold between them:
 * commands on one drive run one at a time, an unplugged drive outlives the commands still using
 * it, and a stuck mount tool delays only its own drive. The workers know a drive just by its
 * handle, while the test's thread unplugs drives, moves the clock and runs the main loop. What the
 * workers report before they are joined goes through atomics.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "Base/EngineErrors.h"
#include "DeviceLayerFixture.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceQueries.h"
#include "Platform/Drive/ProgramRunner.h"
#include "tests/support/HangingTool.h"
#include "tests/support/TempDir.h"

namespace {

using namespace fakes;

class DeviceConcurrencyTest : public DeviceLayerFixture {};

// The command block and the answer live on the caller's stack, so threads calling this share
// nothing but the drive.
int16_t ReadCapacity(deviceRef ref) {
    uint8_t cdb[12] = {0x25};
    uint8_t answer[8];
    return DC_ExecuteMMCCmd_Sync(ref, cdb, sizeof cdb, answer, sizeof answer, DC_DataFromDrive,
                                 1000, nullptr);
}

TEST_F(DeviceConcurrencyTest, CommandsOnOneDriveNeverOverlap) {
    auto drive = source->Add(Identity("a"));
    StartLayer();
    const deviceRef ref = RefOf("Recorder a");
    // With the drive locked, the commands below need no hold of their own. GetConfiguration is one
    // of the queries still sent while the drive is held, so commands and queries really compete
    // for it.
    ASSERT_EQ(DC_LockDevice(ref, 1), 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([ref] {
            for (int i = 0; i < 200; ++i) {
                EXPECT_EQ(ReadCapacity(ref), 0);
                uint8_t config[8];
                EXPECT_EQ(DC_MacX_GetConfiguration(ref, 0, 0, config, sizeof config, nullptr), 0);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(drive->MaxOverlap(), 1);
}

TEST_F(DeviceConcurrencyTest, UnplugWhileCommandsRunKeepsTheRecordAliveUntilTheyEnd) {
    auto drive = source->Add(Identity("a"));
    source->Add(Identity("b"));
    StartLayer();
    const deviceRef ref = RefOf("Recorder a");
    const deviceRef other = RefOf("Recorder b");
    std::atomic<bool> started{false};
    std::atomic<int> gone{0};
    std::thread burner([&] {
        // Until the unplug has been seen a few times: a fast build may otherwise end first.
        while (gone.load() < 10) {
            // Only two answers are allowed: 0 while the drive is there and kNoSuchDrive once it
            // has gone. The other drive must keep answering throughout.
            const int16_t code = ReadCapacity(ref);
            started.store(true);
            if (code == engine_error::kNoSuchDrive)
                ++gone;
            else
                EXPECT_EQ(code, 0);
            EXPECT_EQ(ReadCapacity(other), 0);
        }
    });
    std::thread lister([&] {
        for (int i = 0; i < 200; ++i) {
            DC_Device* list = nullptr;
            DC_GetConnectedDeviceList(&list);
            // The list belongs to the caller and is released with free.
            free(list);
        }
    });
    // Waits for the first finished command, so that the unplug falls among running ones.
    while (!started.load())
        std::this_thread::yield();
    source->Unplug("a");  // the events arrive on this thread, as from a hot-unplug
    drive.reset();        // the engine's transport is now the last owner of the fake drive
    burner.join();
    lister.join();
    // The list update was posted to the main loop, so it arrives only when this thread runs it.
    RunLoop();
    EXPECT_GT(gone.load(), 0);
    EXPECT_EQ(callbacks.ListUpdates(), 1);
}

TEST_F(DeviceConcurrencyTest, HangingMountToolIsCutOffAndHoldsUpOnlyItsOwnDrive) {
    testsupport::TempDir dir;
    testsupport::WriteHangingTool(dir.Path(), "umount");
    testsupport::ScopedPath path(dir.Path().string());
    testsupport::HeldClock clock;
    engine::ScopedClock useClock(clock);
    // Only drive a has a mount point, so commands on b have nothing to unmount and do not start
    // the hanging tool. The service must be set before StartLayer, which reads it.
    mountTools = std::make_shared<platform::drive::SystemMountService>([](const std::string& node) {
        return node == "/dev/fake-a" ? std::vector<std::string>{"/media/a"}
                                     : std::vector<std::string>{};
    });
    source->Add(Identity("a"));
    source->Add(Identity("b"));
    StartLayer();
    const deviceRef held = RefOf("Recorder a");
    const deviceRef other = RefOf("Recorder b");
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> diagnostics(std::tmpfile(), std::fclose);
    engine::ScopedDiagSink sink(diagnostics.get());

    std::atomic<bool> done{false};
    std::thread waiting([&] {
        // The drive is not locked, so this command first unmounts the disc and gets stuck in the
        // tool.
        ReadCapacity(held);
        done.store(true);
    });
    const pid_t tool = testsupport::AwaitHangingTool(dir.Path(), "umount");
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(ReadCapacity(other), 0);
    EXPECT_FALSE(done.load());  // the clock stands: the tool still runs
    // The clock may move only once the other thread sleeps on it, so that the whole timeout passes
    // within a wait that has begun.
    clock.AwaitSleeper();
    clock.Advance(platform::drive::kProgramTimeoutMs);
    waiting.join();
    EXPECT_FALSE(testsupport::ProcessExists(tool));
    // The sink wrote through this same stream, which must be repositioned before it can be read.
    std::rewind(diagnostics.get());
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof line, diagnostics.get()), nullptr);
    EXPECT_STREQ(line, "device: /dev/fake-a is still mounted\n");
}

}  // namespace
