// The application looks up the audio CD in an emulated drive on a scripted CDDB server: the
// disc id it sends is the one an independent reader computes for the same tracks.

#include <gtest/gtest.h>

#include <cstdlib>

#include "App/DriveEnvironment.h"
#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/CDDB/FakeCddbServer.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/Kit/Launching.h"
#include "tests/support/TempDir.h"

namespace {

using platform::kit::UserDefaults;

// Two tracks of 3 and 5 seconds: 225 and 375 frames.
constexpr int kTrackFrames[] = {225, 375};

// Each test gets one drive holding a disc of two generated tones and a server on a free port. The
// members are built before the constructor's body runs, so the server already has its port when
// the body stores it in the user defaults.
class CddbDriveTest : public ::testing::Test {
  protected:
    CddbDriveTest() {
        std::string description = "drive cd-recorder\n";
        for (int i = 0; i < 2; ++i) {
            // The tone has the sample format of an audio CD, 44100 Hz in 16-bit stereo. With 75
            // frames to a second, 225 frames ask sox for 3 seconds and 375 for 5, so both tracks
            // fill whole frames.
            const auto wav = dir.Path() / ("track" + std::to_string(i) + ".wav");
            const auto made = isotest::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                                wav.string(), "synth",
                                                std::to_string(kTrackFrames[i] / 75), "sine",
                                                "440"});
            EXPECT_EQ(made.exitCode, 0) << made.errors;
            description += "audio-track " + wav.string() + "\n";
        }
        const auto path = dir.WriteFile("drives.txt", description);
        ::setenv(platform::emulator::EmulatorRegistry::kEnvironmentVariable, path.c_str(), 1);
        // Made here and not as a plain member, because the environment variable with the path of
        // the drive description has to be set first.
        drives = std::make_unique<app::DriveEnvironment>();
        gui::AppController::initialize();
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setBoolForKey(true, gui::PYQSkipSplashBoolKey);
        defaults.setObjectForKey(QStringLiteral("127.0.0.1"), gui::PYQCDDBServerKey);
        defaults.setIntegerForKey(server.port(), gui::PYQCDDBPortKey);
    }
    // The order matters: termination is requested, the workers are pumped to their end, and then
    // the termination state and device callbacks are reset for the next test. The members, the
    // server among them, are still alive during the wait.
    ~CddbDriveTest() override {
        controller.applicationShouldTerminate();
        EXPECT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
        platform::kit::endTerminationForTesting();
        gui::resetDeviceCallbacksForTesting();
        // The defaults are shared by the whole process, and this server's port means nothing once
        // the server is gone.
        UserDefaults::standard().removeObjectForKey(gui::PYQCDDBServerKey);
        UserDefaults::standard().removeObjectForKey(gui::PYQCDDBPortKey);
    }

    testsupport::TempDir dir;
    testsupport::ScopedTimeScale fast{0.01};
    testsupport::FakeCddbServer server;
    std::unique_ptr<app::DriveEnvironment> drives;
    gui::AppController controller;
};

TEST_F(CddbDriveTest, TheDiscInAnEmulatedDriveIsLookedUp) {
    // The independent reader's id for the same tracks, the first after the 2-second gap.
    const auto expected = isotest::RunTool(
        {"/usr/bin/python3", "-c",
         "import libdiscid; print(libdiscid.put(1, 2, 750, [150, 375]).freedb_id)"});
    ASSERT_EQ(expected.exitCode, 0) << expected.errors;
    // The reader pads its id with zeros, while the query has none. Offsets 150 and 375 start at 2
    // and 5 seconds, digit sum 7; the lead-out at 750 is 10 seconds, 8 after the first track; with
    // 2 tracks that makes 07000802, sent as 7000802.
    const QString id = QString::number(std::stoul(expected.output, nullptr, 16), 16);
    server.Reply("cddb query", {{"200 misc " + id.toLatin1() + " Tone / Tests"}});
    server.Reply("cddb read", {{"210 misc " + id.toLatin1(), "DTITLE=Tone / Tests",
                                "TTITLE0=A", "TTITLE1=B", "."}});

    ASSERT_TRUE(testsupport::launchAndWait(controller));
    ASSERT_NE(gui::cddbCtlr, nullptr);
    const gui::DeviceListManager* list = gui::updatedDeviceList();
    ASSERT_NE(list, nullptr);
    const uint32_t drive = list->getDeviceRefByIndex(0);

    testsupport::NotificationRecorder recorder({gui::PYQ_CDDBInfoRetrievedNotification,
                                                gui::PYQ_CDDBQueryFinishedNotification});
    // Its address is what counts: it identifies the requester, and the notifications carry it as
    // their object.
    int table = 0;
    gui::cddbCtlr->getCDDBInfoView(drive, &table);
    ASSERT_TRUE(testsupport::pumpUntil(
        [&] { return recorder.count(gui::PYQ_CDDBQueryFinishedNotification) == 1; }));
    // Command 0 is the hello, so the query is command 1. The offsets are 150 and 150 + 225 = 375,
    // and the disc ends at 750 / 75 = 10 seconds. If no query came, value() gives an empty string
    // and the check fails without a crash.
    EXPECT_EQ(server.Commands().value(1),
              QStringLiteral("cddb query %1 2 150 375 10").arg(id));
    EXPECT_EQ(recorder.count(gui::PYQ_CDDBInfoRetrievedNotification), 1);
    EXPECT_EQ(gui::cddbCtlr->getCDDBDiscDict().value(gui::CD_TRACK_TITLE_LIST_TAG).toStringList(),
              (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

}  // namespace
