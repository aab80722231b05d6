// Erasing rewritable discs through the erase dialog and its runs, on emulated recorders.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>

#include "Base/EngineErrors.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Erase/EraseController.h"
#include "GUI/Erase/EraseLayouts.h"
#include "GUI/Erase/EraseMainController.h"
#include "GUI/Services/DiskWait.h"
#include "GUI/Services/ElapsedTime.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/State/MediumState.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/Matrix.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/GUI/DiscInfo/DiscWindowsFixture.h"

namespace gui {
namespace {

using namespace platform::emulator;
using platform::kit::Matrix;

// Operation codes by which the tests pick commands out of what a recorder received.
constexpr uint8_t kBlank = 0xA1;
constexpr uint8_t kReadDiscInformation = 0x51;

// Works the erase dialog as a user would. Dialog puts the one shared dialog on a drive, Start sets
// the kind of erase and presses the button, and the run it returns is followed through SheetUp
// until its completion sheet hangs on the progress window. Tests then confirm the sheet, which
// ejects the disc, and look at the recorder for what was really sent.
class EraseTest : public discwindowstest::DiscWindowsFixture {
  protected:
    // The dialog and the runs are held globally, so without this they would carry over into the
    // next test. Being the derived destructor, it runs while the base fixture still stands.
    ~EraseTest() override {
        g_eraseController.reset();
        EraseMainController::releaseAll();
    }

    // There is a single dialog: a second call with another ref moves the same window to that
    // drive, so earlier references see the change too.
    EraseController& Dialog(uint32_t ref) {
        EraseController& dialog = sharedEraseController();
        dialog.setDeviceRef(ref);
        dialog.showWindow();
        return dialog;
    }
    QString StatusLine(EraseController& dialog) {
        return dialog.outlet<QLabel>(QStringLiteral("discStatusField"))->text();
    }
    bool Enabled(EraseController& dialog, const char* button) {
        return dialog.outlet<QPushButton>(QString::fromLatin1(button))->isEnabled();
    }
    // Presses Start; the run that began, null when none did.
    EraseMainController* Start(EraseController& dialog, bool quick = true) {
        // The switch is set before setEraseMode, and both before the start, so that the run begins
        // with the kind asked for.
        auto* kinds = dialog.outlet<Matrix>(QStringLiteral("quickAndFullEraseSwitch"));
        kinds->selectCellWithTag(quick ? kQuickEraseTag : kFullEraseTag);
        dialog.setEraseMode();
        // As the Start button does, also where the dialog keeps it disabled.
        dialog.startErase(dialog.outlet<QPushButton>(QStringLiteral("startEraseButton")));
        return dialog.eraseMainController();
    }
    // False while the drive is busy with a long operation such as a blank.
    static bool AnswersDiscInformation(uint32_t ref) {
        uint8_t info[64] = {};
        return GDT_GetMMCDiscInfo(ref, info, sizeof info, nullptr) == 0;
    }
    // isRunning comes first because the run may already be gone; the pointer is followed only when
    // it is still a live run.
    static bool SheetUp(EraseMainController* run) {
        return EraseMainController::isRunning(run) && run->window()->attachedSheet() != nullptr;
    }
    static QString CompletionText(EraseMainController* run) {
        return run->outlet<QLabel>(QStringLiteral("eraseCompleteMsg"))->text();
    }
    // Looks through every alert shown so far in the test, by title alone.
    bool AlertShown(const QString& title) const {
        for (const auto& alert : alerts.shown())
            if (alert.title == title)
                return true;
        return false;
    }
};

TEST_F(EraseTest, AQuickEraseBlanksAWrittenCdRwAndEndsWithTheCompletionSheet) {
    // The medium keeps its state in a file, and the recorder is told to save there, so the end of
    // the test can check what the erase left on the disc itself.
    const std::string state = (dir.Path() / "cd-rw.state").string();
    const uint32_t ref = Plug(CdRecorderModel(), WrittenCdRw(state));
    RecorderOf(ref)->SetStateFile(state);
    DeviceListManager& drives = Launch();
    EraseController& dialog = Dialog(ref);
    EXPECT_EQ(StatusLine(dialog),
              QStringLiteral("Disc Is Rewritable Disc (%1 Free)")
                  .arg(QString(VYRUtils::bytesToString(drives.DDI_getFreeSpace(ref)))));
    ASSERT_TRUE(Enabled(dialog, "startEraseButton"));

    testsupport::NotificationRecorder statuses({PYQ_DeviceStatusChangedNotification});
    // Notes the drive's status at the moment of each notification, so the order of changes can be
    // compared afterwards and not just the last one.
    std::vector<uint16_t> seen;
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        this, PYQ_DeviceStatusChangedNotification, nullptr,
        [&](const platform::kit::Notification&) { seen.push_back(drives.statusOfDevice(ref)); });
    EraseMainController* run = Start(dialog);
    ASSERT_NE(run, nullptr);
    EXPECT_FALSE(dialog.window()->isVisible());
    EXPECT_TRUE(run->window()->isVisible());
    EXPECT_FALSE(run->erasingDVDRW());
    const auto blanks = Commands(ref, kBlank);
    // An assertion, not an expectation, since the next line indexes the first command. Exactly one
    // blank may reach the drive.
    ASSERT_EQ(blanks.size(), 1u);
    EXPECT_EQ(blanks[0][1], 0x11);
    EXPECT_EQ(drives.statusOfDevice(ref), kDriveErasing);
    EXPECT_EQ(numberOfDrivesErasing, 1);
    AppController app;
    // Quitting is refused while a drive erases.
    EXPECT_EQ(app.applicationShouldTerminate(), platform::kit::AppDelegate::TerminateReply::Cancel);

    Until([&] { return SheetUp(run); }, "the completion sheet");
    EXPECT_TRUE(CompletionText(run).startsWith(QStringLiteral("Erase Completed\nTime Elapsed: ")));
    // The drive stops counting as erasing when the sheet appears, yet the disc stays in until the
    // sheet is confirmed.
    EXPECT_EQ(numberOfDrivesErasing, 0);
    EXPECT_FALSE(RecorderOf(ref)->TrayOpen());
    run->outlet<QPushButton>(QStringLiteral("eraseCompleteButton"))->click();
    EXPECT_TRUE(RecorderOf(ref)->TrayOpen()) << "OK ejects the disc";
    EXPECT_EQ(drives.statusOfDevice(ref), kDriveReady);
    // The observer captures locals by reference, so it has to go before they do.
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    // The whole list is compared: a repeated or additional status notification would fail here as
    // well as a missing one.
    EXPECT_EQ(seen, (std::vector<uint16_t>{kDriveErasing, kDriveReady}));
    EXPECT_FALSE(EraseMainController::isRunning(run));
    // The drive was given back: another program may take it.
    EXPECT_FALSE(RecorderOf(ref)->HeldExclusively());

    std::string error;
    // Reads the disc back from its file, independent of what the drive or the windows claim.
    const auto saved = LoadMediumState(state, &error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->status, DiscStatus::Blank);
    Imagetool({"medium", "export", state, (dir.Path() / "export").string()});
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "export" / "disc.iso"))
        << "a blank disc exports no data";
}

// The run asks the drive whether it is done only at every tenth tick at the earliest, so nine
// ticks must send no query at all and the tenth exactly one.
TEST_F(EraseTest, TheFirstDoneTestComesAtTheTenthTick) {
    const uint32_t ref = Plug(CdRecorderModel(), WrittenCdRw((dir.Path() / "s").string()));
    Launch();
    // The run's own timer never ticks here: the test ticks by hand.
    auto frozen = std::make_unique<testsupport::ScopedTimeScale>(1e6);
    EraseController& dialog = Dialog(ref);
    EraseMainController* run = Start(dialog);
    ASSERT_NE(run, nullptr);
    // The blank has to be over first, or the tenth tick would find the drive still busy and bring
    // no sheet.
    Until([&] { return AnswersDiscInformation(ref); }, "the quick blank ends");
    // Counted after the wait, because the polling in that wait asks for the disc information too.
    const size_t asked = Commands(ref, kReadDiscInformation).size();
    for (int tick = 1; tick < 10; ++tick) {
        run->eraseProgressFunction();
        EXPECT_EQ(Commands(ref, kReadDiscInformation).size(), asked) << "tick " << tick;
    }
    run->eraseProgressFunction();
    EXPECT_EQ(Commands(ref, kReadDiscInformation).size(), asked + 1);
    EXPECT_TRUE(SheetUp(run));
    frozen.reset();  // the disc refresh after the eject sleeps at the usual scale
    run->eraseCompleteOK();
}

TEST_F(EraseTest, ElapsedTimeTexts) {
    // Fractions are cut off, not rounded: 9.9 gives 0:09 and 125.7 gives 2:05. Minutes are not
    // carried into hours, so 3600 seconds read 60:00.
    const std::pair<double, const char*> cases[] = {{0, "0:00"},     {1, "0:01"},    {9.9, "0:09"},
                                                    {59, "0:59"},    {60, "1:00"},   {65, "1:05"},
                                                    {125.7, "2:05"}, {3600, "60:00"}};
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(secondsToTimeString(seconds), QString::fromLatin1(text)) << seconds;
}

TEST_F(EraseTest, TheElapsedTimeCountsUpWhileTheEraseRuns) {
    RecorderModel slow = CdRecorderModel();
    slow.blankMs = 1'000'000;  // a quick blank lasts about a second here
    const uint32_t ref = Plug(slow, WrittenCdRw((dir.Path() / "s").string()));
    Launch();
    EraseMainController* run = Start(Dialog(ref));
    ASSERT_NE(run, nullptr);
    auto* field = run->outlet<QLabel>(QStringLiteral("timeElapsedField"));
    // Starts with the text shown at the beginning, so four entries mean the field has changed
    // three times.
    QStringList shown{field->text()};
    Until(
        [&] {
            // Polled texts are kept only when they differ from the last one, since the condition
            // runs far more often than the field changes.
            if (shown.back() != field->text())
                shown << field->text();
            return shown.size() >= 4;
        },
        "three elapsed times");
    EXPECT_EQ(shown.front(), QStringLiteral("0:00"));
    for (int i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i].split(u':')[1].toInt(), shown[i - 1].split(u':')[1].toInt());
    EXPECT_EQ(numberOfDrivesErasing, 1);
    // Replacing the long operation by one of no length ends the blank at once, so the test need
    // not sit out the slow recorder.
    RecorderOf(ref)->StartLongOperation(LongOperation::Operation, 0);  // the blank is done
    Until([&] { return SheetUp(run); }, "the completion sheet");
    run->eraseCompleteOK();
}

// A DVD+RW is erased by writing zeros rather than by a blank command. A full erase covers free and
// used blocks together, 2295104 here, and a quick one the first 10000.
TEST_F(EraseTest, AnEngineEraseOfADvdPlusRwWritesZeroBlocksFromTheStart) {
    const uint32_t ref = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusRw, true));
    DeviceListManager& drives = Launch();
    const SharedDiscInfo disc = drives.DDI_getDiscInfo(ref);
    ASSERT_TRUE(disc);
    EXPECT_EQ(EraseMainController::engineEraseBlocksFor(false, disc.get()),
              disc->freeBlocks + disc->usedBlocks);
    EXPECT_EQ(disc->freeBlocks + disc->usedBlocks, 2'295'104u);
    EXPECT_EQ(EraseMainController::engineEraseBlocksFor(true, disc.get()), 10000u);

    // Data on the disc before the erase, inside and beyond what a quick erase clears.
    std::vector<uint8_t> pattern(2048 * 16, 0xA5);
    auto channel = RecorderOf(ref)->Open();
    // Each write covers 16 blocks: the start of the disc, then 9984 to 9999, the last ones a quick
    // erase reaches, then 10000 to 10015, the first ones it must leave.
    for (const uint32_t lba : {0u, 9984u, 10000u}) {
        // WRITE(10) takes the block address big-endian in bytes 2 to 5 and the length in byte 8:
        // block 9984 is 0x2700, so bytes 4 and 5 hold 0x27 and 0x00.
        const uint8_t cdb[10] = {
            0x2A, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba), 0, 0,
            16,   0};
        ASSERT_EQ(channel
                      ->Execute({cdb, 10, platform::drive::Direction::ToDevice, pattern.data(),
                                 uint32_t(pattern.size()), 0})
                      .kind,
                  platform::drive::ResultKind::Good);
    }
    EraseMainController* run = Start(Dialog(ref));
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->erasingDVDRW());
    EXPECT_EQ(run->engineEraseBlocks(), 10000u);
    // No blank command may go out on this path.
    EXPECT_TRUE(Commands(ref, kBlank).empty());
    Until([&] { return SheetUp(run); }, "the completion sheet");
    EXPECT_TRUE(CompletionText(run).startsWith(QStringLiteral("Erase Completed")));
    std::vector<uint8_t> read(2048 * 16);
    for (const uint32_t lba : {0u, 9984u}) {
        ASSERT_EQ(GDT_Get2048DataBlocks(ref, read.data(), lba, 16, true), 0);
        EXPECT_EQ(read, std::vector<uint8_t>(read.size(), 0)) << lba;
    }
    // The buffer holds zeros from the loop above, so finding the pattern in it proves that these
    // blocks were really read and kept.
    ASSERT_EQ(GDT_Get2048DataBlocks(ref, read.data(), 10000, 16, true), 0);
    EXPECT_EQ(read, pattern) << "a quick erase clears 10000 blocks";
    run->eraseCompleteOK();
}

TEST_F(EraseTest, ADvdMinusRSaysCantEraseOnTheDialogAndOpensNoProgressWindow) {
    const uint32_t ref = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdMinusR));
    Launch();
    EraseController& dialog = Dialog(ref);
    EXPECT_FALSE(Enabled(dialog, "startEraseButton")) << "a blank DVD-R is not rewritable";
    // Start calls the action directly, past the disabled button, so this checks that the action
    // itself refuses the disc.
    EXPECT_EQ(Start(dialog), nullptr);
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].title, QStringLiteral("Can't Erase"));
    EXPECT_EQ(alerts.shown()[0].message, QStringLiteral("Check Drive"));
    EXPECT_TRUE(dialog.window()->isVisible()) << "the alert needs a visible window";
    // The refusal comes before a run exists: no progress window, no command to the drive and no
    // count of drives erasing.
    EXPECT_EQ(EraseMainController::liveRuns(), 0);
    EXPECT_TRUE(Commands(ref, kBlank).empty());
    EXPECT_EQ(numberOfDrivesErasing, 0);
}

// The system's tools never answer the unmount of a mounted disc: the progress window waits,
// then says so, and nothing is erased.
TEST_F(EraseTest, AMountedDiscTheSystemNeverUnmountsIsLeftAsItWas) {
    // A blank CD-RW is enough here, as the test is about the unmount that comes before the erase.
    const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    DeviceListManager& drives = Launch();
    EraseController& dialog = Dialog(ref);
    mounts->SetMounted(true);
    // Atomic because the runner is called on a worker thread while the test reads on its own.
    std::atomic<int> requests{0};
    // setRunner hands back the runner it replaces, which is put in place again once the worker has
    // ended.
    const DiskWait::Runner previous =
        DiskWait::setRunner([&](uint32_t, DiskRequest request) {
            EXPECT_EQ(request, DiskRequest::Unmount);
            ++requests;
            return DiskAnswer::NoAnswer;
        });
    EraseMainController* run = Start(dialog);
    ASSERT_NE(run, nullptr);
    Until([&] { return AlertShown(QStringLiteral("System Not Answering")); }, "the alert");
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Unmount Not Answered"));
    Until([&] { return EraseMainController::liveRuns() == 0; }, "the run ends");
    // The worker may still be inside the runner, which refers to this test's counter, so it has to
    // finish before the runner is changed and the counter goes away.
    Until([] { return platform::kit::liveWorkers() == 0; }, "the worker ends");
    DiskWait::setRunner(previous);
    // One request and no second try: silence from the system ends the run.
    EXPECT_EQ(requests.load(), 1);
    EXPECT_TRUE(Commands(ref, kBlank).empty());
    EXPECT_EQ(numberOfDrivesErasing, 0);
    EXPECT_EQ(drives.statusOfDevice(ref), kDriveReady);
    EXPECT_TRUE(dialog.window()->isVisible()) << "the dialog comes back";
}

TEST_F(EraseTest, ADriveAnotherWindowIsBurningWithIsBusy) {
    const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    DeviceListManager& drives = Launch();
    EraseController& dialog = Dialog(ref);
    EXPECT_TRUE(Enabled(dialog, "ejectButton"));
    drives.updateStatusStatus(ref, kDriveBurning);
    // The dialog is brought up to date by this notification; the test posts it after setting the
    // status directly.
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
    EXPECT_FALSE(Enabled(dialog, "startEraseButton"));
    EXPECT_FALSE(Enabled(dialog, "ejectButton"));
    EXPECT_EQ(StatusLine(dialog), QStringLiteral("Drive Busy"));
    // No real burn exists that would end and free the drive, so the status is put back by hand.
    drives.updateStatusStatus(ref, kDriveReady);
}

TEST_F(EraseTest, WithoutARecorderThereIsNothingToErase) {
    Launch();
    EraseController& dialog = sharedEraseController();
    // With no drive connected the dialog stands on the ref for the image file, for which it shows
    // no disc.
    EXPECT_EQ(dialog.deviceRef(), kImageFileDeviceRef);
    EXPECT_EQ(StatusLine(dialog), QStringLiteral("No Disc"));
    EXPECT_FALSE(Enabled(dialog, "startEraseButton"));
}

TEST_F(EraseTest, AFailedBlankShowsTheEngineErrorAndGivesTheDiscBack) {
    const uint32_t ref = Plug(CdRecorderModel(), WrittenCdRw((dir.Path() / "s").string()));
    DeviceListManager& drives = Launch();
    // Makes the next blank command, and just that one, fail with a medium error from the drive.
    RecorderOf(ref)->InjectCheckCondition(Sense{3, 0x0C, 0x00, {}, {}}, 1, kBlank);
    // The run can be over by the time Start returns, so the pointer is only handed to isRunning
    // and never followed.
    EraseMainController* run = Start(Dialog(ref));
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    ASSERT_EQ(alerts.shown().size(), 1u);
    bool numeric = false;
    // The title must be a number below zero, that is the engine's own code; toInt also returns 0
    // for text that is no number, which is why the flag is checked too.
    EXPECT_LT(alerts.shown()[0].title.toInt(&numeric), 0);
    EXPECT_TRUE(numeric) << alerts.shown()[0].title.toStdString();
    EXPECT_FALSE(EraseMainController::isRunning(run));
    EXPECT_EQ(numberOfDrivesErasing, 0);
    EXPECT_EQ(drives.statusOfDevice(ref), kDriveReady);
    // A failed erase gives the disc back as well: the tray opens, the drive is ready again and the
    // exclusive hold is dropped.
    EXPECT_TRUE(RecorderOf(ref)->TrayOpen());
    EXPECT_FALSE(RecorderOf(ref)->HeldExclusively());
}

TEST_F(EraseTest, ABlankThatLeavesTheDiscWrittenNeverReportsCompletion) {
    const uint32_t ref = Plug(CdRecorderModel(), WrittenCdRw((dir.Path() / "s").string()));
    DeviceListManager& drives = Launch();
    // The drive accepts the blank and ends it without an error, but the disc is still written. The
    // run must find this out from the disc instead of trusting the command.
    RecorderOf(ref)->InjectBlankLeavingDiscWritten();
    EraseMainController* run = Start(Dialog(ref));
    ASSERT_NE(run, nullptr);
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_TRUE(AlertShown(QStringLiteral("Can't Erase")));
    EXPECT_EQ(alerts.shown()[0].message, QStringLiteral("Check Drive"));
    EXPECT_FALSE(AlertShown(QStringLiteral("Erase Completed")));
    EXPECT_EQ(numberOfDrivesErasing, 0);
    EXPECT_EQ(drives.statusOfDevice(ref), kDriveReady);
    EXPECT_TRUE(RecorderOf(ref)->TrayOpen());
    // The alert comes up before the run has ended, so its end is waited for and not just checked.
    Until([&] { return !EraseMainController::isRunning(run); }, "the run to end");
}

TEST_F(EraseTest, ARefusedHoldEndsTheStartWithTheEngineError) {
    const uint32_t ref = Plug(CdRecorderModel(), WrittenCdRw((dir.Path() / "s").string()));
    Launch();
    // The drive cannot be taken for exclusive use, so the start has to end before any blank is
    // sent and with no drive counted as erasing.
    RecorderOf(ref)->SetHeldByAnotherProgram(true);
    EraseMainController* run = Start(Dialog(ref));
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown()[0].title, QString::number(engine_error::kExclusiveUnavailable));
    EXPECT_FALSE(EraseMainController::isRunning(run));
    EXPECT_EQ(numberOfDrivesErasing, 0);
    EXPECT_TRUE(Commands(ref, kBlank).empty());
    RecorderOf(ref)->SetHeldByAnotherProgram(false);
}

TEST_F(EraseTest, TwoDrivesEraseAtOnceEachWithItsOwnWindow) {
    const uint32_t first = Plug(CdRecorderModel(), WrittenCdRw((dir.Path() / "a").string()));
    const uint32_t second = Plug(CdRecorderModel(), WrittenCdRw((dir.Path() / "b").string()));
    Launch();
    EraseMainController* one = Start(Dialog(first));
    // The shared dialog moves on to the second drive while the first still erases, so a run must
    // not depend on where the dialog now stands.
    EraseMainController* two = Start(Dialog(second));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one->window(), two->window());
    EXPECT_EQ(EraseMainController::liveRuns(), 2);
    EXPECT_EQ(numberOfDrivesErasing, 2);
    // The two runs may finish in either order; neither sheet is confirmed before both are up.
    Until([&] { return SheetUp(one) && SheetUp(two); }, "both completion sheets");
    EXPECT_EQ(numberOfDrivesErasing, 0);
    one->eraseCompleteOK();
    two->eraseCompleteOK();
    EXPECT_TRUE(RecorderOf(first)->TrayOpen());
    EXPECT_TRUE(RecorderOf(second)->TrayOpen());
}

TEST_F(EraseTest, TheRunsLayoutsHaveEveryOutlet) {
    // The layouts must be registered before a window controller can be built from their names.
    registerEraseLayouts();
    for (const QString& name : {kEraseDialogLayout, kEraseMainLayout}) {
        platform::kit::WindowController owner(name);
        EXPECT_TRUE(
            platform::kit::LayoutRegistry::shared().missingOutlets(name, *owner.window()).isEmpty())
            << name.toStdString();
    }
}

}  // namespace
}  // namespace gui
