// The device layer over emulated recorders, as it runs over real drives.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "DeviceLayerFixture.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceQueries.h"
#include "MediumImages.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::emulator;

class EmulatedDrivesTest : public fakes::DeviceLayerFixture {
  protected:
    void Start() { StartLayer(664.0, registry); }
    RecorderModel Model(const std::string& product, const std::string& interconnect = "ATAPI") {
        RecorderModel model = DvdRecorderModel();
        model.product = product;
        model.interconnect = interconnect;
        return model;
    }
    // A drive present at start-up, with the unit attention of its power-on answered.
    deviceRef StartWithDrive(const std::string& product, const std::string& interconnect,
                             std::string* id) {
        *id = registry->Plug(Model(product, interconnect)).id;
        Start();
        const deviceRef ref = RefOf(product);
        DC_MacX_TestUnitReady(ref, nullptr);
        registry->Recorder(*id)->ClearCommandLog();
        return ref;
    }
    int16_t Run(deviceRef ref, std::vector<uint8_t> cdb, MMC_SenseData* sense = nullptr) {
        cdb.resize(12);
        uint8_t answer[64] = {};
        return DC_ExecuteMMCCmd_Sync(ref, cdb.data(), 12, answer, sizeof answer, DC_DataFromDrive,
                                     0, sense);
    }

    std::shared_ptr<EmulatorRegistry> registry = std::make_shared<EmulatorRegistry>();
};

TEST_F(EmulatedDrivesTest, TwoDrivesPluggedGiveOneListUpdateAndUnplugRetiresTheHandle) {
    Start();
    registry->Plug(Model("FIRST"));
    const std::string second = registry->Plug(Model("SECOND")).id;
    RunLoop();
    EXPECT_EQ(callbacks.ListUpdates(), 1);
    ASSERT_EQ(List().size(), 2u);
    const deviceRef gone = RefOf("SECOND");
    EXPECT_EQ(List()[1].ref, gone);

    bool listedInCallback = true;
    callbacks.OnListUpdate([&] { listedInCallback = RefOf("SECOND") != kNoDeviceRef; });
    registry->Unplug(second);
    RunLoop();
    EXPECT_EQ(callbacks.ListUpdates(), 2);
    EXPECT_FALSE(listedInCallback);
    EXPECT_EQ(DC_MacX_TestUnitReady(gone, nullptr), engine_error::kNoSuchDrive);

    callbacks.OnListUpdate({});
    registry->Plug(Model("THIRD"));
    EXPECT_GT(RefOf("THIRD"), gone);
}

TEST_F(EmulatedDrivesTest, InsertingAMediumGivesOneDiscChangedCall) {
    std::string id;
    const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
    registry->Insert(id, MakeBlankMedium(BlankKind::CdR));
    RunLoop();
    auto changes = callbacks.DiscChanges();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].ref, ref);
    EXPECT_EQ(changes[0].flag, 0);
}

TEST_F(EmulatedDrivesTest, DescriptorCarriesTheDrivesIdentityAndBuffer) {
    RecorderModel model = Model("A PRODUCT NAME THAT IS LONG", "USB2");
    model.vendor = "VENDORNAME";
    model.revision = "1.234";
    model.bufferSizeKB = 4096;
    registry->Plug(model);
    Start();
    auto devices = List();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_STREQ(devices[0].vendor, "VENDORNA");
    EXPECT_STREQ(devices[0].model, "A PRODUCT NAME T");
    EXPECT_STREQ(devices[0].rev, "1.23");
    EXPECT_STREQ(devices[0].interface, "USB2");
    EXPECT_EQ(devices[0].RWCapability, kAuthoringDrive);
    EXPECT_EQ(devices[0].cacheSizeInKB, 4096u);
}

TEST_F(EmulatedDrivesTest, BufferOfADriveWithAFreshlyLoadedDiscIsStillRead) {
    RecorderModel model = Model("LOADED");
    model.bufferSizeKB = 4096;
    const std::string id = registry->Plug(model).id;
    registry->Insert(id, MakeBlankMedium(BlankKind::CdR));  // the load's unit attention waits
    Start();
    auto devices = List();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].cacheSizeInKB, 4096u);
}

TEST_F(EmulatedDrivesTest, ScsiAttachedDriveReceivesShortenedBlocks) {
    std::string id;
    const deviceRef ref = StartWithDrive("SCSI WRITER", "SCSI", &id);
    registry->Insert(id, MakeBlankMedium(BlankKind::CdR));
    DC_MacX_TestUnitReady(ref, nullptr);  // the unit attention of the load
    auto recorder = registry->Recorder(id);
    recorder->ClearCommandLog();
    Run(ref, {0x43, 0x02, 0x00, 0, 0, 0, 0, 0, 64});
    Run(ref, {0x12, 0, 0, 0, 36});
    Run(ref, {0x46, 0, 0, 0, 0, 0, 0, 0, 64});
    auto log = recorder->CommandLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].cdb.size(), 10u);
    EXPECT_EQ(log[1].cdb.size(), 6u);
    EXPECT_EQ(log[2].cdb.size(), 12u);
}

TEST_F(EmulatedDrivesTest, CheckConditionCarriesTheSense) {
    std::string id;
    const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
    MMC_SenseData sense;
    EXPECT_EQ(Run(ref, {0x00}, &sense), engine_error::kCommandFailedWithSense);  // no medium
    EXPECT_EQ(sense, (MMC_SenseData{0x02, 0x3A, 0x01}));
    registry->Recorder(id)->InjectCheckCondition(sense::kInvalidFieldInCdb);
    EXPECT_EQ(DC_MacX_ModeSense10(ref, 0x2A, 0, 0, nullptr, &sense),
              engine_error::kCommandFailedWithSense);
    EXPECT_EQ(sense, (MMC_SenseData{0x05, 0x24, 0x00}));
}

TEST_F(EmulatedDrivesTest, TransportFailureAndTimeoutArePlatformFailures) {
    std::string id;
    const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
    registry->Recorder(id)->InjectTransportFailure();
    EXPECT_EQ(Run(ref, {0x12, 0, 0, 0, 36}), engine_error::kPlatformCommandFailed);
    registry->Recorder(id)->InjectTimeout();
    EXPECT_EQ(Run(ref, {0x12, 0, 0, 0, 36}), engine_error::kPlatformCommandFailed);
    EXPECT_EQ(Run(ref, {0x12, 0, 0, 0, 36}), 0);
}

TEST_F(EmulatedDrivesTest, ExclusiveTakes) {
    std::string id;
    const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
    auto recorder = registry->Recorder(id);
    engine::ManualClock clock;
    engine::ScopedClock useClock(clock);

    recorder->SetHeldByAnotherProgram(true);
    EXPECT_EQ(DC_LockDevice(ref, 1), engine_error::kExclusiveUnavailable);
    EXPECT_EQ(clock.Sleeps(), 0u);                                         // at once
    EXPECT_NE(DC_MacX_TestUnitReady(ref, nullptr), kQuerySendItYourself);  // left unlocked
    recorder->SetHeldByAnotherProgram(false);

    recorder->InjectHoldBusy(UINT32_MAX);
    EXPECT_EQ(DC_LockDevice(ref, 1), engine_error::kExclusiveUnavailable);
    EXPECT_EQ(clock.Sleeps(), 15u);
    EXPECT_EQ(clock.NowMs(), 15'000u);
    recorder->InjectHoldBusy(0);

    EXPECT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_TRUE(recorder->HeldExclusively());
    EXPECT_EQ(DC_LockDevice(ref, 1), 0);
    EXPECT_EQ(DC_MacX_TestUnitReady(ref, nullptr), kQuerySendItYourself);
    EXPECT_EQ(DC_LockDevice(ref, 0), 0);
    EXPECT_FALSE(recorder->HeldExclusively());
}

TEST_F(EmulatedDrivesTest, TrayQueriesMoveTheTray) {
    std::string id;
    const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
    auto recorder = registry->Recorder(id);
    uint8_t state = 9;
    EXPECT_EQ(DC_MacX_GetTrayState(ref, &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(DC_MacX_SetTrayState(ref, 1), 0);
    EXPECT_TRUE(recorder->TrayOpen());
    EXPECT_EQ(DC_MacX_GetTrayState(ref, &state), 0);
    EXPECT_EQ(state, 1);
    EXPECT_EQ(DC_MacX_SetTrayState(ref, 0), 0);
    EXPECT_FALSE(recorder->TrayOpen());
}

class EmulatedMediumLookupTest : public EmulatedDrivesTest {
  protected:
    // Loads `medium` into a started drive and answers the unit attention of the load.
    deviceRef WithMedium(std::shared_ptr<Medium> medium) {
        std::string id;
        const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
        registry->Insert(id, std::move(medium));
        DC_MacX_TestUnitReady(ref, nullptr);
        return ref;
    }
    int16_t Lookup(deviceRef ref) {
        return DC_MacX_GetTOCnBSDPath(ref, &toc, &tocLength, path, sizeof path, false, &dvdBlocks);
    }
    void TearDown() override {
        free(toc);
        EmulatedDrivesTest::TearDown();
    }

    testsupport::TempDir dir;
    uint8_t* toc = nullptr;
    int tocLength = 0;
    char path[32] = {};
    uint32_t dvdBlocks = 0xDEAD;
};

TEST_F(EmulatedMediumLookupTest, PressedDvdReportsItsUdfPartitionEnd) {
    fakes::MakeIsoImage(dir.Path(), true);
    std::string error;
    auto dvd = MakePressedMedium((dir.Path() / "udf.iso").string(), PressedKind::DvdRom, &error);
    ASSERT_NE(dvd, nullptr) << error;
    const deviceRef ref = WithMedium(dvd);
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_STREQ(path, "/dev/sr-emu0");
    EXPECT_EQ(toc, nullptr);
    EXPECT_EQ(dvdBlocks, fakes::UdfinfoPartitionEnd(dir.Path() / "udf.iso"));
}

// Only DVD profiles count their used blocks; the double-density CD ones between them do not.
TEST_F(EmulatedMediumLookupTest, OnlyDvdProfilesReportUsedBlocks) {
    fakes::MakeIsoImage(dir.Path(), true);
    const uint32_t partitionEnd = fakes::UdfinfoPartitionEnd(dir.Path() / "udf.iso");
    struct Case {
        uint16_t profile;
        uint32_t blocks;
    } cases[] = {
        {profile::kDvdRom, partitionEnd},
        {profile::kDvdPlusRDl, partitionEnd},
        {0x20, 0xDEAD},  // DDCD-ROM
        {0x22, 0xDEAD},  // DDCD-RW
    };
    RecorderModel model = Model("WRITER");
    for (const Case& c : cases)
        model.profiles.push_back(c.profile);
    const std::string id = registry->Plug(model).id;
    Start();
    const deviceRef ref = RefOf("WRITER");
    for (const Case& c : cases) {
        std::string error;
        auto disc =
            MakePressedMedium((dir.Path() / "udf.iso").string(), PressedKind::DvdRom, &error);
        ASSERT_NE(disc, nullptr) << error;
        disc->profile = c.profile;
        ASSERT_TRUE(registry->Insert(id, disc));
        DC_MacX_TestUnitReady(ref, nullptr);
        dvdBlocks = 0xDEAD;
        EXPECT_EQ(Lookup(ref), 0) << c.profile;
        EXPECT_EQ(dvdBlocks, c.blocks) << c.profile;
    }
}

TEST_F(EmulatedMediumLookupTest, PressedCdGivesItsFullToc) {
    fakes::MakeIsoImage(dir.Path(), false);
    std::string error;
    auto cd = MakePressedMedium((dir.Path() / "plain.iso").string(), PressedKind::CdRom, &error);
    ASSERT_NE(cd, nullptr) << error;
    const deviceRef ref = WithMedium(cd);
    EXPECT_EQ(Lookup(ref), 0);
    ASSERT_GE(tocLength, 4 + 4 * 11);  // A0, A1, A2 and track 1
    EXPECT_EQ(byteorder::LoadBE16(toc) + 2, tocLength);
    EXPECT_EQ(dvdBlocks, 0xDEADu);
    uint8_t direct[512] = {};
    ASSERT_EQ(DC_MacX_ReadTOC(ref, 1, 2, 0, direct, sizeof direct, nullptr), 0);
    EXPECT_EQ(std::memcmp(toc, direct, tocLength), 0);
}

TEST_F(EmulatedMediumLookupTest, BlankDvdPlusRwUsesNoBlocks) {
    const deviceRef ref = WithMedium(MakeBlankMedium(BlankKind::DvdPlusRw, true));
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_EQ(dvdBlocks, 0u);
}

TEST_F(EmulatedMediumLookupTest, ShortPathBuffersGetNoPath) {
    const deviceRef ref = WithMedium(MakeBlankMedium(BlankKind::CdR));
    EXPECT_EQ(DC_MacX_GetTOCnBSDPath(ref, nullptr, nullptr, path, 11, false, nullptr), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(DC_MacX_GetTOCnBSDPath(ref, nullptr, nullptr, path, 13, false, nullptr), 0);
    EXPECT_STREQ(path, "/dev/sr-emu0");
    EXPECT_EQ(DC_MacX_GetTOCnBSDPath(ref, nullptr, nullptr, path, 12, false, nullptr), 0);
    EXPECT_STREQ(path, "");  // the node and its end need 13 bytes
}

TEST_F(EmulatedMediumLookupTest, HeldDriveIsLeftToItsHolder) {
    const deviceRef ref = WithMedium(MakeBlankMedium(BlankKind::DvdPlusRw, true));
    ASSERT_EQ(DC_LockDevice(ref, 1), 0);
    auto recorder = registry->Recorder("emu0");
    recorder->ClearCommandLog();
    EXPECT_EQ(Lookup(ref), kQuerySendItYourself);
    EXPECT_TRUE(recorder->CommandLog().empty());
    EXPECT_STREQ(path, "");
    EXPECT_EQ(toc, nullptr);
    EXPECT_EQ(dvdBlocks, 0xDEADu);
    ASSERT_EQ(DC_LockDevice(ref, 0), 0);
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_STREQ(path, "/dev/sr-emu0");
}

TEST_F(EmulatedMediumLookupTest, EmptyDriveGivesNothing) {
    std::string id;
    const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
    EXPECT_EQ(Lookup(ref), 0);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(toc, nullptr);
    EXPECT_EQ(dvdBlocks, 0xDEADu);
}

TEST_F(EmulatedDrivesTest, CommandsRaceAnUnplugSafely) {
    std::string id;
    const deviceRef ref = StartWithDrive("WRITER", "ATAPI", &id);
    engine::ManualClock clock;  // a gone drive refuses holds: no real retry waits
    engine::ScopedClock useClock(clock);
    std::atomic<bool> started{false};
    std::thread burner([&] {
        for (int i = 0; i < 500; ++i) {
            const int16_t code = Run(ref, {0x12, 0, 0, 0, 36});
            started.store(true);
            EXPECT_TRUE(code == 0 || code == engine_error::kNoSuchDrive ||
                        code == engine_error::kPlatformCommandFailed ||
                        code == engine_error::kExclusiveUnavailable)
                << code;
        }
    });
    while (!started.load())
        std::this_thread::yield();
    registry->Unplug(id);
    burner.join();
    RunLoop();
    EXPECT_EQ(DC_LockDevice(ref, 1), engine_error::kNoSuchDrive);
}

}  // namespace
