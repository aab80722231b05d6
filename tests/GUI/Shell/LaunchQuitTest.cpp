/*
 * Takes the application controller through launch and quit over emulated recorders, watching the
 * splash, the chooser, opened documents, leftover temporary files and the release of the drives.
 * The fixture describes its drives in a file, names that file in the environment and only then
 * builds the drive environment; a test sets the splash preference next and launches last. Much of
 * the state is global to the process (device list, erase counter, open documents, defaults), so
 * the fixture's destructor ends the controller and resets what the next test would inherit. The
 * closing case uses no fixture and follows the clock in force instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "App/DriveEnvironment.h"
#include "Base/Clock.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/CDDB/FreeDBWindowController.h"
#include "GUI/Chooser/TTLayoutWinCtlr.h"
#include "GUI/CopyWindow/CDCopyWinCtlr.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Emulator/Observing/EmulatedTime.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Tasks/Task.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Application/Application.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/GUI/Services/RemovalGate.h"
#include "tests/support/Kit/KitTesting.h"
#include "tests/support/Kit/Launching.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace {

using namespace platform::kit;
using gui::AppController;
using gui::TTLayoutWinCtlr;

const QString kTestType = QStringLiteral("Test Project");

// Accepts whatever bytes it is given, so a .qtest file opens whenever it can be read and the tests
// stay about launching.
class TestProject final : public Document {
  public:
    bool readFromData(const QByteArray&, const QString&) override { return true; }
};

// Members are destroyed in reverse order: the controller goes before the drive environment it
// works over, and the folder with the drive description goes last.
class LaunchQuitTest : public ::testing::Test {
  protected:
    LaunchQuitTest() {
        const auto description = dir.WriteFile("drives.txt",
                                               "drive dvd-recorder\nmedium blank dvd+rw\n"
                                               "drive cd-recorder\nmedium blank cd-r\n");
        ::setenv(platform::emulator::EmulatorRegistry::kEnvironmentVariable, description.c_str(),
                 1);
        // Built only after the variable is set, because the environment picks emulated or real
        // drives as it is constructed.
        drives = std::make_unique<app::DriveEnvironment>();
        DocumentController::shared().registerType(kTestType, {QStringLiteral("qtest")},
                                                  [] { return std::make_unique<TestProject>(); });
        AppController::initialize();
        // The probe samples the chooser at the moment the splash appears; a check made after the
        // launch could not tell which of the two came first.
        TTLayoutWinCtlr::setSplashProbe([this] {
            splashSeen = true;
            chooserVisibleDuringSplash = ChooserVisible();
        });
    }
    ~LaunchQuitTest() override {
        // The probe holds a pointer to this fixture, so it is taken out before the fixture is
        // gone.
        TTLayoutWinCtlr::setSplashProbe({});
        // A test that ended the controller itself has set quit, which keeps termination from
        // running a second time.
        if (!quit)
            controller.applicationShouldTerminate();
        DocumentController::shared().closeAllDocuments();
        endTerminationForTesting();
        gui::resetDeviceCallbacksForTesting();
        // A count left above zero would make the next test's quit be refused.
        gui::numberOfDrivesErasing = 0;
    }

    // The preference lives in the shared defaults and outlasts a test, so every test here sets it
    // before launching instead of counting on a start value.
    void SkipSplash(bool skip) {
        UserDefaults::standard().setBoolForKey(skip, gui::PYQSkipSplashBoolKey);
    }
    bool ChooserVisible() const {
        // There is no chooser controller before the chooser is first made, nor after quitting;
        // both count as not visible.
        TTLayoutWinCtlr* chooser = controller.getLayoutCtlr();
        return chooser != nullptr && chooser->window()->isVisible();
    }
    void LaunchWith(const QStringList& paths) {
        ASSERT_TRUE(testsupport::launchAndWait(controller, paths));
    }

    testsupport::TempDir dir;
    testsupport::ScopedTimeScale fast{0.01};
    std::unique_ptr<app::DriveEnvironment> drives;
    AppController controller;
    bool splashSeen = false;
    bool chooserVisibleDuringSplash = false;
    bool quit = false;
};

TEST_F(LaunchQuitTest, TheSplashComesFirstThenTheChooser) {
    SkipSplash(false);
    LaunchWith({});
    EXPECT_TRUE(splashSeen);
    EXPECT_FALSE(chooserVisibleDuringSplash);
    // The splash holds the launch by a timer: the chooser follows once it is over.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ChooserVisible(); }));
    // The drive list holds both recorders and the image entries.
    ASSERT_NE(gui::updatedDeviceList(), nullptr);
    // Two recorders come from the description file, which leaves three for the image entries.
    EXPECT_EQ(gui::updatedDeviceList()->numberOfAllDrives(), 5);
}

TEST_F(LaunchQuitTest, SkippingTheSplashShowsTheChooserAtOnce) {
    SkipSplash(true);
    LaunchWith({});
    EXPECT_FALSE(splashSeen);
    // Checked without pumping events: with no splash to wait for, the chooser must be up by the
    // time the launch returns.
    EXPECT_TRUE(ChooserVisible());
    EXPECT_NE(gui::cddbCtlr, nullptr);
}

// The files a killed run left in its temporary folder, wherever the start set them aside.
int KilledRunFiles(const std::filesystem::path& cache) {
    int count = 0;
    // The search covers the whole tree, so a file still counts after its folder was moved or
    // renamed and drops out only when it is deleted.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache / "quillmar")) {
        if (entry.path().filename().string().starts_with("left"))
            ++count;
    }
    return count;
}

TEST_F(LaunchQuitTest, AStartAfterAKilledRunShowsTheChooserWhileTheRunsFilesGo) {
    const std::filesystem::path cache = qEnvironmentVariable("XDG_CACHE_HOME").toStdString();
    const std::filesystem::path killed = cache / "quillmar" / TempFolderMgr::kApplicationFolderName;
    std::filesystem::create_directories(killed);
    // Each unnamed stream creates an empty file and closes it at once, giving left0 to left2999.
    for (int i = 0; i < 3000; ++i)
        std::ofstream(killed / ("left" + std::to_string(i)));
    // Set up before the launch, so the removal cannot get ahead of the checks that follow.
    testsupport::RemovalGate gate;
    SkipSplash(true);
    LaunchWith({});
    // Shown while the removal is held.
    EXPECT_TRUE(ChooserVisible());
    // All 3000 are still there, so the chooser did not wait for the deletion.
    EXPECT_EQ(KilledRunFiles(cache), 3000);
    gate.Open();
    ASSERT_NE(gui::tmpFolderMgr, nullptr);
    gui::tmpFolderMgr->waitUntilLeftoversRemoved();
    EXPECT_EQ(KilledRunFiles(cache), 0);
    // The removal ran on a thread other than this one, which is the thread that shows the windows.
    EXPECT_NE(gate.Worker(), std::this_thread::get_id());
}

TEST_F(LaunchQuitTest, ADocumentHandedOverShowsNeitherSplashNorChooser) {
    // The splash is left switched on, so its absence below is owed to the document alone.
    SkipSplash(false);
    const auto project = dir.WriteFile("disc.qtest", "project");
    LaunchWith({QString::fromStdString(project.string())});
    EXPECT_FALSE(splashSeen);
    EXPECT_FALSE(ChooserVisible());
    // Asserted, not just expected, because the next line uses the current document without a null
    // check.
    ASSERT_EQ(DocumentController::shared().documents().size(), 1u);
    EXPECT_EQ(DocumentController::shared().currentDocument()->fileType(), kTestType);

    // Closing the last project window brings the chooser back.
    DocumentController::shared().currentDocument()->close();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return ChooserVisible(); }));
}

TEST_F(LaunchQuitTest, ADocumentThatCannotOpenSaysWhyAndLeavesTheChooser) {
    SkipSplash(true);
    AlertResponder alerts;
    // Files are read on a worker: the alert comes once the reading failed.
    controller.applicationOpenFile(QStringLiteral("/nonexistent/disc.qtest"));
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !alerts.shown().empty(); }));
    LaunchWith({QStringLiteral("/nonexistent/other.qtest")});
    // One alert comes from the file opened before the launch and at least one more from the launch
    // with the second missing file.
    EXPECT_GE(alerts.shown().size(), 2u);
    EXPECT_TRUE(ChooserVisible());
}

// A disk image handed over at launch opens before the launch finishes; its check decodes it
// into a temporary folder, which is there already.
TEST_F(LaunchQuitTest, ADiskImageHandedOverAtLaunchIsCheckedAndDecoded) {
    // The image is made by a child process, and ThreadSanitizer's runtime fails its own check
    // after a fork while the drive threads run; the other builds run this case.
    if (testsupport::kThreadSanitizer)
        GTEST_SKIP() << "a fork with threads running";
    SkipSplash(false);
    std::string disk;
    // Makes 64 sectors of 512 bytes, 32768 in all. The values run from 0 to 250 and repeat every
    // 251 bytes, so the pattern does not line up with sectors: byte 36 is 252 % 251 = 1.
    for (int i = 0; i < 64 * 512; ++i)
        disk += static_cast<char>(i * 7 % 251);
    const auto raw = dir.WriteFile("disk.raw", disk);
    const auto image = dir.Path() / "disk.dmg";
    const auto made = Task::run(
        {QStringLiteral("python3"),
         QString::fromStdString((testsupport::SourceDir() / "tests/tools/udif-writer.py").string()),
         QString::fromStdString(raw.string()), QString::fromStdString(image.string()),
         QStringLiteral("--chunks"), QStringLiteral("zlib"), QStringLiteral("--crc32")});
    // Without an image file the steps below would fail for reasons that have nothing to do with
    // the launch.
    ASSERT_EQ(made.exitStatus, 0);
    AlertResponder alerts;
    // The two launch steps are called by hand here, since the file has to arrive between them.
    controller.applicationWillFinishLaunching();
    ASSERT_NE(gui::tmpFolderMgr, nullptr);
    // What the platform does with a file handed over between the two launch steps.
    ASSERT_TRUE(controller.applicationOpenFile(QString::fromStdString(image.string())));
    // Opening goes on after the call returns, so the current document is looked at only once no
    // opening is pending.
    ASSERT_TRUE(testsupport::pumpUntil(
        [] { return !DocumentController::shared().isOpeningDocuments(); }));
    auto* document =
        dynamic_cast<gui::ProjectDocument*>(DocumentController::shared().currentDocument());
    ASSERT_NE(document, nullptr);
    auto* copy = dynamic_cast<gui::CDCopyWinCtlr*>(document->projectWindow());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !copy->diskImageCheckRunning(); }));
    EXPECT_EQ(copy->fileImageType, gui::kSourceCheckedDiskImage);
    EXPECT_EQ(copy->cdImageReaderPath, QString::fromStdString(image.string()));
    // The 32768 bytes of the raw disk make 16 blocks of 2048.
    EXPECT_EQ(copy->dmgTotalBlocks, 16u);
    EXPECT_TRUE(alerts.shown().empty());
    controller.applicationDidFinishLaunching();
    EXPECT_FALSE(splashSeen);
    EXPECT_FALSE(ChooserVisible());
}

TEST_F(LaunchQuitTest, QuitIsRefusedSilentlyWhileAnEraseRuns) {
    SkipSplash(true);
    LaunchWith({});
    AlertResponder alerts;
    // No drive erases here; raising the counter is enough to make the controller refuse to quit.
    gui::numberOfDrivesErasing = 1;
    Application::terminate();
    // The condition never holds, so this pumps events until the time limit and gives a late quit
    // or alert the chance to show itself.
    testsupport::pumpUntil([] { return false; }, 30);
    EXPECT_FALSE(terminationBegan());
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(ChooserVisible());

    gui::numberOfDrivesErasing = 0;
    const uint32_t held = gui::updatedDeviceList()->getDeviceRefByIndex(0);
    ASSERT_EQ(GDT_ReserveDrive(held, true), 0);
    const auto recorder = drives->emulator()->Recorder("emu0");
    // Confirms that the hold reached the emulated drive; otherwise finding it free after the quit
    // would prove nothing.
    ASSERT_TRUE(recorder->HeldExclusively());
    Application::terminate();
    quit = true;
    EXPECT_TRUE(terminationBegan());
    EXPECT_EQ(controller.getLayoutCtlr(), nullptr);
    EXPECT_EQ(gui::updatedDeviceList(), nullptr);
    EXPECT_EQ(gui::cddbCtlr, nullptr);
    // Every hold was given back: another program may take the drive.
    EXPECT_FALSE(recorder->HeldExclusively());
    // A second opening of the drive stands for the other program, and it can take exclusive access
    // only if no hold is left.
    const auto other = drives->emulator()->Open(drives->emulator()->Enumerate().front());
    EXPECT_EQ(other->TakeExclusive(), platform::drive::HoldResult::Taken);
    // The device layer has stopped: a drive plugged now reaches nobody.
    drives->emulator()->Plug(platform::emulator::CdRecorderModel());
    testsupport::pumpUntil([] { return false; }, 30);
    // Starts as null so that freeing it is harmless when the call stores nothing.
    DC_Device* list = nullptr;
    EXPECT_EQ(DC_GetConnectedDeviceList(&list), 0);
    std::free(list);
    EXPECT_EQ(gui::updatedDeviceList(), nullptr);
}

TEST_F(LaunchQuitTest, DiscWorkQueuedBeforeTheLayerStoppedIsDropped) {
    SkipSplash(true);
    LaunchWith({});
    // A worker's disc change reaches the main thread only after termination released the list.
    std::thread worker([] { gui::DC_DiscChangedCBProc(nullptr, 0, 1); });
    // Joined before termination and with no events pumped in between, so the change is already
    // queued when the list is released.
    worker.join();
    EXPECT_EQ(controller.applicationShouldTerminate(), AppDelegate::TerminateReply::Now);
    quit = true;
    // Now the queued work gets its turn; the list must stay null and not be built again.
    testsupport::pumpUntil([] { return false; }, 30);
    EXPECT_EQ(gui::updatedDeviceList(), nullptr);
}

// QM_EMULATED_TIME_SCALE speeds up the time of emulated drives only: real drives keep their
// real time-outs. The clock in force is back once the environment is gone.
TEST(DriveEnvironmentTime, RunsFasterOnlyForEmulatedDrivesAndOnlyWhenAsked) {
    testsupport::TempDir dir;
    const auto description = dir.WriteFile("drives.txt", "drive cd-recorder\n");
    const char* const drivesVariable = platform::emulator::EmulatorRegistry::kEnvironmentVariable;
    const char* const scaleVariable = platform::emulator::kTimeScaleVariable;
    // A null scale leaves the variable unset, and a scale of 0 has to count the same as none.
    const struct {
        const char* name;
        bool emulated;
        const char* scale;
        bool scaled;
    } cases[] = {
        {"emulated, scale 100", true, "100", true},
        {"emulated, no scale", true, nullptr, false},
        {"emulated, scale 0", true, "0", false},
        {"real drives, scale 100", false, "100", false},
    };
    // Clocks are compared by address, so an equal clock that is a different object would not pass
    // as the earlier one.
    engine::Clock* const before = &engine::CurrentClock();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or unset in every round, so no case sees values from the one
        // before.
        if (c.emulated)
            ::setenv(drivesVariable, description.c_str(), 1);
        else
            ::unsetenv(drivesVariable);
        if (c.scale != nullptr)
            ::setenv(scaleVariable, c.scale, 1);
        else
            ::unsetenv(scaleVariable);
        {
            // The inner block ends the environment before the clock is compared with the earlier
            // one.
            const app::DriveEnvironment drives;
            EXPECT_EQ(dynamic_cast<engine::ScaledClock*>(&engine::CurrentClock()) != nullptr,
                      c.scaled);
        }
        EXPECT_EQ(&engine::CurrentClock(), before);
    }
    ::unsetenv(drivesVariable);
    ::unsetenv(scaleVariable);
}

}  // namespace
