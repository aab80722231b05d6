// The registry as a drive source: plugging, unplugging, media events and ids.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "Base/Clock.h"
#include "EmulatorTestSupport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Emulator/Registry/MediaPolling.h"
#include "tests/support/TempDir.h"

namespace platform::emulator {
namespace {

using drive::DriveEvent;
using drive::DriveEventKind;

class RegistryTest : public ::testing::Test {
  protected:
    RegistryTest() {
        registry.Watch([this](const DriveEvent& e) { events.push_back(e); });
    }
    EmulatorRegistry registry;
    std::vector<DriveEvent> events;
};

TEST_F(RegistryTest, PlugTwoDrivesThenUnplugOne) {
    RecorderModel usb = CdRecorderModel();
    usb.interconnect = "USB2";
    auto first = registry.Plug(DvdRecorderModel());
    auto second = registry.Plug(usb);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, DriveEventKind::Appeared);
    EXPECT_EQ(events[1].drive.id, second.id);
    EXPECT_EQ(second.interconnect, "USB2");
    EXPECT_EQ(second.model, "EMU CD RECORDER");
    EXPECT_NE(first.devicePath, second.devicePath);
    ASSERT_EQ(registry.Enumerate().size(), 2u);

    auto channel = registry.Open(first);
    ASSERT_TRUE(channel);
    EXPECT_TRUE(registry.Unplug(first.id));
    EXPECT_FALSE(registry.Unplug(first.id));
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].kind, DriveEventKind::Disappeared);
    EXPECT_EQ(events[2].drive.id, first.id);
    ASSERT_EQ(registry.Enumerate().size(), 1u);
    EXPECT_EQ(registry.Enumerate()[0].id, second.id);
    EXPECT_FALSE(registry.Open(first));
    // A channel opened before the unplug fails from now on.
    EXPECT_EQ(emulatortest::Send(*channel, {0x00}).result.kind, drive::ResultKind::TransportError);
    // Ids are never given again.
    EXPECT_NE(registry.Plug(DvdRecorderModel()).id, first.id);
}

TEST_F(RegistryTest, InsertEjectAndTrayCommandsRaiseMediumEvents) {
    auto id = registry.Plug(DvdRecorderModel());
    events.clear();
    ASSERT_TRUE(registry.Insert(id.id, MakeBlankMedium(BlankKind::CdR)));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DriveEventKind::MediumChanged);
    EXPECT_EQ(events[0].drive.id, id.id);

    auto channel = registry.Open(id);
    emulatortest::Send(*channel, {0x00});                    // takes the unit attention
    emulatortest::Send(*channel, {0x1B, 0, 0, 0, 0x02, 0});  // eject by command
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, DriveEventKind::MediumChanged);

    ASSERT_TRUE(registry.Eject(id.id));
    EXPECT_FALSE(registry.Recorder(id.id)->CurrentMedium());
    EXPECT_FALSE(registry.Insert("emu99", MakeBlankMedium(BlankKind::CdR)));
}

TEST(RegistryLifetime, ChannelOutlivesTheRegistry) {
    std::unique_ptr<drive::ScsiTransport> channel;
    int events = 0;
    {
        EmulatorRegistry registry;
        registry.Watch([&events](const DriveEvent&) { ++events; });
        auto id = registry.Plug(DvdRecorderModel());
        registry.Insert(id.id, MakeBlankMedium(BlankKind::CdR));
        channel = registry.Open(id);
    }
    events = 0;
    emulatortest::Send(*channel, {0x00});
    EXPECT_TRUE(emulatortest::Send(*channel, {0x1B, 0, 0, 0, 0x02, 0}).Good());
    EXPECT_EQ(events, 0);
}

TEST_F(RegistryTest, EmptyListenerStopsDelivery) {
    registry.Watch({});
    registry.Plug(DvdRecorderModel());
    EXPECT_TRUE(events.empty());
}

TEST(RegistryEnvironment, BuildsTheDrivesTheFileNames) {
    testsupport::TempDir dir;
    const auto iso = dir.WriteFile("disc.iso", std::string(4096, 'x'));
    const auto file = dir.WriteFile("drives.txt",
                                    "# two drives\n"
                                    "drive dvd-recorder\n"
                                    "vendor ACME\n"
                                    "interconnect SCSI\n"
                                    "medium blank dvd+r\n"
                                    "drive cd-recorder\n"
                                    "medium cd-rom " +
                                        iso.string() +
                                        "\n"
                                        "tray open\n");
    ::setenv(EmulatorRegistry::kEnvironmentVariable, file.c_str(), 1);
    std::string error;
    auto registry = EmulatorRegistry::FromEnvironment(&error);
    ::unsetenv(EmulatorRegistry::kEnvironmentVariable);
    ASSERT_TRUE(registry) << error;
    auto drives = registry->Enumerate();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].vendor, "ACME");
    EXPECT_EQ(drives[0].interconnect, "SCSI");
    EXPECT_EQ(registry->Recorder(drives[0].id)->CurrentMedium()->profile, 0x1B);
    EXPECT_TRUE(registry->Recorder(drives[1].id)->TrayOpen());
    EXPECT_FALSE(EmulatorRegistry::FromEnvironment(&error));  // unset: no registry
}

// The registry of a drives file written in a scratch folder.
class RegistryOfAFile : public ::testing::Test {
  protected:
    // Loads the drives file `text`, which must describe `count` drives: their identities.
    std::vector<drive::DriveIdentity> Load(const std::string& text, size_t count) {
        const auto file = dir.WriteFile("drives.txt", text);
        std::string error;
        EXPECT_TRUE(registry.Load(file.string(), &error)) << error;
        auto ids = registry.Enumerate();
        EXPECT_EQ(ids.size(), count);
        return ids;
    }
    testsupport::TempDir dir;
    EmulatorRegistry registry;
};

// Fault lines arm the drive they belong to: BECOMING READY for its seconds, a block that
// cannot be read, a write error that stays at its block.
TEST_F(RegistryOfAFile, DescribedFaultsReachTheDrive) {
    engine::ManualClock clock;
    engine::ScopedClock useClock(clock);
    const auto iso = dir.WriteFile("disc.iso", std::string(8 * 2048, 'x'));
    const auto ids = Load("drive cd-recorder\nmedium cd-rom " + iso.string() +
                              "\nread-error 5\nnot-ready 3\n"
                              "drive cd-recorder\nmedium blank cd-r\n"
                              "write-error 20 3/0C/02\n",
                          2);
    ASSERT_EQ(ids.size(), 2u);
    auto reader = registry.Open(ids[0]);
    EXPECT_EQ(emulatortest::Send(*reader, {0x00, 0, 0, 0, 0, 0}).Sense(),
              emulatortest::SenseOf(6, 0x28, 0));
    EXPECT_EQ(emulatortest::Send(*reader, {0x00, 0, 0, 0, 0, 0}).Sense(),
              emulatortest::SenseOf(2, 0x04, 0x01));
    clock.Advance(2999);
    EXPECT_EQ(emulatortest::Send(*reader, {0x00, 0, 0, 0, 0, 0}).Sense(),
              emulatortest::SenseOf(2, 0x04, 0x01));
    clock.Advance(1);
    EXPECT_TRUE(emulatortest::Send(*reader, {0x00, 0, 0, 0, 0, 0}).Good());
    EXPECT_TRUE(emulatortest::Send(*reader, {0x28, 0, 0, 0, 0, 4, 0, 0, 1, 0}, 2048).Good());
    EXPECT_EQ(emulatortest::Send(*reader, {0x28, 0, 0, 0, 0, 5, 0, 0, 1, 0}, 2048).Sense(),
              emulatortest::SenseOf(3, 0x11, 0));

    auto writer = registry.Open(ids[1]);
    emulatortest::Send(*writer, {0x00, 0, 0, 0, 0, 0});
    ASSERT_TRUE(emulatortest::SelectWritePage(*writer, emulatortest::WritePage{}).Good());
    const std::vector<uint8_t> blocks(16 * 2048, 0);
    EXPECT_TRUE(emulatortest::Write(*writer, 0, blocks).Good());
    // Blocks 16 to 19 are recorded; writing on at 20 fails again: the medium is damaged there.
    for (const uint32_t lba : {16u, 20u})
        EXPECT_EQ(emulatortest::Write(*writer, lba, blocks).Sense(),
                  emulatortest::SenseOf(3, 0x0C, 0x02))
            << lba;
    EXPECT_EQ(registry.Recorder(ids[1].id)->CurrentMedium()->tracks.back().length, 20u);
}

// Next-medium lines change the disc each time the tray opens over one, in their order, each
// shortened by the drive's capacity line; once they run out the tray stays open.
TEST_F(RegistryOfAFile, EachEjectPutsTheNextDescribedDiscIn) {
    const auto ids = Load(
        "drive cd-recorder\nmedium blank cd-r\ncapacity 3000\n"
        "next-medium blank cd-rw\nnext-medium blank cd-r\n",
        1);
    ASSERT_EQ(ids.size(), 1u);
    const auto recorder = registry.Recorder(ids[0].id);
    const auto first = recorder->CurrentMedium();
    auto channel = registry.Open(ids[0]);
    // Past the unit attention of the disc just put in.
    const auto eject = [&] {
        emulatortest::Send(*channel, {0x00, 0, 0, 0, 0, 0});
        return emulatortest::Send(*channel, {0x1B, 0, 0, 0, 0x02, 0});
    };
    std::vector<std::shared_ptr<Medium>> seen;
    for (int change = 0; change < 2; ++change) {
        ASSERT_TRUE(eject().Good());
        EXPECT_FALSE(recorder->TrayOpen()) << change;
        seen.push_back(recorder->CurrentMedium());
        ASSERT_NE(seen.back(), nullptr);
        EXPECT_NE(seen.back(), first);
        EXPECT_EQ(seen.back()->capacity, 3000u);
    }
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0]->description, seen[1]->description);  // a CD-RW, then a CD-R
    ASSERT_TRUE(eject().Good());
    EXPECT_TRUE(recorder->TrayOpen());
    EXPECT_EQ(recorder->CurrentMedium(), seen[1]);
}

// Held next media come late: after the eject the drive stays empty, however often it is
// asked, until the named file exists; the next command then finds the next disc in.
TEST_F(RegistryOfAFile, AHeldNextDiscComesAtTheFirstCommandOnceItsFileExists) {
    const auto trigger = dir.Path() / "insert-now";
    const auto ids = Load(
        "drive cd-recorder\nmedium blank cd-r\nnext-medium blank cd-rw\n"
        "next-medium-held-until " +
            trigger.string() + "\n",
        1);
    ASSERT_EQ(ids.size(), 1u);
    const auto recorder = registry.Recorder(ids[0].id);
    const auto first = recorder->CurrentMedium();
    auto channel = registry.Open(ids[0]);
    const auto testUnitReady = [&] { return emulatortest::Send(*channel, {0x00, 0, 0, 0, 0, 0}); };
    testUnitReady();  // past the unit attention of the disc put in
    ASSERT_TRUE(emulatortest::Send(*channel, {0x1B, 0, 0, 0, 0x02, 0}).Good());
    for (int look = 0; look < 3; ++look) {
        EXPECT_FALSE(testUnitReady().Good()) << look;
        EXPECT_TRUE(recorder->TrayOpen()) << look;
    }
    dir.WriteFile("insert-now", "");
    testUnitReady();
    EXPECT_FALSE(recorder->TrayOpen());
    ASSERT_NE(recorder->CurrentMedium(), nullptr);
    EXPECT_NE(recorder->CurrentMedium(), first);
    // Only one disc was owed: more commands change nothing.
    const auto second = recorder->CurrentMedium();
    testUnitReady();
    EXPECT_EQ(recorder->CurrentMedium(), second);
}

// A drive slow to read its disc: BECOMING READY to every command that reports it, however
// often asked, until the named file exists; then ready for good.
TEST_F(RegistryOfAFile, ADriveHeldNotReadyBecomesReadyOnceItsFileExists) {
    const auto trigger = dir.Path() / "spun-up";
    const auto ids =
        Load("drive cd-recorder\nmedium blank cd-r\nnot-ready-until " + trigger.string() + "\n", 1);
    ASSERT_EQ(ids.size(), 1u);
    auto channel = registry.Open(ids[0]);
    const auto testUnitReady = [&] { return emulatortest::Send(*channel, {0x00, 0, 0, 0, 0, 0}); };
    testUnitReady();  // past the unit attention of the disc put in
    for (int look = 0; look < 3; ++look)
        EXPECT_EQ(testUnitReady().Sense(), emulatortest::SenseOf(2, 0x04, 0x01)) << look;
    dir.WriteFile("spun-up", "");
    EXPECT_TRUE(testUnitReady().Good());
    std::filesystem::remove(trigger);
    EXPECT_TRUE(testUnitReady().Good());
}

}  // namespace
}  // namespace platform::emulator

namespace platform::emulator {
namespace {

// A disc put in later while a whole program runs: the drive starts empty, and the system's
// media-event questions (the program asks nothing) put it in once its file exists and tell
// it as a media change, as a real drive's disc is told.
TEST(MediaPollingTest, ADiscPutInLaterIsToldAtTheNextQuestion) {
    testsupport::TempDir dir;
    engine::ScaledClock clock(100.0);
    engine::ScopedClock useClock(clock);
    const auto trigger = dir.Path() / "put-in";
    const auto file =
        dir.WriteFile("drives.txt", "drive cd-recorder\nmedium blank cd-r\nmedium-held-until " +
                                        trigger.string() + "\n");
    auto registry = std::make_shared<EmulatorRegistry>();
    std::string error;
    ASSERT_TRUE(registry->Load(file.string(), &error)) << error;
    const auto ids = registry->Enumerate();
    ASSERT_EQ(ids.size(), 1u);
    const auto recorder = registry->Recorder(ids[0].id);
    std::atomic<int> changes{0};
    registry->Watch([&](const drive::DriveEvent& event) {
        changes += event.kind == drive::DriveEventKind::MediumChanged ? 1 : 0;
    });
    auto channel = registry->Open(ids[0]);
    EXPECT_EQ(emulatortest::Send(*channel, {0x00, 0, 0, 0, 0, 0}).Sense(),
              emulatortest::SenseOf(2, 0x3A, 1));
    EXPECT_FALSE(recorder->TrayOpen());

    MediaPolling polling(registry, 2000);
    MediaPolling::AskOnce(*registry);
    EXPECT_EQ(recorder->CurrentMedium(), nullptr);
    EXPECT_EQ(changes.load(), 0);
    dir.WriteFile("put-in", "");
    for (int i = 0; i < 60000 && changes.load() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(changes.load(), 1);
    EXPECT_NE(recorder->CurrentMedium(), nullptr);
    registry->Watch({});
}

}  // namespace
}  // namespace platform::emulator
