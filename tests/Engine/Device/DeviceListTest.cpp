/*
 * Checks the list of drives as a program sees it: the handles, each drive's place and abilities,
 * and the callbacks on changes. A plug or unplug alters the table at once, but the list callback
 * waits for the main loop, so tests run the loop before they count updates. A handle is not given
 * out again after its drive has left, and an old one answers kNoSuchDrive. The sequence that deals
 * out handles is also tested by itself.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "Base/EngineErrors.h"
#include "DeviceLayerFixture.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/DriveTable.h"
#include "Platform/Drive/DriveDiscovery.h"

namespace {

using namespace fakes;
using engine::device::DeviceRefSequence;

class DeviceListTest : public DeviceLayerFixture {};

TEST_F(DeviceListTest, NoDriveGivesEmptyList) {
    StartLayer();
    // Any pointer that is not null will do: it is not followed, and finding nullptr afterwards
    // proves that the call wrote it.
    DC_Device* list = reinterpret_cast<DC_Device*>(this);
    EXPECT_EQ(DC_GetConnectedDeviceList(&list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(DC_GetConnectedDeviceList(nullptr), 0);
}

TEST_F(DeviceListTest, SystemDiscoveryStartsEvenWithoutUdev) {
    // Builds the environment by hand, since this test wants the real discovery, made on the loop
    // that the layer passes in. TearDown still ends the layer as usual.
    engine::device::DeviceEnvironment env;
    env.loop = &loop;
    env.makeSource = [](platform::mainloop::MainLoop& on) {
        return std::make_shared<platform::drive::DriveDiscovery>(on, nullptr);
    };
    env.mounts = mounts;
    engine::device::InstallDeviceEnvironment(std::move(env));
    EXPECT_EQ(DC_Init(664.0), 0);
    DC_Device* list = reinterpret_cast<DC_Device*>(this);
    EXPECT_EQ(DC_GetConnectedDeviceList(&list), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_TRUE(DC_MacX_IsPureReader(1));
    EXPECT_EQ(loop.RunOnce(0), 0);  // nothing watched, nothing posted
}

TEST_F(DeviceListTest, DrivesPresentAtInitAreListedInAscendingOrder) {
    source->Add(Identity("a"));
    source->Add(Identity("b"));
    StartLayer();
    auto devices = List();
    ASSERT_EQ(devices.size(), 2u);
    // Strictly less, so the handles also differ, and with the first one not zero neither is the
    // second.
    EXPECT_LT(devices[0].ref, devices[1].ref);
    EXPECT_NE(devices[0].ref, kNoDeviceRef);
}

// Where each drive sits, as its discovery names it: what tells two of one model apart.
TEST_F(DeviceListTest, EachDriveTellsItsPlace) {
    source->Add(Identity("/sys/devices/pci0000:00/ata1/host0/block/sr0"));
    source->Add(Identity("emu1"));
    StartLayer();
    const auto devices = List();
    ASSERT_EQ(devices.size(), 2u);
    char place[64];
    EXPECT_EQ(DC_GetDrivePlace(devices[0].ref, place, sizeof place), 0);
    EXPECT_STREQ(place, "/sys/devices/pci0000:00/ata1/host0/block/sr0");
    EXPECT_EQ(DC_GetDrivePlace(devices[1].ref, place, sizeof place), 0);
    EXPECT_STREQ(place, "emu1");
    // The path has 44 characters, so 8 bytes cannot hold it. The call fails and leaves an empty
    // string, not a path cut short that might be taken for another place.
    EXPECT_EQ(DC_GetDrivePlace(devices[0].ref, place, 8), engine_error::kBadArgument);
    EXPECT_STREQ(place, "");
    // One past the highest handle in the list belongs to no drive.
    EXPECT_EQ(DC_GetDrivePlace(devices[1].ref + 1, place, sizeof place),
              engine_error::kNoSuchDrive);
    EXPECT_EQ(DC_GetDrivePlace(devices[1].ref, nullptr, 8), engine_error::kBadArgument);
}

// Both plugs come before the loop runs, so their updates merge into one callback, and a client
// must read the whole list again instead of expecting one call per drive.
TEST_F(DeviceListTest, TwoDrivesPluggedGiveOneListUpdate) {
    StartLayer();
    source->Plug(Identity("a"));
    source->Plug(Identity("b"));
    EXPECT_EQ(List().size(), 2u);           // in the table at once
    EXPECT_EQ(callbacks.ListUpdates(), 0);  // the callback waits for the main loop
    RunLoop();
    EXPECT_EQ(callbacks.ListUpdates(), 1);
}

TEST_F(DeviceListTest, UnpluggedDriveIsGoneBeforeTheCallbackAndItsRefNeverReturns) {
    source->Add(Identity("a"));
    StartLayer();
    const deviceRef old = RefOf("Recorder a");
    ASSERT_NE(old, kNoDeviceRef);
    // Starts as true, so the test also fails if the callback does not run. The callback reads the
    // list itself, which must therefore work from inside it.
    bool listedDuringCallback = true;
    callbacks.OnListUpdate([&] { listedDuringCallback = RefOf("Recorder a") != kNoDeviceRef; });
    source->Unplug("a");
    RunLoop();
    EXPECT_EQ(callbacks.ListUpdates(), 1);
    EXPECT_FALSE(listedDuringCallback);
    EXPECT_EQ(DC_LockDevice(old, 1), engine_error::kNoSuchDrive);
    EXPECT_TRUE(DC_MacX_IsPureReader(old));

    // The hook refers to a local variable, so it is dropped before the next plug posts an update
    // that could run it after the test has ended.
    callbacks.OnListUpdate({});
    source->Plug(Identity("a"));  // the same drive again gets a new handle
    const deviceRef again = RefOf("Recorder a");
    EXPECT_NE(again, kNoDeviceRef);
    EXPECT_NE(again, old);
}

// A medium change at a place that matches no listed drive is still reported, with a handle of 0,
// and not swallowed.
TEST_F(DeviceListTest, MediumOfNoKnownDriveReportsRefZero) {
    StartLayer();
    source->ChangeMedium("elsewhere");
    RunLoop();
    auto changes = callbacks.DiscChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].ref, kNoDeviceRef);
}

// Unlike changes that come from the drive source, this one does not pass through the main loop,
// which is not run here. Handle 7 belongs to no drive and is handed on as it is.
TEST_F(DeviceListTest, NotifyDiscChangedFromAnotherThreadRunsThereBeforeReturning) {
    StartLayer();
    std::thread::id caller;
    std::thread worker([&] {
        caller = std::this_thread::get_id();
        EXPECT_EQ(DC_NotifyDiscChanged(7, 1), 0);
    });
    worker.join();
    auto changes = callbacks.DiscChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].ref, 7u);
    EXPECT_EQ(changes[0].flag, 1);
    EXPECT_EQ(changes[0].thread, caller);
}

// The callback is a plain function and can capture nothing, so it leaves the refcon in a global.
int g_seenRefcon = 0;
void RememberRefcon(void* refcon) {
    g_seenRefcon = static_cast<int>(reinterpret_cast<intptr_t>(refcon));
}

// Had the second install replaced the first, the callback would see 2. The fixture's own callback,
// installed beside it, still gets its one update.
TEST_F(DeviceListTest, InstallingACallbackTwiceKeepsOneEntryWithTheFirstRefcon) {
    StartLayer();
    EXPECT_EQ(DC_InstallListUpdateCallback(RememberRefcon, reinterpret_cast<void*>(1)), 0);
    EXPECT_EQ(DC_InstallListUpdateCallback(RememberRefcon, reinterpret_cast<void*>(2)), 0);
    source->Plug(Identity("a"));
    RunLoop();
    EXPECT_EQ(g_seenRefcon, 1);
    EXPECT_EQ(callbacks.ListUpdates(), 1);
}

// Whatever has no usable drive behind it counts as a pure reader, be it a pseudo device, an
// unknown handle or a drive that could not be opened. The image file is the exception.
TEST_F(DeviceListTest, PureReaderRules) {
    source->Add(Identity("writer"));
    source->Add(Identity("reader"), /*opens=*/false);
    StartLayer();
    const deviceRef writer = RefOf("Recorder writer");
    const deviceRef reader = RefOf("Recorder reader");
    struct Case {
        deviceRef ref;
        bool pure;
    } cases[] = {{kImageFileDeviceRef, false},
                 {kNoDeviceRef, true},
                 {kIsoWriterDeviceRef, true},
                 {12345, true},
                 {reader, true},
                 {writer, false}};
    for (const Case& c : cases)
        EXPECT_EQ(DC_MacX_IsPureReader(c.ref), c.pure) << c.ref;

    for (const DC_Device& d : List()) {
        if (d.ref != reader)
            continue;
        EXPECT_EQ(d.RWCapability, kReadOnlyDrive);
        EXPECT_EQ(d.cacheSizeInKB, 0u);
        const DC_DeviceCap zero{};
        // Compares the raw bytes, padding included, so the whole record has to be zeroed and not
        // just its fields.
        EXPECT_EQ(std::memcmp(&d.deviceCap, &zero, sizeof zero), 0);
    }
    // A drive that did not open is listed, but commands treat it as absent.
    EXPECT_EQ(DC_LockDevice(reader, 1), engine_error::kNoSuchDrive);
}

// Starting at 0 gives 1, because 0 means no device. The last handle given is 0xFFFFFFFD; after it
// the sequence stays at kNoDeviceRef, since starting over could hand an old handle to a new drive.
TEST(DeviceRefSequenceTest, SkipsZeroAndThePseudoDevicesAndNeverWraps) {
    DeviceRefSequence from0(0);
    EXPECT_EQ(from0.Next(), 1u);
    DeviceRefSequence nearEnd(0xFFFFFFFD);
    EXPECT_EQ(nearEnd.Next(), 0xFFFFFFFDu);
    EXPECT_EQ(nearEnd.Next(), kNoDeviceRef);
    EXPECT_EQ(nearEnd.Next(), kNoDeviceRef);
}

}  // namespace
