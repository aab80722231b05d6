// A data disc burnt from a project window: to the ISO image writer and to emulated recorders,
// read back by independent tools; a write error, a cancel, and the progress poll's figures.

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

#include "Base/Clock.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/RuntimeSharedData.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/EngineStart.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/BurningWindows.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"

namespace projectwindowtest {
namespace burnrun {

using namespace platform::emulator;
using platform::kit::NotificationCenter;
namespace fs = std::filesystem;

// A tool's standard output; fails the test when it does not end with 0.
QString RunTool(const QString& program, const QStringList& arguments) {
    // A tool that cannot be started or runs past 30 seconds fails the first check. The checks do
    // not stop the function, so the caller still gets whatever was printed, and a process still
    // running is killed when the object goes.
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Holds one source tree, one window and the progress samples for a burn. A test launches the
// application, opens the data window over the tree, calls BurnTo and then WaitForResult, and
// presses OK itself, since some checks have to come before the result sheet goes and others after
// it.
class BurnRunTest : public ProjectWindowFixture {
  protected:
    BurnRunTest() {
        // The manager is a global. It is made here only when there is none, and the flag makes the
        // destructor drop only what this fixture made.
        if (gui::tmpFolderMgr == nullptr) {
            gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
                QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
            ownsTempFolders_ = true;
        }
        source = dir.Path() / "source";
        dir.WriteFile("source/top.txt", "top of the disc\n");
        dir.WriteFile("source/docs/readme.txt", "read me\n");
        // The bytes run 7, 138, 18 and so on, repeating every 251. As 2048 is not a multiple of
        // 251, neighbouring sectors differ, so a lost or swapped block shows up in the comparison.
        // The length is no multiple of 2048 either, which leaves a partly filled last sector.
        std::string block(1'000'000, '\0');
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131 + 7) % 251);
        dir.WriteFile("source/docs/deep/pattern.bin", block);
        dir.WriteFile("source/Ünïcode name.txt", "names\n");
    }
    ~BurnRunTest() override {
        // A test that stopped early may leave a burn going. Its workers and timers use the window,
        // so both have to be finished before the window is destroyed.
        if (window != nullptr)
            Until([&] { return !window->isBusy() && platform::kit::liveWorkers() == 0; },
                  "window idle");
        // The window goes first, so it does not outlive a temp folder manager made by this
        // fixture.
        window.reset();
        if (ownsTempFolders_)
            gui::tmpFolderMgr.reset();
    }

    void OpenDataWindow() {
        window = OpenWindow<BurningDataWindow>();
        window->formatType = 512;  // Joliet
        // The tree goes in without a parent node, and its contents land at the disc's root: the
        // checks look for /top.txt, not /source/top.txt.
        window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
        auto* verify = window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"));
        // With verifying off, the burn is over when the writing is, and the result sheet follows
        // without another pass over the disc.
        verify->setChecked(false);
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
        // The destination and the disc's details are set before the checks start, as those work
        // from the window's own fields. The two file destinations have no drive to ask for disc
        // details.
        window->dstDriveRef = destination;
        if (destination != kIsoWriterDeviceRef && destination != kImageFileDeviceRef)
            window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(destination);
        window->startBurnChecks();
        // A burn to a file goes on from the checks by itself; waiting for an options sheet here
        // would time out.
        if (destination == kIsoWriterDeviceRef || destination == kImageFileDeviceRef)
            return;
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        // Has to come before the button that starts the burn. The test with the stalled host
        // depends on it.
        TakeUnderrunProtection(*window);
        // A DVD+RW offers only Burn Session.
        auto* disc = window->outlet<QPushButton>(QStringLiteral("BSburnDiscButton"));
        Press(disc->isEnabled() ? "BSburnDiscButton" : "BSburnSessionButton");
    }
    // Waits for the result sheet, sampling the progress ring on the way.
    void WaitForResult() {
        auto* ring = window->outlet<gui::BurnCustomProgress>(QStringLiteral("PSburnProgBar"));
        Until(
            [&] {
                // The ring is read only while the progress sheet is up, so a value from before the
                // burn does not get into the samples that ExpectRising checks.
                if (Attached("progressSheet"))
                    percentages.push_back(ring->percentage());
                return Attached("alertSheet");
            },
            "result sheet");
    }
    // Reads the image with tools that share no code with the burner: xorriso lists the tree,
    // isoinfo the Joliet names, and 7z unpacks everything for a comparison with the source.
    void ExpectTreeIn(const fs::path& image) {
        const QString iso = QString::fromStdString(image.string());
        const QString found = RunTool(
            QStringLiteral("xorriso"),
            {QStringLiteral("-indev"), QStringLiteral("stdio:") + iso, QStringLiteral("-find")});
        for (const char* path : {"/top.txt", "/docs/readme.txt", "/docs/deep/pattern.bin"})
            EXPECT_TRUE(found.contains(QString::fromLatin1(path))) << found.toStdString();
        const QString joliet =
            RunTool(QStringLiteral("isoinfo"),
                    {QStringLiteral("-J"), QStringLiteral("-l"), QStringLiteral("-i"), iso});
        EXPECT_TRUE(joliet.contains(QStringLiteral("pattern.bin"))) << joliet.toStdString();
        // Named after the image, so x.iso unpacks into extracted-x and disc.iso into
        // extracted-disc.
        const fs::path out = dir.Path() / ("extracted-" + image.stem().string());
        RunTool(QStringLiteral("7z"),
                {QStringLiteral("x"), QStringLiteral("-y"),
                 QStringLiteral("-o") + QString::fromStdString(out.string()), iso});
        // diff ends with 1 when a file differs or exists on one side only, so RunTool's check of
        // the exit code is the assertion here. It covers contents and names, the non-ASCII one
        // included.
        RunTool(QStringLiteral("diff"),
                {QStringLiteral("-r"), QString::fromStdString(source.string()),
                 QString::fromStdString(out.string())});
    }
    // An empty list counts as sorted, hence the first check. Equal neighbours are allowed: 0, 0,
    // 12, 12, 40 passes, while 12, 0 does not.
    void ExpectRising() {
        EXPECT_FALSE(percentages.empty());
        EXPECT_TRUE(std::is_sorted(percentages.begin(), percentages.end()));
    }
    // A log that cannot be opened gives an empty string, which then fails the caller's search for
    // a text.
    QString BurnLog() {
        QFile log(gui::burnLogPath());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // Burns to a recorder with `medium` and reads the exported disc back; with `heldAt`, the
    // writer waits in the WRITE of that block for longer than the drive's buffer lasts.
    void BurnAndReadBack(RecorderModel model, std::shared_ptr<Medium> blank,
                         std::optional<uint32_t> heldAt = std::nullopt) {
        // The recorder is plugged in before the launch, and WaitForDiscs then gives the
        // application time to find its disc before a window asks for the details.
        const uint32_t recorder = Plug(std::move(model), std::move(blank));
        Launch();
        WaitForDiscs();
        OpenDataWindow();
        std::vector<uint16_t> statuses;
        // Registered before the burn so that the first change of status is caught. The callback
        // writes to a local list, which is why the observer is taken away again below.
        NotificationCenter::defaultCenter().addObserver(
            this, gui::PYQ_DeviceStatusChangedNotification, nullptr,
            [&](const platform::kit::Notification&) {
                statuses.push_back(gui::updatedDeviceList()->statusOfDevice(recorder));
            });
        // Set before the burn starts, or the writer could be past that block already.
        if (heldAt)
            registry->Recorder(IdOf(recorder))->PauseWritesAt(*heldAt);
        BurnTo(recorder);
        if (heldAt)
            HoldTheWriter(*registry->Recorder(IdOf(recorder)));
        WaitForResult();
        EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Complete Time Elapsed: ")));
        EXPECT_EQ(Text("ASErrorTitleField"), QStringLiteral("No Errors"));
        // Fetched before OK is pressed, as OK opens the tray. The shared pointer keeps the disc
        // for the export afterwards.
        std::shared_ptr<Medium> written = registry->Recorder(IdOf(recorder))->CurrentMedium();
        ASSERT_NE(written, nullptr);
        Press("ASOkButton");
        NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_TRUE(registry->Recorder(IdOf(recorder))->TrayOpen()) << "OK ejects";
        // Stops the test here, since front and back on an empty list are undefined.
        ASSERT_FALSE(statuses.empty());
        // The drive has to be marked as burning first and end up ready; what comes between is left
        // open.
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
        // The sleep counts only once the writer is inside the WRITE; begun earlier, part of it
        // would pass while data was still flowing.
        ASSERT_TRUE(drive.WaitUntilPaused(std::chrono::seconds(60)));
        // Sleeps on the engine's clock, not the system's, so that the drive sees the 30 seconds go
        // by.
        engine::CurrentClock().SleepMs(30'000);  // the drive's time
        drive.ResumeWrites();
    }

    fs::path source;
    std::unique_ptr<BurningDataWindow> window;
    // Ring values in the order they were sampled, filled by WaitForResult and read by
    // ExpectRising.
    std::vector<int> percentages;

  private:
    bool ownsTempFolders_ = false;
};

TEST_F(BurnRunTest, ADataDiscBurnsToTheIsoImageWriterAndReadsBack) {
    Launch();
    OpenDataWindow();
    const fs::path iso = dir.Path() / "x.iso";
    window->ISOImageWriterPath = QString::fromStdString(iso.string());
    BurnTo(kIsoWriterDeviceRef);
    // BurnTo has returned, yet the window is still waiting for the checks on their thread. The
    // timer is gone once the progress sheet is up.
    EXPECT_NE(window->waitForThreadTimer, nullptr);
    Until([&] { return Attached("progressSheet"); }, "progress sheet");
    EXPECT_EQ(window->waitForThreadTimer, nullptr);
    EXPECT_TRUE(window->windowIsSmall);
    EXPECT_EQ(Text("PSburnSpeedField"), QStringLiteral("Max Speed"));
    EXPECT_EQ(Text("PSburnDstDriveField"), QStringLiteral("ISO Image Writer"));
    // close returns false when the window turns the request down.
    EXPECT_FALSE(window->window()->close()) << "a burning window refuses to close";
    // Kept now, because the file is expected to be gone by the end and its path is needed to check
    // that.
    const QString perBurnLog = window->tempLogFile;
    EXPECT_FALSE(perBurnLog.isEmpty());
    WaitForResult();
    EXPECT_EQ(Text("PSburnSpeedField"), QStringLiteral("Max Speed"));
    EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Complete Time Elapsed: ")));
    EXPECT_TRUE(window->window()->isVisible()) << "the shrunk window stays behind its sheet";
    // The size worked out for the image has to match the file to the byte.
    EXPECT_EQ(window->sizedImageBytes, fs::file_size(iso));
    // The small window cannot be maximised while the result is showing; OK brings back both its
    // size and the button.
    EXPECT_FALSE(window->window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    Press("ASOkButton");
    EXPECT_FALSE(window->windowIsSmall);
    EXPECT_TRUE(window->window()->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window->window()->isVisible());
    // Zero means no burn handle: OK has let go of the engine's burn.
    EXPECT_EQ(window->BPRef, 0u);
    ExpectRising();
    Until([] { return platform::kit::liveWorkers() == 0; }, "no worker after OK");
    ExpectTreeIn(iso);

    const QString log = BurnLog();
    EXPECT_TRUE(log.contains(QStringLiteral("BEGIN OF LOG")));
    EXPECT_TRUE(log.contains(QStringLiteral("\nSuccessful")) ||
                log.contains(QStringLiteral("Successful")));
    EXPECT_TRUE(log.contains(QLatin1Char('\n')));
    EXPECT_FALSE(QFile::exists(perBurnLog)) << "the per-burn log is appended and removed";
}

// The start plans the disc on a worker: it returns with the sheet saying Preparing and the
// poll waiting for the engine, which then burns the image.
TEST_F(BurnRunTest, TheStartReturnsBeforeThePlanWithTheSheetPreparing) {
    Launch();
    OpenDataWindow();
    const fs::path iso = dir.Path() / "planned.iso";
    window->ISOImageWriterPath = QString::fromStdString(iso.string());
    BurnTo(kIsoWriterDeviceRef);
    // The window records its state at the moment of the start. Reading the label here instead
    // could already show a later phase.
    Until([&] { return window->starts == 1; }, "the start");
    EXPECT_EQ(window->modeAtStart, QStringLiteral("Phase Preparing"));
    EXPECT_FALSE(window->pollingAtStart);
    WaitForResult();
    EXPECT_TRUE(Text("ASMsgField").startsWith(QStringLiteral("Burn Complete")));
    EXPECT_EQ(window->sizedImageBytes, fs::file_size(iso));
    Press("ASOkButton");
}

// Cancel pressed while the engine still plans: the poll does not come back, the engine's
// threads see the cancel as they start, and the burn ends cancelled.
TEST_F(BurnRunTest, ACancelWhileThePlanRunsEndsCancelled) {
    Launch();
    OpenDataWindow();
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "cancelled.iso").string());
    // The window itself cancels as the start happens; a press from the test could come after the
    // plan is done.
    window->cancelAtStart = true;
    BurnTo(kIsoWriterDeviceRef);
    Until([&] { return window->starts == 1; }, "the start");
    EXPECT_EQ(Text("PSburnModeField"), QStringLiteral("Burn Cancelling"));
    WaitForResult();
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Cancelled"));
    // Neither the progress poll nor the wait for the cancel is left running under the result
    // sheet.
    EXPECT_EQ(window->burnTimer, nullptr);
    EXPECT_EQ(window->cancelTimer, nullptr);
    Press("ASOkButton");
}

// A start the engine refuses on its worker is reported on the main thread with the engine's
// code, the window whole again and the caller's own step taken.
TEST_F(BurnRunTest, AStartTheEngineRefusesIsReportedWithItsCode) {
    Launch();
    OpenDataWindow();
    window->dstDriveRef = kIsoWriterDeviceRef;
    // The qualified name skips any override, so only the base class's step runs. It puts up the
    // progress sheet, and the test then makes the start itself with a handle of its choosing.
    window->gui::BaseLayoutWinCtlr::BSstartDiscBurn(window->window());
    ASSERT_TRUE(Attached("progressSheet"));
    window->BPRef = 0x7FFFFFF0;  // no such handle
    bool afterFailure = false;
    // The callback sets a local flag, so the test waits for it before going on. It stands for the
    // step a caller takes after a failed start.
    gui::startEngineBurn(*window, [&] { afterFailure = true; });
    Until([&] { return afterFailure; }, "the refusal");
    EXPECT_FALSE(Attached("progressSheet"));
    EXPECT_FALSE(window->windowIsSmall);
    // The refused handle is cleared as well, so the window is not left holding a burn that does
    // not exist.
    EXPECT_EQ(window->BPRef, 0u);
    EXPECT_EQ(window->burnTimer, nullptr);
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QString::number(engine_error::kBadBurnHandle));
}

TEST_F(BurnRunTest, ADataDiscBurnsToAnEmulatedCdR) {
    BurnAndReadBack(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
}

// The host stalls mid-track, the drive's buffer runs dry: the protected stream goes on where
// it stopped.
TEST_F(BurnRunTest, ACdRBurnOutlastsAHostThatStallsMidTrack) {
    // By the second WRITE some data is already on the disc, so the stream has to be picked up in
    // the middle of a track, not begun late.
    BurnAndReadBack(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR), 40);  // second WRITE
}

TEST_F(BurnRunTest, ADataDiscBurnsToAnEmulatedDvdPlusRw) {
    BurnAndReadBack(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw, true));
}

TEST_F(BurnRunTest, AWriteErrorEndsWithItsTitleSenseAndLog) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    // Block 40 is in the second WRITE, so the burn fails after it has written something. The sense
    // is key 3, a medium error, with the additional code 0C/00, a write error.
    registry->Recorder(IdOf(recorder))
        ->InjectWriteError(40, Sense{0x03, 0x0C, 0x00, std::nullopt, std::nullopt});
    BurnTo(recorder);
    WaitForResult();
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Error"));
    // Read from the first writer's record while the result sheet is up. The sheet shows the same
    // code as a decimal number in its title.
    const int32_t code = window->runTimeSharedData->writers[0].errorCode.load();
    EXPECT_NE(code, 0);
    EXPECT_EQ(Text("ASErrorTitleField"), QString::number(code));
    EXPECT_FALSE(Text("ASErrorMsgField").isEmpty());
    // Both texts are copied before OK puts the sheet away; the log is then searched for exactly
    // what the user was shown.
    const QString title = Text("ASErrorTitleField");
    const QString message = Text("ASErrorMsgField");
    Press("ASOkButton");
    const QString log = BurnLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Error(s) Occurred")));
    EXPECT_TRUE(log.contains(title));
    EXPECT_TRUE(log.contains(message));
}

TEST_F(BurnRunTest, CancelWaitsForTheEngineAndEndsCancelled) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    // Holds the writer in a WRITE, so the burn cannot finish before the cancel is pressed.
    registry->Recorder(IdOf(recorder))->PauseWritesAt(20);
    BurnTo(recorder);
    ASSERT_TRUE(registry->Recorder(IdOf(recorder))->WaitUntilPaused(std::chrono::seconds(60)));
    Until([&] { return Attached("progressSheet"); }, "progress sheet");
    Press("PSburnProgressCancelButton");
    // The press changes the label and stops the poll at once, but the result has to wait: the
    // engine is still held in its WRITE until the drive is let go below.
    EXPECT_EQ(Text("PSburnModeField"), QStringLiteral("Burn Cancelling"));
    EXPECT_EQ(window->burnTimer, nullptr);
    registry->Recorder(IdOf(recorder))->ResumeWrites();
    WaitForResult();
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Cancelled"));
    EXPECT_EQ(window->cancelTimer, nullptr);
    Press("ASOkButton");
    EXPECT_EQ(gui::updatedDeviceList()->statusOfDevice(recorder), gui::kDriveReady);
}

// The poll's figures, from a run-time record the test writes.
TEST_F(BurnRunTest, ThePollShowsCappedCacheBarsAndASafePercentage) {
    Launch();
    OpenDataWindow();
    // Lives on the test's stack while the window holds a plain pointer to it, so that pointer is
    // cleared before the test ends.
    BP_RuntimeSharedData shared;
    shared.maxWriters = 1;
    shared.writers = std::make_unique<BP_WriterRTInfo[]>(1);
    window->runTimeSharedData = &shared;
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->gui::BaseLayoutWinCtlr::BSstartDiscBurn(window->window());
    auto* bar = window->outlet<QProgressBar>(QStringLiteral("PSrecorderCacheProgBar"));
    auto* ring = window->outlet<gui::BurnCustomProgress>(QStringLiteral("PSburnProgBar"));
    // The poll function takes a timer. This one is due after 1000 seconds, so the only polls are
    // the direct calls below.
    QPointer<platform::kit::Timer> timer = platform::kit::Timer::scheduled(1000, false, {});
    struct Step {
        uint16_t cache;
        int bar;
    };
    // 95 is shown as a full bar while 89 is shown as it is, and 120 is held at 100.
    for (const Step step : {Step{100, 100}, Step{95, 100}, Step{89, 89}, Step{120, 100}}) {
        shared.writers[0].driveCacheUsage = step.cache;
        window->burnProgressFunction(*timer);
        EXPECT_EQ(bar->value(), step.bar) << step.cache;
    }
    // Blocks are written but the total is still 0, so a plain division would be by zero; the ring
    // has to stay at 0.
    shared.writers[0].sectorsWritten = 500;
    window->burnProgressFunction(*timer);
    EXPECT_EQ(ring->percentage(), 0) << "nothing planned yet";
    // 500 of 1000 blocks is 50 percent. The writer now reports a speed as well, yet the field
    // keeps its fixed text for the image writer.
    shared.totalBlocks = 1000;
    shared.writers[0].actualBurnSpeed = 24;
    window->burnProgressFunction(*timer);
    EXPECT_EQ(ring->percentage(), 50);
    EXPECT_EQ(Text("PSburnSpeedField"), QStringLiteral("Max Speed"));
    // 5000 of 1000 would be 500 percent; the ring stops at 100.
    shared.writers[0].sectorsWritten = 5000;
    window->burnProgressFunction(*timer);
    EXPECT_EQ(ring->percentage(), 100);
    timer->invalidate();
    // The cancel has to reach both levels: the flag for the whole burn and the one for the writer.
    window->PSburnCancel(nullptr);
    EXPECT_TRUE(shared.bAbort.load());
    EXPECT_TRUE(shared.writers[0].bForceQuit.load());
    // No engine is running here, so the test reports its threads as finished. The result sheet
    // appears only after both flags are set.
    shared.bReadDone = true;
    shared.writers[0].bWriteThreadDone = true;
    Until([&] { return Attached("alertSheet"); }, "result");
    EXPECT_EQ(Text("ASMsgField"), QStringLiteral("Burn Cancelled"));
    // Cleared before OK, so that closing the burn does not touch a record the window does not own.
    window->runTimeSharedData = nullptr;
    Press("ASOkButton");
}

// The sheets as a person sees them: the progress sheet mid-burn, the result, the missing files.
TEST_F(BurnRunTest, TheSheetsLookRight) {
    // The English texts a person reads.
    const fs::path strings = testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings";
    texts.set(QStringLiteral("GUIMsgs"), QByteArray::fromStdString(testsupport::ReadFile(strings)));
    // Two recorders with a blank each: the first disc is used up by the good burn, and the
    // cancelled one needs another.
    const uint32_t first = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t second = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    OpenDataWindow();
    const QString folder = QStringLiteral(QM_BURN_SHEETS_DIR);
    // Sizes the sheet to its contents and draws it into a file. The test checks only that the file
    // was written; how it looks is for a person to judge.
    auto save = [&](const char* sheet, const char* file) {
        QWidget* widget = Sheet(sheet);
        widget->adjustSize();
        EXPECT_TRUE(widget->grab().save(folder + QLatin1Char('/') + QLatin1String(file)));
    };
    // Missing files: one file gone.
    fs::rename(source / "top.txt", dir.Path() / "top.txt");
    // Starts the checks directly, because BurnTo would wait for the options sheet and the missing
    // file brings up another one instead.
    window->dstDriveRef = first;
    window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(first);
    window->startBurnChecks();
    Until([&] { return Attached("missingFilesSheet"); }, "missing files");
    save("missingFilesSheet", "missing-files-sheet.png");
    Press("missingFilesCancelButton");
    Until([&] { return !window->isBusy(); }, "abandoned");
    // Put back once the window is idle, so the next burn finds the tree whole.
    fs::rename(dir.Path() / "top.txt", source / "top.txt");

    // The result of a good burn.
    BurnTo(first);
    WaitForResult();
    save("alertSheet", "result-sheet.png");
    Press("ASOkButton");

    // Progress, held part-way through the disc; then cancelled.
    registry->Recorder(IdOf(second))->PauseWritesAt(400);
    BurnTo(second);
    ASSERT_TRUE(registry->Recorder(IdOf(second))->WaitUntilPaused(std::chrono::seconds(60)));
    auto* ring = window->outlet<gui::BurnCustomProgress>(QStringLiteral("PSburnProgBar"));
    // The sheet can be up before anything is counted, so the picture waits until the ring has
    // moved off 0.
    Until([&] { return Attached("progressSheet") && ring->percentage() > 0; }, "writing");
    save("progressSheet", "progress-sheet.png");
    // Pressed while the drive is still held; resumed first, the burn could finish before the
    // cancel arrived.
    Press("PSburnProgressCancelButton");
    registry->Recorder(IdOf(second))->ResumeWrites();
    WaitForResult();
    Press("ASOkButton");
}

}  // namespace burnrun
}  // namespace projectwindowtest
