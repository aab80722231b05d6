/*
 * Drives a data burn from a source folder to a finished disc or image, then checks the result with
 * external command-line tools. A test plugs in recorders if it needs them, launches, opens the
 * window, calls BurnTo and then WaitForResult, which gathers progress samples for ExpectRising.
 * BurnAndReadBack chains these steps for one recorder, exports the written medium and passes the
 * image to ExpectTreeIn. The steps share the window, the source folder and the samples.
 */
#pragma once
// The fixture of the burn-run tests: a data window over a small tree, burnt to the image
// writers or emulated recorders, its sheets and burn log read as a person reads them.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <optional>
#include <vector>

#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/BurningWindows.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace burnrun {

using namespace platform::emulator;
using platform::kit::NotificationCenter;
namespace fs = std::filesystem;

// A tool's standard output; fails the test when it does not end with 0.
inline QString RunTool(const QString& program, const QStringList& arguments) {
    // The checks are EXPECTs, since an ASSERT cannot return from a function with a result. After a
    // timeout or a bad exit code the caller therefore still gets whatever output there was. Each
    // tool has 30 seconds.
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The window stays null until OpenDataWindow runs, and Sheet, Attached, Text, Press and BurnTo
// dereference it unchecked, so that call must come first.
class BurnRunTest : public ProjectWindowFixture {
  protected:
    BurnRunTest() {
        // The folder manager is a global: an existing one is left alone, and only one created here
        // is released in the destructor.
        if (gui::tmpFolderMgr == nullptr) {
            gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
                QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
            ownsTempFolders_ = true;
        }
        source = dir.Path() / "source";
        dir.WriteFile("source/top.txt", "top of the disc\n");
        dir.WriteFile("source/docs/readme.txt", "read me\n");
        // The bytes run 7, 138, 18 and so on, repeating every 251. As 251 does not divide the
        // 2048-byte sector, neighbouring sectors differ, so a swapped or repeated sector shows up
        // in the comparison. The size is no multiple of 2048 either: 488 full sectors leave 576
        // bytes for a partly filled last one.
        std::string block(1'000'000, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131 + 7) % 251);
        dir.WriteFile("source/docs/deep/pattern.bin", block);
        dir.WriteFile("source/Ünïcode name.txt", "names\n");
    }
    ~BurnRunTest() override {
        // A test can end with a burn still running, so the window is destroyed only once it is
        // idle and no worker is alive.
        if (window != nullptr)
            Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
                  "window idle");
        // Reset by hand because members are destroyed after this body, which would leave the
        // window outliving the folder manager released below.
        window.reset();
        if (ownsTempFolders_)
            gui::tmpFolderMgr.reset();
    }

    void OpenDataWindow() {
        window = OpenWindow<BurningDataWindow>();
        window->formatType = 512;  // Joliet
        // The contents of the source folder land at the root of the disc, not under a folder named
        // "source"; ExpectTreeIn relies on this with paths such as /top.txt.
        window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
        auto* verify = window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
        verify->setChecked(false);
    }
    // `count` recorders with blank CD-Rs, the drive list over them and the data window open.
    std::vector<uint32_t> OpenOverBlankCdRs(size_t count) {
        std::vector<uint32_t> recorders;
        for (size_t i = 0; i < count; ++i)
            recorders.push_back(Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR)));
        Launch();
        WaitForDiscs();
        OpenDataWindow();
        return recorders;
    }
    QDialog* Sheet(const char* name) { return window->outlet<QDialog>(QString::fromLatin1(name)); }
    bool Attached(const char* name) { return platform::kit::Sheet::isAttached(Sheet(name)); }
    QString Text(const char* name) {
        return window->outlet<QLabel>(QString::fromLatin1(name))->text();
    }
    void Press(const char* name) {
        window->outlet<QPushButton>(QString::fromLatin1(name))->click();
    }
    // Burn, as a subclass's Burn does once the common checks passed.
    void BurnTo(deviceRef destination) {
        // Returns once the burn has been requested, not when it is done; follow it with
        // WaitForResult. The two image destinations have no disc to query and show no options
        // sheet, so for them the work here ends with the checks.
        window->dstDriveRef = destination;
        if (destination != kIsoWriterDeviceRef && destination != kImageFileDeviceRef)
            window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(destination);
        window->startBurnChecks();
        if (destination == kIsoWriterDeviceRef || destination == kImageFileDeviceRef)
            return;
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        TakeUnderrunProtection(*window);
        // A DVD+RW offers only Burn Session.
        auto* disc = window->outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
        Press(disc->isEnabled() ? "BSburnDiscButton" : "BSburnSessionButton");
    }
    // Waits for the result sheet, sampling the progress ring on the way.
    void WaitForResult() {
        auto* ring = window->outlet<gui::BurnCustomProgress>(QStringLiteral("PSburnProgBar"));
        // Each poll adds a sample, so equal values in a row are normal. Nothing here empties the
        // list: a second burn in the same test would append its low values after the first one's
        // high ones and make ExpectRising fail.
        Until(
            [&] {
                if (Attached("progressSheet"))
                    percentages.push_back(ring->percentage());
                return Attached("alertSheet");
            },
            "result sheet");
    }
    void ExpectTreeIn(const fs::path& image) {
        const QString iso = QString::fromStdString(image.string());
        const QString found = RunTool(
            QStringLiteral("xorriso"),
            {QStringLiteral("-indev"), QStringLiteral("stdio:") + iso, QStringLiteral("-find")});
        for (const char* path : {"/top.txt", "/docs/readme.txt", "/docs/deep/pattern.bin"})
            EXPECT_TRUE(found.contains(QString::fromLatin1(path))) << found.toStdString();
        // The -J switch lists the Joliet names, a separate directory tree from the plain ISO 9660
        // one.
        const QString joliet =
            RunTool(QStringLiteral("isoinfo"),
                    {QStringLiteral("-J"), QStringLiteral("-l"), QStringLiteral("-i"), iso});
        EXPECT_TRUE(joliet.contains(QStringLiteral("pattern.bin"))) << joliet.toStdString();
        // The folder is named after the image, so disc.iso goes to extracted-disc; images compared
        // in one test need different stems.
        const fs::path out = dir.Path() / ("extracted-" + image.stem().string());
        RunTool(QStringLiteral("7z"),
                {QStringLiteral("x"), QStringLiteral("-y"),
                 QStringLiteral("-o") + QString::fromStdString(out.string()), iso});
        // diff exits with 1 on any differing, missing or extra file, which RunTool turns into a
        // test failure.
        RunTool(QStringLiteral("diff"),
                {QStringLiteral("-r"), QString::fromStdString(source.string()),
                 QString::fromStdString(out.string())});
    }
    void ExpectRising() {
        // An empty list counts as sorted, so it is ruled out first. Repeats pass: 0, 40, 40 is
        // fine, 40, 39 is not.
        EXPECT_FALSE(percentages.empty());
        EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
    }
    // Burns to a recorder with `medium` and reads the exported disc back; with `heldAt`, the
    // writer waits in the WRITE of that block for longer than the drive's buffer lasts.
    void BurnAndReadBack(RecorderModel model, std::shared_ptr<Medium> blank,
                         std::optional<uint32_t> heldAt = std::nullopt) {
        const uint32_t recorder = Plug(std::move(model), std::move(blank));
        Launch();
        WaitForDiscs();
        OpenDataWindow();
        std::vector<uint16_t> statuses;
        // Registered after the discs have settled, so that the first status recorded is the start
        // of the burn, as checked below.
        NotificationCenter::defaultCenter().addObserver(
            this, gui::PYQ_DeviceStatusChangedNotification, nullptr,
            [&](const platform::kit::Notification&) {
                statuses.push_back(gui::updatedDeviceList()->statusOfDevice(recorder));
            });
        // Set before the burn starts; otherwise the writer could already be past that block.
        if (heldAt)
            registry->Recorder(IdOf(recorder))->PauseWritesAt(*heldAt);
        BurnTo(recorder);
        if (heldAt)
            HoldTheWriter(*registry->Recorder(IdOf(recorder)));
        WaitForResult();
        EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Complete Time Elapsed: ")));
        EXPECT_EQ(Text("ASErrorTitleField"), QStringLiteral("No Errors"));
        // Taken before OK is pressed, because that opens the tray. The shared pointer keeps the
        // medium alive for the export.
        std::shared_ptr<Medium> written = registry->Recorder(IdOf(recorder))->CurrentMedium();
        ASSERT_NE(written, nullptr);
        Press("ASOkButton");
        NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_TRUE(registry->Recorder(IdOf(recorder))->TrayOpen()) << "OK ejects";
        // Calling front() or back() on an empty vector is undefined, hence the ASSERT.
        ASSERT_FALSE(statuses.empty());
        EXPECT_EQ(statuses.front(), gui::kDriveBurning);
        EXPECT_EQ(statuses.back(), gui::kDriveReady);
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), gui::kDriveBurning), statuses.end());
        ExpectRising();
        std::string error;
        const fs::path exported = dir.Path() / "exported";
        fs::create_directories(exported);
        ASSERT_TRUE(ExportMedium(*written, exported.string(), &error)) << error;
        ExpectTreeIn(exported / "disc.iso");
    }

    // Keeps the writer in its paused WRITE for longer than the drive's buffer lasts at any
    // speed, then lets it go on.
    static void HoldTheWriter(EmulatedRecorder& drive) {
        // The sleep must not begin until the writer is really paused, or the time would pass
        // before the WRITE it is meant to stretch.
        ASSERT_TRUE(drive.WaitUntilPaused(std::chrono::seconds(60)));
        engine::CurrentClock().SleepMs(30'000);  // the drive's time
        drive.ResumeWrites();
    }

    fs::path source;
    std::unique_ptr<BurningDataWindow> window;
    std::vector<int> percentages;

  private:
    bool ownsTempFolders_ = false;
};

}  // namespace burnrun
}  // namespace projectwindowtest
