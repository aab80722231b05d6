#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "DeviceLayerFixture.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceQueries.h"

namespace {

using namespace fakes;

class DeviceConcurrencyTest : public DeviceLayerFixture {};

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
        for (int i = 0; i < 2000; ++i) {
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
            free(list);
        }
    });
    while (!started.load())
        std::this_thread::yield();
    source->Unplug("a");  // the events arrive on this thread, as from a hot-unplug
    drive.reset();        // the engine's transport is now the last owner of the fake drive
    burner.join();
    lister.join();
    RunLoop();
    EXPECT_GT(gone.load(), 0);
    EXPECT_EQ(callbacks.ListUpdates(), 1);
}

}  // namespace
