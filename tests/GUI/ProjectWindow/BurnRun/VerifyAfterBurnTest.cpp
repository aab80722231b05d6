// The verify pass at the end of a project window's burn: the result sheet reads the disc
// back, OK waits for it, and the burn log holds its line. Also the looks of the result sheet
// during a verify and of the session tab (run with "-platform xcb" under xvfb-run and
// QM_LOOK_DIR set to keep the pictures).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

#include <cstdlib>
#include <filesystem>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/BurnLog/BurnLogPath.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Sessions/SessionImport.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Core/Threads/Timer.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/BurningWindows.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/Pattern.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace verifyafterburntest {

using namespace platform::emulator;
using platform::kit::UserDefaults;

// Takes a data window through a whole burn to an emulated CD recorder and watches the verify that
// follows. The constructor writes the source files, PlugCdR() supplies the drive and a blank, and
// StartBurnWithVerify() opens the window and presses Burn; BurnWithVerify() also waits for the
// result sheet. The verify then runs on a worker, so the tests wait until OK is enabled before
// they read the result, and BurnLog() waits for the workers before it reads the log. The two
// picture tests burn with BurnTree instead and set the window's state by hand.
class VerifyAfterBurnTest : public ProjectWindowFixture {
  protected:
    VerifyAfterBurnTest() {
        // The manager is a global that may exist already. It is made here just when it is missing,
        // and ownsTempFolders_ makes the destructor remove that one and leave a manager made
        // elsewhere in place.
        if (gui::tmpFolderMgr == nullptr) {
            gui::tmpFolderMgr = std::make_unique<TempFolderMgr>(
                QString::fromLatin1(TempFolderMgr::kApplicationFolderName));
            ownsTempFolders_ = true;
        }
        dir.WriteFile("source/top.txt", "top of the disc\n");
        // 300000 bytes fill 147 blocks of 2048, so this file spans more than two of the 64-block
        // pieces a quick verify reads.
        dir.WriteFile("source/docs/pattern.bin", testsupport::Pattern(300000, 11));
    }
    ~VerifyAfterBurnTest() override {
        // Workers use the window's burn, so they have to end before the window goes, and the
        // window goes before the temporary folders.
        Until([] { return platform::kit::liveWorkers() == 0; }, "no worker left");
        window.reset();
        if (ownsTempFolders_)
            gui::tmpFolderMgr.reset();
    }
    uint32_t PlugCdR() {
        RecorderModel model = CdRecorderModel();
        model.maxTransferBytes = 128 * 1024;  // a quick verify reads 64 blocks at once
        const uint32_t recorder = Plug(model, MakeBlankMedium(BlankKind::CdR));
        Launch();
        WaitForDiscs();
        return recorder;
    }
    QString Text(const char* name) const {
        return window->outlet<QLabel>(QString::fromLatin1(name))->text();
    }
    QPushButton* Button(const char* name) const {
        return window->outlet<QPushButton>(QString::fromLatin1(name));
    }
    bool Attached(const char* name) const {
        return platform::kit::Sheet::isAttached(window->outlet<QDialog>(QString::fromLatin1(name)));
    }
    // The main road: the checks, the options sheet's Burn, the run, the result sheet.
    void BurnWithVerify(uint32_t recorder, int kind) {
        // Returns as soon as the result sheet is up, when the verify may still be running; callers
        // wait for ASOkButton before they check the outcome.
        StartBurnWithVerify(recorder, kind);
        Until([&] { return Attached("alertSheet"); }, "result sheet");
    }
    // The main road up to the options sheet's Burn.
    void StartBurnWithVerify(uint32_t recorder, int kind) {
        window = OpenWindow<BurningDataWindow>();
        window->formatType = 512;
        window->dataTree()->CCIterateFolderParentNode(FSRef{(dir.Path() / "source").string()},
                                                      nullptr);
        // In this preference 0 asks for the quick verify and 1 for the detailed one. It is set
        // before the checks start, so the whole run sees the same kind.
        UserDefaults::standard().setIntegerForKey(kind, gui::PYQVerifyDataTypeKey);
        window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(true);
        window->dstDriveRef = recorder;
        // The disc info has to come from the same recorder as dstDriveRef, which is set just
        // above.
        window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        window->startBurnChecks();
        // The checks go on after startBurnChecks returns, so the sheet's controls are touched only
        // once it is attached.
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        TakeUnderrunProtection(*window);
        // Set a second time, now that the sheet is up, so the switch is on at the click whatever
        // opening the sheet did to it.
        window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(true);
        Button("BSburnDiscButton")->click();
    }
    // The log as it is once the appends asked for so far are done.
    QString BurnLog() const {
        // Waits for all workers, not just the one that appends, so a verify still running holds
        // this up as well.
        Until([] { return platform::kit::liveWorkers() == 0; }, "the burn log appended");
        QFile log(gui::burnLogPath());
        // A log that does not open gives an empty string, and the callers' searches for a line
        // then fail.
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    }
    // The English texts, as people see them.
    void ShowEnglishTexts() {
        QFile table(QString::fromStdString(
            (testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings").string()));
        // A failed ASSERT leaves this helper but not the test that called it, which would go on
        // with the texts it had.
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        texts.set(QStringLiteral("GUIMsgs"), table.readAll());
    }
    // Keeps a picture of `widget` (of the whole screen with `screen` under a real X server)
    // where QM_LOOK_DIR says.
    static void Look(QWidget* widget, const char* name, bool screen) {
        QPixmap picture;
        // grabWindow(0) takes the whole screen and is used just under xcb; on other platforms the
        // widget draws itself into the picture.
        if (screen && QGuiApplication::platformName() == QStringLiteral("xcb"))
            picture = QGuiApplication::primaryScreen()->grabWindow(0);
        else
            picture = widget->grab();
        EXPECT_FALSE(picture.isNull());
        if (const char* folder = std::getenv("QM_LOOK_DIR"))
            EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QLatin1Char('/') +
                                     QString::fromLatin1(name)));
    }

    // A member and not a local of the tests, so that the destructor can let the workers end before
    // it closes the window, even after a failed ASSERT.
    std::unique_ptr<BurningDataWindow> window;

  private:
    bool ownsTempFolders_ = false;
};

TEST_F(VerifyAfterBurnTest, AQuickVerifyFollowsTheBurnAndItsLineReachesTheBurnLog) {
    BurnWithVerify(PlugCdR(), 0);
    EXPECT_EQ(Text("ASErrorTitleField"), QStringLiteral("Quick Verify"));
    Until([&] { return Button("ASOkButton")->isEnabled(); }, "the verify ended");
    EXPECT_EQ(Text("ASErrorMsgField"), QStringLiteral("Verify Passed"));
    EXPECT_FALSE(window->verifyRunning());
    Button("ASOkButton")->click();
    EXPECT_FALSE(Attached("alertSheet"));
    const QString log = BurnLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Quick Verification Successful!\n\nBurn Result: ")))
        << log.toStdString();
}

// A verify that meets a block the disc does not read is the burn's result: the headline, the
// text naming the block, and the log's result line.
TEST_F(VerifyAfterBurnTest, AVerifyThatMeetsAnUnreadableBlockIsTheBurnsResult) {
    ShowEnglishTexts();
    constexpr uint32_t kUnread = 70;  // inside the second piece a quick verify reads
    RecorderModel model = CdRecorderModel();
    model.maxTransferBytes = 128 * 1024;
    // Each row burns a disc of its own, since a burn uses up the blank and an unreadable block
    // stays on its disc.
    const uint32_t recorders[] = {Plug(model, MakeBlankMedium(BlankKind::CdR)),
                                  Plug(model, MakeBlankMedium(BlankKind::CdR))};
    Launch();
    WaitForDiscs();
    const struct {
        int kind;
        QString text;
    } rows[] = {
        {0, QStringLiteral("Verify Failed\nBlock %1 of the disc did not read.").arg(kUnread)},
        {1, QStringLiteral("Verify Failed\npattern.bin: block %1 of the disc did not read.")
                .arg(kUnread)},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        SCOPED_TRACE(row.kind);
        // The block is marked before the burn. Writing still succeeds, and the mark shows when the
        // verify reads the disc back.
        registry->Recorder(IdOf(recorders[i]))->AddUnreadableBlocks(kUnread);
        BurnWithVerify(recorders[i], row.kind);
        Until([&] { return Button("ASOkButton")->isEnabled(); }, "the verify ended");
        EXPECT_EQ(Text("ASMsgField"), QStringLiteral("The disc did not read back as burnt."));
        EXPECT_EQ(Text("ASErrorMsgField"), row.text);
        Button("ASOkButton")->click();
        const QString log = BurnLog();
        // Both rows add to one log, so the search starts at the last failure; otherwise the second
        // row could match the first one's text.
        const QString end = log.mid(log.lastIndexOf(QStringLiteral("Verification Failed!")));
        // section() drops the headline: for the quick row `Block 70 of the disc did not read.` is
        // left, which is what the log names.
        EXPECT_TRUE(end.contains(QStringLiteral("Burn Result: Error(s) Occurred\n"
                                                "The disc did not read back as burnt\n"
                                                "Error Msg: ") +
                                 row.text.section(QLatin1Char('\n'), 1)))
            << end.toStdString();
        EXPECT_FALSE(end.contains(QStringLiteral("Burn Result: Successful")));
        window.reset();
    }
}

TEST_F(VerifyAfterBurnTest, ADetailedVerifyFollowsTheBurnAndOkWaitsForIt) {
    BurnWithVerify(PlugCdR(), 1);
    EXPECT_EQ(Text("ASErrorTitleField"), QStringLiteral("Detailed Verify"));
    // OK does nothing until the worker has ended.
    Button("ASOkButton")->click();
    // The worker may have ended before the click, and OK then closes the sheet. If the verify
    // still runs after the click, it ran during it too, and the sheet must have stayed.
    if (window->verifyRunning()) {
        EXPECT_TRUE(Attached("alertSheet"));
        EXPECT_FALSE(Button("ASOkButton")->isEnabled());
    }
    Until([&] { return Button("ASOkButton")->isEnabled(); }, "the verify ended");
    EXPECT_EQ(Text("ASErrorMsgField"), QStringLiteral("Verify Passed"));
    Button("ASOkButton")->click();
    EXPECT_FALSE(Attached("alertSheet"));
    // OK also makes the window give up its burn record.
    EXPECT_EQ(window->BPRef, 0u);
    EXPECT_TRUE(BurnLog().contains(QStringLiteral("Detailed Verification Successful!\n\n")));
}

TEST_F(VerifyAfterBurnTest, CancelThenOkClosesTheSheetOnceTheWorkerEnded) {
    const uint32_t recorder = PlugCdR();
    // Stops at the Burn click, because the listener below has to be in place before the writer
    // ends.
    StartBurnWithVerify(recorder, 0);
    // The drive stops answering once the burn has written its last block: the first command
    // after the writer's end finds it not ready, however soon the verify starts.
    auto drive = registry->Recorder(IdOf(recorder));
    BP_RuntimeSharedData* shared = window->runTimeSharedData;
    ASSERT_NE(shared, nullptr);
    // The lambda holds a plain pointer to the recorder: a shared one kept inside the recorder's
    // own listener would keep the recorder alive for good. `drive` holds it for the length of the
    // test.
    drive->SetCommandListener([shared, recorderDrive = drive.get()] {
        // The writer's flag is set on another thread, hence the atomic load. From then on
        // UINT32_MAX keeps the drive not ready until InjectNotReady(0) below.
        if (shared->writers[0].bWriteThreadDone.load())
            recorderDrive->InjectNotReady(UINT32_MAX);
    });
    Until([&] { return Attached("progressSheet"); }, "progress sheet");
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    // The listener reads the burn's shared record, so it is taken out before OK lets go of that
    // record.
    drive->SetCommandListener({});
    // Without a verify still running, the cancel below would prove nothing, so the test stops here
    // in that case.
    ASSERT_TRUE(window->verifyRunning());
    Button("verifyCancelButton")->click();
    Button("ASOkButton")->click();  // at once: still the worker's
    EXPECT_TRUE(Attached("alertSheet"));
    Until([&] { return Button("ASOkButton")->isEnabled(); }, "the worker ended");
    drive->InjectNotReady(0);
    Button("ASOkButton")->click();
    EXPECT_FALSE(Attached("alertSheet"));
    Until([] { return platform::kit::liveWorkers() == 0; }, "no worker left");
    EXPECT_TRUE(BurnLog().contains(QStringLiteral("Verification Cancelled!\n\nBurn Result: ")))
        << BurnLog().toStdString();
}

TEST_F(VerifyAfterBurnTest, LookOfTheResultSheetDuringAVerify) {
    ShowEnglishTexts();
    const uint32_t recorder = PlugCdR();
    window = OpenWindow<BurningDataWindow>();
    window->dataTree()->setTreeData(TreeOfFolder(dir.Path() / "source", "LOOK"));
    DataBurnSettings settings;
    // The burn record counts the kinds from 1 and the preference from 0, so 1 here and 0 in the
    // default below both mean the quick verify.
    settings.verifyKind = 1;
    const DataBurn burn = BurnTree(window->dataTree()->treeData(), recorder, settings);
    ASSERT_EQ(burn.error, 0);
    window->BPRef = burn.ref;
    window->runTimeSharedData = burn.shared;
    window->dstDriveRef = recorder;
    UserDefaults::standard().setIntegerForKey(0, gui::PYQVerifyDataTypeKey);
    window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(true);
    auto drive = registry->Recorder(IdOf(recorder));
    // A drive that is not ready keeps the worker from reading, so the count of 64 written below is
    // still there when the display is drawn.
    drive->InjectNotReady(UINT32_MAX);
    window->burnCompleted(0);
    ASSERT_TRUE(window->verifyRunning());
    burn.shared->blocksRead = 64;
    // verifyProgressFunction wants a timer. This one is due only after 60 seconds and is
    // invalidated right after the call, so it does not fire itself.
    auto* tick = platform::kit::Timer::scheduled(60, false, [](platform::kit::Timer&) {});
    window->verifyProgressFunction(*tick);
    tick->invalidate();
    // The condition is false throughout, so this just runs the event loop for the given time and
    // lets the sheet paint.
    testsupport::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(Text("ASErrorMsgField").startsWith(QStringLiteral("Current Sector - 64/")));
    Look(window->outlet<QDialog>(QStringLiteral("alertSheet")), "verify-result-sheet.png", false);
    window->verifyCancel(nullptr);
    Until([&] { return !window->verifyRunning(); }, "the worker ended");
    drive->InjectNotReady(0);
    Button("ASOkButton")->click();
    // The record is deleted just if OK left it with the window, which avoids a second delete;
    // clearing BPRef then keeps a dead reference out of the window's closing.
    if (window->BPRef != 0)
        BP_Delete(window->BPRef);  // the window was not shrunk: OK only closed the sheet
    window->BPRef = 0;
}

TEST_F(VerifyAfterBurnTest, LookOfTheSessionTab) {
    ShowEnglishTexts();
    const uint32_t recorder = PlugCdR();
    FS_Tree* first = TreeOfFolder(dir.Path() / "source", "HOLIDAY 2026");
    const DataBurn burn = BurnTree(first, recorder, DataBurnSettings{});
    ASSERT_EQ(burn.error, 0);
    // The record goes before the tree, because its file list points at the tree's nodes. No window
    // took this tree over, so the test frees it.
    BP_Delete(burn.ref);
    termTree(first);
    // The burn went past the window, so the device list has to read the disc again before a window
    // can find its session.
    gui::updatedDeviceList()->checkDiskStatusProgressRefresh(recorder, true);
    Until([] { return gui::updatedDeviceList()->pendingRefreshes() == 0; }, "disc read");
    window = OpenWindow<BurningDataWindow>();
    window->dstDriveRef = recorder;
    window->outlet<platform::kit::Drawer>(QStringLiteral("optionsDrawer"))->open();
    auto* tabs = window->outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"));
    tabs->selectTabViewItemWithIdentifier(gui::kSessionTabIdentifier);
    // Choosing the tab may have started the listing already; a second one is asked for only if
    // nothing is listed and no work is running.
    if (window->numSessions == 0 && !window->sessionWorkRunning())
        window->updateISO9660SessionInfo();
    Until([&] { return window->numSessions == 1; }, "the session listed");
    auto* table = window->outlet<platform::kit::TableView>(QStringLiteral("ISO9660_sessionLayout"));
    // The import button is checked with a session selected, as an import needs one to work on.
    table->selectRow(0);
    EXPECT_TRUE(Button("ISO9660_importButton")->isEnabled());
    testsupport::pumpUntil([] { return false; }, 200);
    Look(tabs, "session-tab.png", true);
}

}  // namespace verifyafterburntest
}  // namespace projectwindowtest
