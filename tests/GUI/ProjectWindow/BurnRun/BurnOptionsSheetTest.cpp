// The Burn button's first check, the burn options sheet fitted to the drive and disc, its
// switches and buttons, Eject and Erase of the drive panel, and the two polls.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <atomic>
#include <cstdlib>
#include <future>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Erase/EraseController.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/DiskWait.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/RecordedBurnSettings.h"
#include "tests/support/HangingTool.h"

namespace projectwindowtest {
namespace burnoptionssheettest {

using namespace platform::emulator;
using platform::kit::NotificationCenter;

// A data window that counts the hooks the sheet sends it and starts a burn as a subclass
// does: a handle with the window's settings, not yet burning.
class StartingWinCtlr final : public ReferenceDataWinCtlr {
  public:
    // The handle made by BSstartDiscBurn lives as long as the window, so a test must finish
    // reading window->BPRef before the window goes out of scope.
    ~StartingWinCtlr() override { BP_Delete(BPRef); }
    // Counted before the base class runs, which does the real fitting of the sheet. Tests call
    // this directly to refit the sheet to a disc record they have put in discInfo.
    void BSToggleSmartSwitch(QObject* sender) override {
        ++smartToggles;
        ReferenceDataWinCtlr::BSToggleSmartSwitch(sender);
    }
    // The base is not called: this stands in for a subclass's start. The sender is kept because
    // its tag picks the way the disc is closed. Tag 1, as on the Burn Disc button, gives
    // closeDiscMethod 1; a null sender or another tag gives 2, as when the worker poll passes the
    // window itself.
    void BSstartDiscBurn(QObject* sender) override {
        ++starts;
        startSender = sender;
        closeDiscMethod = sender != nullptr && platform::kit::tag(sender) == 1 ? 1 : 2;
        // The route sits in the bits above the low eight and the layout kind below them. Nothing
        // starts burning here; the setters only store what the sheet left in the window's fields,
        // so that a test can read it back from the handle.
        BPRef = BP_Create(kRouteToRecorders << 8 | kLayoutData, &runTimeSharedData, 1);
        BP_SetDstDevice(BPRef, dstDriveRef);
        // burningSpeed is wider than the engine's parameter, hence the narrowing. The speeds
        // compared in these tests are small multiples such as those shown as "8x".
        BP_SetWriteSpeed(BPRef, dstDriveRef, static_cast<uint16_t>(burningSpeed));
        BP_SetSAO(BPRef, useSAO);
        BP_SetSimulate(BPRef, simulateWrite);
    }
    // The pair is stored before the base handles the end of the sheet, so the code is on record
    // whatever the base then does with the sheet. Cancel is seen here as code 1.
    void sheetDidEndReturnCodeContextInfo(QDialog* sheet, int code, void* context) override {
        endedSheets.push_back({sheet, code});
        ReferenceDataWinCtlr::sheetDidEndReturnCodeContextInfo(sheet, code, context);
    }
    int smartToggles = 0;
    int starts = 0;
    QObject* startSender = nullptr;
    std::vector<std::pair<QDialog*, int>> endedSheets;
};

class BurnOptionsSheetTest : public ProjectWindowFixture {
  protected:
    // Looks a control up by its outlet name. The type defaults to QCheckBox because most lookups
    // here are for switches; other controls name their type.
    template <class T = QCheckBox>
    static T* Get(gui::BaseLayoutWinCtlr& w, const char* outlet) {
        return w.outlet<T>(QString::fromLatin1(outlet));
    }
    static QPushButton* Button(gui::BaseLayoutWinCtlr& w, const char* outlet) {
        return Get<QPushButton>(w, outlet);
    }
    // A disc record with only the fields the sheet reads.
    static gui::SharedDiscInfo Disc(uint8_t mediaType, uint8_t dvdSpec, uint8_t discStatus,
                                    bool overwritable = false) {
        // calloc zeroes the record, so each field not set below reads as 0. Room for one track is
        // added behind the header because the track entries follow it in the same block.
        auto* raw =
            static_cast<GDT_DiscInfo*>(std::calloc(1, sizeof(GDT_DiscInfo) + sizeof(GDT_OneTrack)));
        raw->mediaType = mediaType;
        raw->dvdSpec = dvdSpec;
        raw->discStatus = discStatus;
        raw->bOverwritable = overwritable ? 1 : 0;
        // The record came from calloc, so the shared pointer needs a deleter that calls free; the
        // default delete would not match. The const_cast is needed because the pointer is held as
        // const.
        return gui::SharedDiscInfo(
            raw, [](const GDT_DiscInfo* p) { std::free(const_cast<GDT_DiscInfo*>(p)); });
    }
    std::shared_ptr<EmulatedRecorder> RecorderOf(uint32_t ref) const {
        return registry->Recorder(IdOf(ref));
    }
    // rfind with position 0 tries the match at the start of the call only, so "mount " is not
    // found inside "unmount ...". CallCount matches in the same way.
    bool Called(const std::string& prefix) const {
        for (const std::string& call : mounts->Calls())
            if (call.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Burn pressed twice answers no both times, being one Burn that waits in a sheet saying
    // `text`.
    void ExpectBurnWaitsWith(gui::BaseLayoutWinCtlr& window, const QString& text) {
        // The first press starts the wait and the second finds it under way. Both answer no, since
        // the answer to a press that has to wait comes later, through a fresh run of the checks.
        EXPECT_FALSE(window.BSburnDisc(nullptr));
        EXPECT_TRUE(gui::DiskWait::isWaiting(window.window()));
        EXPECT_FALSE(window.BSburnDisc(nullptr));
        // The sheet need not be up when BSburnDisc returns, so it is waited for before its label
        // is looked up.
        Until([&] { return window.window()->attachedSheet() != nullptr; }, "the waiting sheet");
        auto* label = window.window()->attachedSheet()->findChild<QLabel*>("diskWaitText");
        // A fatal assertion leaves this helper only, not the test that called it. It keeps the
        // next line from reading a null label.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
    }
    int CallCount(const std::string& prefix) const {
        int count = 0;
        for (const std::string& call : mounts->Calls())
            count += call.rfind(prefix, 0) == 0 ? 1 : 0;
        return count;
    }
};

// ---- fitting the sheet to the disc ----

TEST_F(BurnOptionsSheetTest, EachKindOfDvdGetsItsSwitchesAndDefaultButton) {
    // The plugged disc only gives the window a drive to work with. The rows below replace discInfo
    // by hand, so one DVD recorder serves for all of them.
    Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    // What the sheet should look like for one disc. The first two fields and inPlace describe the
    // disc, the others the expected result; Burn Session needs no field of its own, as it is
    // enabled exactly where it is the default.
    struct Row {
        uint8_t spec;
        bool blank;
        bool simulateShown;
        bool saoOn;
        bool burnDiscDefault;  // else Burn Session answers Return
        bool burnDiscEnabled;
        bool inPlace = false;  // DVD+RW, DVD-RAM, DVD-RW in restricted overwrite
    };
    // Spec 3 appears both with and without inPlace, with different results: the overwritable flag
    // decides, not the spec alone. In-place discs offer Burn Session only, blank or written. Spec
    // 2 when written is the case where both buttons are enabled while Burn Session is the default.
    const Row rows[] = {
        {5, true, false, false, false, false, true}, {5, false, false, false, false, false, true},
        {7, true, false, false, false, false, true}, {7, false, false, false, false, false, true},
        {3, true, false, false, false, false, true}, {3, false, false, false, false, false, true},
        {4, true, false, false, true, true},         {4, false, false, false, false, false},
        {6, true, false, true, true, true},          {6, false, false, true, false, false},
        {2, true, true, false, true, true},          {2, false, true, false, false, true},
        {8, true, true, true, true, true},           {8, false, true, true, false, true},
        {3, true, true, false, true, true},          {3, false, true, false, true, true},
    };
    QCheckBox* simulate = Get(*window, "BSsimulateSwitch");
    QCheckBox* sao = Get(*window, "BSsaoSwitch");
    QPushButton* disc = Button(*window, "BSburnDiscButton");
    QPushButton* session = Button(*window, "BSburnSessionButton");
    const QKeySequence ctrlS(Qt::CTRL | Qt::Key_S);
    const QKeySequence ctrlD(Qt::CTRL | Qt::Key_D);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "dvdSpec " << int{row.spec}
                                        << (row.inPlace ? " in place" : "")
                                        << (row.blank ? " blank" : " written"));
        // Status 0 stands for the blank rows and 2 for the written ones.
        window->discInfo = Disc(1, row.spec, row.blank ? 0 : 2, row.inPlace);
        // The state is set against the expected result where that is possible: useSAO starts as
        // the opposite, simulate starts on and shown, both buttons start enabled. Otherwise a row
        // could pass on what the row before it left behind.
        window->simulateWrite = true;
        window->useSAO = !row.saoOn;
        simulate->show();
        disc->setEnabled(true);
        session->setEnabled(true);
        window->BSToggleSmartSwitch(nullptr);
        EXPECT_EQ(!simulate->isHidden(), row.simulateShown);
        EXPECT_EQ(simulate->isEnabled(), row.simulateShown);
        // Hiding the switch must also clear the setting, or a simulated write would stay on with
        // no visible way to turn it off. Where the switch is shown, the value is left unchecked.
        if (!row.simulateShown)
            EXPECT_FALSE(window->simulateWrite);
        EXPECT_EQ(sao->isChecked(), row.saoOn);
        EXPECT_EQ(window->useSAO, row.saoOn);
        // On a DVD the disc decides about session at once, so the switch shows the outcome but
        // cannot be clicked, even in rows where it is on.
        EXPECT_FALSE(sao->isEnabled());
        EXPECT_EQ(disc->isDefault(), row.burnDiscDefault);
        EXPECT_EQ(session->isDefault(), !row.burnDiscDefault);
        EXPECT_EQ(disc->isEnabled(), row.burnDiscEnabled);
        // The two buttons are not mirror images. Burn Session is enabled only as the default,
        // while Burn Disc can be enabled beside it, as for spec 2 when written.
        EXPECT_EQ(session->isEnabled(), !row.burnDiscDefault);
        // The button that does not answer Return gets a shortcut in its place, and the default one
        // has none. For spec 4 blank, Burn Disc is the default, so Burn Session takes Ctrl+S; for
        // spec 4 written, Burn Disc takes Ctrl+D.
        EXPECT_EQ(row.burnDiscDefault ? session->shortcut() : disc->shortcut(),
                  row.burnDiscDefault ? ctrlS : ctrlD);
        EXPECT_TRUE((row.burnDiscDefault ? disc : session)->shortcut().isEmpty());
    }

    // A CD leaves the start buttons as they were given and shows the simulate switch.
    window->discInfo = Disc(0, 0, 0);
    disc->setEnabled(true);
    session->setEnabled(true);
    // The last row left the switch shown, so it is hidden by hand to prove that fitting the sheet
    // to a CD brings it back.
    simulate->hide();
    window->BSToggleSmartSwitch(nullptr);
    EXPECT_TRUE(disc->isEnabled());
    EXPECT_TRUE(session->isEnabled());
    EXPECT_FALSE(simulate->isHidden());
    EXPECT_TRUE(sao->isEnabled());

    // A DVD-Video layout on an appendable DVD-R burns the whole disc.
    window->formatType = 64;
    // The same record as the written spec 2 row above, where Burn Session was the default. Only
    // formatType differs, and it turns the result round: Burn Disc is the default and Burn Session
    // is disabled.
    window->discInfo = Disc(1, 2, 2);
    window->BSToggleSmartSwitch(nullptr);
    EXPECT_TRUE(disc->isDefault());
    EXPECT_FALSE(session->isEnabled());
}

TEST_F(BurnOptionsSheetTest, TheSmartSwitchTakesBufferUnderrunProtectionWhereTheDriveHasIt) {
    const uint32_t proof = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // The second drive differs from the first in the one property under test. Its two speeds work
    // out as 1408 and 704, and bufferUnderrunFree is cleared to make driveSupportBurnProof answer
    // false.
    RecorderModel old = CdRecorderModel();
    old.cdWriteSpeeds = {{8 * 176, 0}, {4 * 176, 0}};
    old.bufferUnderrunFree = false;
    const uint32_t plain = Plug(old, MakeBlankMedium(BlankKind::CdR));
    gui::DeviceListManager& drives = Launch();
    ASSERT_TRUE(drives.driveSupportBurnProof(drives.getIndexOfDeviceByRef(proof)));
    ASSERT_FALSE(drives.driveSupportBurnProof(drives.getIndexOfDeviceByRef(plain)));
    auto window = OpenWindow<StartingWinCtlr>();
    // The window must start on the drive with the protection, because the first half of the test
    // never sets dstDriveRef itself.
    ASSERT_EQ(window->dstDriveRef, proof);
    QCheckBox* smart = Get(*window, "BSsmartSwitch");
    QCheckBox* underrun = Get(*window, "BSbufferUnderrunSwitch");
    // click() flips the switch, so this turns the smart switch on and the next click turns it off.
    // While it is on, it holds the underrun switch ticked and locks both that switch and the
    // session-at-once one.
    smart->click();
    EXPECT_TRUE(underrun->isChecked());
    EXPECT_FALSE(underrun->isEnabled());
    EXPECT_TRUE(window->bufferUnderRunOn);
    EXPECT_FALSE(Get(*window, "BSsaoSwitch")->isEnabled());
    smart->click();
    EXPECT_TRUE(underrun->isEnabled());
    EXPECT_TRUE(Get(*window, "BSsaoSwitch")->isEnabled());
    // Leaving smart mode unlocks the switch but keeps its tick, so this one click turns the
    // protection off.
    underrun->click();
    EXPECT_FALSE(window->bufferUnderRunOn);

    // Without the protection the switch is off and cannot be turned on.
    window->dstDriveRef = plain;
    // Smart mode again, now over the drive without the protection. It must not force the setting
    // on as it did before, only lock the switch.
    smart->click();
    EXPECT_FALSE(underrun->isChecked());
    EXPECT_FALSE(underrun->isEnabled());
    EXPECT_FALSE(window->bufferUnderRunOn);
}

TEST_F(BurnOptionsSheetTest, CdTextNeedsSessionAtOnce) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    QCheckBox* cdText = Get(*window, "BScdTextSwitch");
    QCheckBox* sao = Get(*window, "BSsaoSwitch");
    // This layout has no CD-Text, so the sheet would keep the switch away. It is shown and enabled
    // by hand because click() does nothing on a disabled button.
    cdText->show();
    cdText->setEnabled(true);
    EXPECT_FALSE(sao->isChecked());
    cdText->click();
    EXPECT_TRUE(window->useCDText);
    EXPECT_TRUE(sao->isChecked());
    EXPECT_TRUE(window->useSAO);
    // The rule holds in both directions: CD-Text pulled session at once on, and turning session at
    // once off now drops CD-Text, in the switch and in the field.
    sao->click();
    EXPECT_FALSE(window->useSAO);
    EXPECT_FALSE(cdText->isChecked());
    EXPECT_FALSE(window->useCDText);
    // Without CD-Text in the layout the switch stays away.
    window->useCDText = false;
    window->BSToggleSmartSwitch(nullptr);
    EXPECT_TRUE(cdText->isHidden());
    EXPECT_FALSE(cdText->isEnabled());
}

TEST_F(BurnOptionsSheetTest, SimulatingLeavesNothingToVerify) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    // Set before the window opens, so that the Burn below ticks verify from the stored preference.
    // It is a shared default, so the test removes it at its end to keep it from reaching other
    // tests.
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQVerifyDataKey);
    auto window = OpenWindow<StartingWinCtlr>();
    QCheckBox* simulate = Get(*window, "BSsimulateSwitch");
    QCheckBox* verify = Get(*window, "BSverifyDataSwitch");
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    EXPECT_TRUE(verify->isChecked());
    simulate->click();
    EXPECT_TRUE(window->simulateWrite);
    EXPECT_FALSE(verify->isChecked());
    EXPECT_FALSE(verify->isEnabled());
    // Turning simulate off gives the verify switch back but does not restore its tick; the user
    // has to ask for verifying again.
    simulate->click();
    EXPECT_FALSE(window->simulateWrite);
    EXPECT_TRUE(verify->isEnabled());
    EXPECT_FALSE(verify->isChecked());
    // A Burn with simulate on leaves verify off and disabled.
    simulate->click();
    // The stored preference is still true and each Burn reads it, so this shows that simulate
    // takes precedence over the preference.
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    EXPECT_FALSE(verify->isChecked());
    EXPECT_FALSE(verify->isEnabled());
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQVerifyDataKey);
}

TEST_F(BurnOptionsSheetTest, OnlyVerifiableLayoutsShowTheVerifySwitch) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    platform::kit::UserDefaults::standard().setBoolForKey(true, gui::PYQVerifyDataKey);
    // One window of each reference kind goes through the same Burn, with the preference on. A
    // switch left unticked therefore comes from the layout type and not from the preference.
    for (const ReferenceKind& kind : referenceKinds()) {
        SCOPED_TRACE(kind.documentType);
        std::unique_ptr<ReferenceWinCtlr> window = kind.make();
        window->showWindow();
        ASSERT_TRUE(window->BSburnDisc(nullptr));
        const int32_t type = window->currentLayoutType;
        // These layout types have no verify step to offer. For them the switch must be unticked
        // and disabled as well as hidden, so that a hidden tick cannot ask for a verify.
        const bool hidden = type == 2 || type == 6 || type == 8 || type == 10 || type == 12;
        QCheckBox* verify = Get(*window, "BSverifyDataSwitch");
        EXPECT_EQ(verify->isHidden(), hidden);
        EXPECT_EQ(verify->isChecked(), !hidden);
        EXPECT_EQ(verify->isEnabled(), !hidden);
    }
    auto dvdVideo = OpenWindow<ReferenceDataWinCtlr>();
    // A data window normally offers verify; format 64, the DVD-Video layout, takes it away
    // although the window class is the same.
    dvdVideo->formatType = 64;
    ASSERT_TRUE(dvdVideo->BSburnDisc(nullptr));
    EXPECT_TRUE(Get(*dvdVideo, "BSverifyDataSwitch")->isHidden());
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQVerifyDataKey);
}

// ---- the Burn button's first check ----

TEST_F(BurnOptionsSheetTest, ABusyDestinationIsRefusedWithTheDrawersClosed) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    auto* drawer = Get<platform::kit::Drawer>(*window, "optionsDrawer");
    drawer->open();
    // This first Burn succeeds and fills discInfo. Without it, the null discInfo expected after
    // the refusal would prove nothing.
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    ASSERT_NE(window->discInfo, nullptr);
    // Opened once more so that the drawer is open at the refusal, whatever the first Burn did with
    // it.
    drawer->open();
    drives.updateStatusStatus(recorder, gui::kDriveBusy);
    // Both flags are set opposite to the values expected after the refusal, to show that
    // BSburnDisc resets them before it turns the Burn down.
    window->cancelConvert = true;
    window->needShowDataProcessProgBar = false;
    const int beeps = platform::kit::beepCount();
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(drawer->state(), platform::kit::Drawer::State::Closed);
    EXPECT_EQ(window->discInfo, nullptr);
    // A refusal leaves the drive's state alone: the busy mark belongs to whatever is using the
    // drive, and setting it to ready here would let a second job in.
    EXPECT_EQ(drives.statusOfDevice(recorder), gui::kDriveBusy);
    EXPECT_FALSE(window->cancelConvert);
    EXPECT_TRUE(window->needShowDataProcessProgBar);
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Drive Busy"));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Device In Use"));
    EXPECT_EQ(alerts.shown().back().buttons, QStringList{"OK"});
    EXPECT_EQ(platform::kit::beepCount(), beeps + 1);
}

TEST_F(BurnOptionsSheetTest, ARecorderWithoutADiscAsksForOne) {
    Plug(CdRecorderModel(), nullptr);
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Media Not Found"));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Insert Media"));
    // With no disc there is nothing to unmount, so the check must end before it reaches the
    // system's tools.
    EXPECT_FALSE(Called("unmount"));
}

TEST_F(BurnOptionsSheetTest, WithASheetUpTheRefusalShowsNothingAndDoesNotBeep) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    // Any sheet will do to occupy the window; this one has nothing to do with the Burn. The counts
    // below are taken after it is up, so that only the Burn's own effects are compared.
    ASSERT_TRUE(
        platform::kit::Sheet::begin(Get<QDialog>(*window, "PSWindow"), window->window(), {}));
    drives.updateStatusStatus(recorder, gui::kDriveBurning);
    const size_t shown = alerts.shown().size();
    const int beeps = platform::kit::beepCount();
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    // The predicate is never true, so this just runs the event loop for a short while. An alert
    // queued for later would show up in that time and fail the comparison.
    testsupport::pumpUntil([] { return false; }, 20);
    EXPECT_EQ(alerts.shown().size(), shown);
    EXPECT_EQ(platform::kit::beepCount(), beeps);
    EXPECT_EQ(window->window()->attachedSheet(), Get<QDialog>(*window, "PSWindow"));
}

TEST_F(BurnOptionsSheetTest, ABurnUnmountsTheRecordersDiscButNothingForAnImage) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    // The image case comes first because the mount tools' call list cannot be emptied here: it
    // must still be empty after a Burn to an image, and only then does the recorder add to it.
    window->dstDriveRef = kImageFileDeviceRef;
    window->discInfo = nullptr;
    EXPECT_TRUE(window->BSburnDisc(nullptr));
    EXPECT_TRUE(mounts->Calls().empty());
    EXPECT_EQ(window->discInfo, nullptr);  // an image leaves it as it was
    window->dstDriveRef = recorder;
    EXPECT_TRUE(window->BSburnDisc(nullptr));
    EXPECT_TRUE(Called("unmount"));
    // The disc is released by the system but has to stay in the drive, since the burn is about to
    // write to it.
    EXPECT_FALSE(Called("eject"));
    EXPECT_FALSE(RecorderOf(recorder)->TrayOpen());
}

// A window that counts the Burns its base let go on, as a subclass's checks go on.
class CheckingWinCtlr final : public ReferenceDataWinCtlr {
  public:
    // The repeated check after a wait comes through this override too. That is how a test sees a
    // waiting Burn go on: the presses themselves answered false and added nothing, then wentOn
    // becomes 1.
    bool BSburnDisc(QObject* sender) override {
        const bool goesOn = ReferenceDataWinCtlr::BSburnDisc(sender);
        wentOn += goesOn ? 1 : 0;
        return goesOn;
    }
    int wentOn = 0;
};

// The system's unmount of a mounted disc, held open by the test until it answers.
class HeldUnmount {
  public:
    HeldUnmount() {
        // The runner is called on a worker thread and blocks there until Answer sets the promise,
        // while the test goes on with the event loop. It captures this, so the worker must have
        // ended before the object is destroyed.
        previous_ = gui::DiskWait::setRunner([this](uint32_t, gui::DiskRequest request) {
            ++requests;
            EXPECT_EQ(request, gui::DiskRequest::Unmount);
            // A promise gives out its future once, so one HeldUnmount serves one request. For the
            // same reason Answer may be called only once.
            return answer_.get_future().get();
        });
    }
    // The runner is shared by the whole process, so the former one is put back for whatever waits
    // next.
    ~HeldUnmount() { gui::DiskWait::setRunner(previous_); }
    void Answer(gui::DiskAnswer answer) { answer_.set_value(answer); }
    // Atomic because the worker counts while the test thread reads.
    std::atomic<int> requests{0};

  private:
    gui::DiskWait::Runner previous_;
    std::promise<gui::DiskAnswer> answer_;
};

// A window over a recorder whose blank disc the system has mounted.
class MountedDiscTest : public BurnOptionsSheetTest {
  protected:
    std::unique_ptr<CheckingWinCtlr> OpenOverMountedDisc() {
        Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        Launch();
        auto window = OpenWindow<CheckingWinCtlr>();
        // Marked as mounted only after the window is open, so that the Burn is the first thing in
        // the test to meet a mounted disc.
        mounts->SetMounted(true);
        return window;
    }
};

TEST_F(MountedDiscTest, ABurnWaitsInASheetForTheUnmountThenGoesOn) {
    auto window = OpenOverMountedDisc();
    HeldUnmount system;
    ExpectBurnWaitsWith(*window, QStringLiteral("Unmounting Disc"));
    EXPECT_EQ(window->wentOn, 0);
    // The state has to change before the answer is given: the answer makes the checks run again,
    // and they must find the disc unmounted to let the Burn go on.
    mounts->SetMounted(false);
    system.Answer(gui::DiskAnswer::Yes);
    // The checks run again over the unmounted disc, and the subclass's go on after them.
    Until([&] { return window->wentOn == 1; }, "the Burn goes on");
    EXPECT_EQ(window->window()->attachedSheet(), nullptr);
    EXPECT_NE(window->discInfo, nullptr);
    // Two presses led to one unmount request, so the second press joined the wait and did not
    // start another.
    EXPECT_EQ(system.requests.load(), 1);
    EXPECT_TRUE(alerts.shown().empty());
    // The next Burn finds the disc unmounted and goes on at once.
    EXPECT_TRUE(window->BSburnDisc(nullptr));
    Until([] { return platform::kit::liveWorkers() == 0; }, "the worker ends");
}

TEST_F(MountedDiscTest, ABurnWhoseUnmountTheSystemNeverAnswersIsRefusedWithAnAlert) {
    auto window = OpenOverMountedDisc();
    {
        // The inner block ends only when the worker has finished. The destructor then puts the old
        // runner back with nobody left inside the held one.
        HeldUnmount system;
        EXPECT_FALSE(window->BSburnDisc(nullptr));
        system.Answer(gui::DiskAnswer::NoAnswer);
        Until([&] { return !alerts.shown().empty(); }, "the alert");
        // The alert is on record before its answer has been handled. discInfo is cleared in that
        // later step, so it gets a wait of its own.
        Until([&] { return window->discInfo == nullptr; }, "the alert answered");
        Until([] { return platform::kit::liveWorkers() == 0; }, "the worker ends");
    }
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("System Not Answering"));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Unmount Not Answered"));
    EXPECT_EQ(window->discInfo, nullptr);
    EXPECT_FALSE(gui::DiskWait::isWaiting(window->window()));
    EXPECT_EQ(window->wentOn, 0);
}

// A Burn pressed while the drive list still reads the recorder (its disc, or its empty tray,
// held back by the drive until a file exists) waits in a sheet for that read, then goes on
// or, when the read found no disc, says so. Drive time stands: the drive list reads the
// drive again and again, and gives up only when the test moves the time on.
class DiscBeingReadTest : public BurnOptionsSheetTest {
  protected:
    // A launch whose recorder (with a blank disc when `disc`) is still reading it; the
    // window over it.
    std::unique_ptr<CheckingWinCtlr> WhileTheDriveIsRead(bool disc) {
        // The order matters. The recorder is plugged in empty, so the launch has no disc to read;
        // it is then held not ready, and the disc goes in last. A disc present at launch could
        // have been read before the hold took effect.
        recorder = Plug(CdRecorderModel(), nullptr);
        drives = &Launch();
        auto window = OpenWindow<CheckingWinCtlr>();
        RecorderOf(recorder)->InjectNotReadyUntil((dir.Path() / "spun-up").string());
        if (disc)
            RecorderOf(recorder)->Insert(MakeBlankMedium(BlankKind::CdR));
        // Starts the read that the Burn will have to wait for. The check below makes sure it is
        // still running when the window is handed to the test.
        drives->checkDiskStatusProgressRefresh(recorder, false);  // as a disc's arrival does
        EXPECT_TRUE(drives->isReadingDisc(recorder));
        return window;
    }
    void BurnWhileTheDriveIsRead(bool disc) {
        auto window = WhileTheDriveIsRead(disc);
        ExpectBurnWaitsWith(*window, QStringLiteral("Reading Disc"));
        EXPECT_TRUE(alerts.shown().empty());
        // The drive list must have seen the drive becoming ready and kept on trying. The sheet
        // still being up afterwards shows that a not-ready answer does not end the wait.
        UntilBecomingReady();
        EXPECT_TRUE(gui::DiskWait::isWaiting(window->window()));
        // The file's existence is what releases the drive; its content does not matter. The next
        // read succeeds and the wait ends.
        dir.WriteFile("spun-up", "");
        Until([&] { return !gui::DiskWait::isWaiting(window->window()); }, "the read");
        EXPECT_FALSE(drives->isReadingDisc(recorder));
        // Both cases end the wait, but only a disc lets the Burn go on. With an empty tray wentOn
        // stays 0, discInfo stays null and the alert asks for a disc.
        EXPECT_EQ(window->wentOn, disc ? 1 : 0);
        EXPECT_EQ(window->discInfo != nullptr, disc);
        if (disc) {
            EXPECT_TRUE(alerts.shown().empty());
        } else {
            ExpectAlert("Media Not Found", "Insert Media");
        }
        Until([] { return platform::kit::liveWorkers() == 0; }, "the workers end");
    }
    // The first read found the drive becoming ready: drive time counts from there.
    void UntilBecomingReady() {
        Until(
            [&] { return drives->DDI_getReadiness(recorder) == gui::DiscReadiness::BecomingReady; },
            "the drive told becoming ready");
    }
    void ExpectAlert(const char* title, const char* message) {
        ASSERT_EQ(alerts.shown().size(), 1u);
        EXPECT_EQ(alerts.shown().back().title, QString::fromLatin1(title));
        EXPECT_EQ(alerts.shown().back().message, QString::fromLatin1(message));
    }
    // Leaves the wait by one of the sheet's buttons. The sheet and the waiting state must be gone
    // as soon as click() returns, without running the event loop, although the read itself may
    // still be going on.
    void Leave(CheckingWinCtlr& window, const char* button) {
        auto* leave = window.window()->attachedSheet()->findChild<QPushButton*>(button);
        ASSERT_NE(leave, nullptr);
        leave->click();
        EXPECT_EQ(window.window()->attachedSheet(), nullptr);
        EXPECT_FALSE(gui::DiskWait::isWaiting(window.window()));
    }
    int Commands(uint8_t opcode) const {
        int count = 0;
        // The empty check comes first because the opcode is read from the first byte of the
        // command.
        for (const LoggedCommand& command : RecorderOf(recorder)->CommandLog())
            count += !command.cdb.empty() && command.cdb[0] == opcode ? 1 : 0;
        return count;
    }

    // The clock is declared before the ScopedClock that refers to it, so it is built first and
    // destroyed last. Swapping the two members would leave the scope holding a clock that no
    // longer exists.
    testsupport::HeldClock held;
    engine::ScopedClock useHeld{held};
    uint32_t recorder = 0;
    gui::DeviceListManager* drives = nullptr;
};

TEST_F(DiscBeingReadTest, ABurnWaitsForTheDiscBeingReadThenGoesOn) {
    BurnWhileTheDriveIsRead(true);
}

TEST_F(DiscBeingReadTest, ABurnWaitsForTheEmptyTrayBeingReadThenAsksForADisc) {
    BurnWhileTheDriveIsRead(false);
}

// A disc that never becomes ready is told as such, not as no disc; the next Burn asks the
// drive again, and its wait is left with Cancel.
TEST_F(DiscBeingReadTest, ADiscThatNeverBecomesReadyIsToldAsSuch) {
    auto window = WhileTheDriveIsRead(true);
    ExpectBurnWaitsWith(*window, QStringLiteral("Reading Disc"));
    UntilBecomingReady();
    // Moves the held clock past the whole allowance in one step, given in milliseconds. It has to
    // come after UntilBecomingReady: the allowance counts from that moment, so time added earlier
    // would not count towards it.
    held.Advance(gui::DeviceListManager::kBecomingReadySeconds * 1000);
    Until([&] { return !gui::DiskWait::isWaiting(window->window()); }, "the drive list gives up");
    ExpectAlert("Disc Not Ready", "Disc Not Ready Message");
    EXPECT_EQ(window->wentOn, 0);

    // Giving up is not remembered as a final answer. This press starts a new read and a new wait,
    // although nothing about the disc has changed.
    ExpectBurnWaitsWith(*window, QStringLiteral("Reading Disc"));
    EXPECT_TRUE(drives->isReadingDisc(recorder));
    Leave(*window, "diskWaitCancel");
    EXPECT_EQ(alerts.shown().size(), 1u);
    // Cancel ended the wait but not the read behind it. Releasing the drive lets that worker
    // finish, and the checks after it show that a read finishing late neither revives the Burn nor
    // adds an alert.
    dir.WriteFile("spun-up", "");
    Until([] { return platform::kit::liveWorkers() == 0; }, "the workers end");
    EXPECT_EQ(window->wentOn, 0);
    EXPECT_EQ(alerts.shown().size(), 1u);
}

// Eject ends the wait at once and moves the tray as the panel's Eject does.
TEST_F(DiscBeingReadTest, EjectEndsTheWaitAndEjects) {
    auto window = WhileTheDriveIsRead(true);
    ExpectBurnWaitsWith(*window, QStringLiteral("Reading Disc"));
    // Opcode 0x1B is the SCSI command that moves the tray. The count is taken before the click, so
    // that waiting for a higher one tells this eject from earlier commands.
    const int ejects = Commands(0x1B);
    Leave(*window, "diskWaitEject");
    Until([&] { return Commands(0x1B) > ejects; }, "the eject sent");
    dir.WriteFile("spun-up", "");
    Until([] { return platform::kit::liveWorkers() == 0; }, "the workers end");
    EXPECT_EQ(window->wentOn, 0);
    EXPECT_TRUE(alerts.shown().empty());
}

// A tray left open (as an erase or a burn leaves it) is told as an open tray, asked of the
// drive again at the Burn.
TEST_F(BurnOptionsSheetTest, AnOpenTrayIsToldAsSuch) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<CheckingWinCtlr>();
    // The tray is opened through the engine call and not through the window's Eject button, so the
    // drive list has to find out about it by itself; the wait below is for that.
    GDT_Eject(recorder, nullptr, true);
    Until([&] { return drives.DDI_getReadiness(recorder) == gui::DiscReadiness::TrayOpen; },
          "the open tray read");
    // The refusal comes at once but the alert does not, since the drive is asked again first. That
    // is why the alert is waited for here and not read directly.
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Tray Opened"));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Close Tray"));
    EXPECT_EQ(window->wentOn, 0);
}

TEST_F(BurnOptionsSheetTest, ACopyChecksItsSource) {
    const uint32_t destination = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t source = Plug(CdRecorderModel(), AudioCd(1));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<ReferenceCDCopyWinCtlr>();
    window->dstDriveRef = destination;
    window->srcDriveRef = source;
    // The destination is free and holds a blank disc, so a refusal can only come from the source.
    drives.updateStatusStatus(source, gui::kDriveBusy);
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Source Device In Use"));
    // With an image as the source the drive check no longer applies, but no image file has been
    // chosen yet, so the copy is refused for that reason.
    window->srcDriveRef = kImageFileDeviceRef;
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("Choose Source Image"));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Select Image"));
}

// ---- presenting and cancelling the sheet ----

TEST_F(BurnOptionsSheetTest, CancelReadiesBothDrivesAndMountsTheirDiscs) {
    const uint32_t destination = Plug(CdRecorderModel(), AudioCd(1));
    const uint32_t source = Plug(CdRecorderModel(), AudioCd(2));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    window->dstDriveRef = destination;
    window->srcDriveRef = source;
    // Both drives are marked as burning and the destination pop-up is disabled by hand, as they
    // would be with a burn at hand. Cancel has to undo this state.
    drives.updateStatusStatus(destination, gui::kDriveBurning);
    drives.updateStatusStatus(source, gui::kDriveBurning);
    Get<platform::kit::PopUpButton>(*window, "layoutDstDriveButton")->setEnabled(false);
    window->presentBurnOptionSheet();
    auto* sheet = Get<QDialog>(*window, "burnOptionSheet");
    ASSERT_EQ(window->window()->attachedSheet(), sheet);
    // Presenting the sheet calls the smart switch hook twice. A subclass that overrides the hook
    // must therefore stand being called more than once for one sheet.
    EXPECT_EQ(window->smartToggles, 2);
    for (const char* name :
         {"BSburnDiscButton", "BSburnSessionButton", "BScancelBurnOptionsButton"})
        EXPECT_TRUE(Button(*window, name)->isEnabled()) << name;
    // Created just before the click, so that notifications posted while the sheet was being set up
    // are not counted.
    testsupport::NotificationRecorder posted({gui::PYQ_DeviceStatusChangedNotification});
    Button(*window, "BScancelBurnOptionsButton")->click();
    EXPECT_EQ(drives.statusOfDevice(destination), gui::kDriveReady);
    EXPECT_EQ(drives.statusOfDevice(source), gui::kDriveReady);
    EXPECT_GE(posted.count(gui::PYQ_DeviceStatusChangedNotification), 1);
    EXPECT_TRUE(Get<platform::kit::PopUpButton>(*window, "layoutDstDriveButton")->isEnabled());
    // Neither disc is mounted: the system's tools mount them off the main thread, in turn.
    Until([&] { return CallCount("mount ") == 2; }, "both discs mounted");
    Until([&] { return !window->endedSheets.empty(); }, "the sheet ends");
    EXPECT_EQ(window->endedSheets.back(), std::make_pair(sheet, 1));
    EXPECT_EQ(window->window()->attachedSheet(), nullptr);
}

TEST_F(BurnOptionsSheetTest, CancelMountsNoBlankDisc) {
    const uint32_t destination = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    window->dstDriveRef = destination;
    window->srcDriveRef = kImageFileDeviceRef;
    window->presentBurnOptionSheet();
    // Called directly with a null sender, so Cancel must not depend on the button that normally
    // sends it.
    window->BSCancelSheet(nullptr);
    // The blank disc has nothing on it to mount, and the image source is no drive. The space after
    // "mount" is part of the prefix, as in the test above.
    EXPECT_FALSE(Called("mount "));
}

TEST_F(BurnOptionsSheetTest, CancelInAnMp3WindowPointsTheQueuedFilesBackAtTheirSources) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    auto window = OpenWindow<ReferenceMp3WinCtlr>();
    ReferenceMp3LayoutModel* mp3 = window->mp3Tree();
    ASSERT_NE(mp3->treeData(), nullptr);
    // A queued file as the layout holds it: a node under the tree's root, made for
    // /music/song.wav.
    FS_Node* song =
        initNode("/music/song.wav", "song.wav", GetRootTreeNode(mp3->treeData()), false);
    ASSERT_NE(song, nullptr);
    // The dictionary gives a path for this node that differs from the one it was made with, so an
    // exchange of the two can be seen.
    mp3->encodeNodeDict()[song] = QStringLiteral("/tmp/encoded/song.mp3");
    mp3->autorun = true;
    testsupport::NotificationRecorder posted({gui::PYQ_FilesAddedNotification});
    window->BSCancelSheet(nullptr);
    EXPECT_EQ(mp3->swaps, 1);
    EXPECT_FALSE(mp3->autorun);
    // After Cancel the node carries the path the dictionary held for it: made for /music/song.wav,
    // it now reads /tmp/encoded/song.mp3. swaps being 1 matters too, as a second exchange could
    // turn the result back.
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(song)),
              QStringLiteral("/tmp/encoded/song.mp3"));
    EXPECT_EQ(posted.count(gui::PYQ_FilesAddedNotification), 1);
}

// ---- Eject and Erase ----

TEST_F(BurnOptionsSheetTest, EjectClosesAnOpenTrayAndEjectsFromAClosedOne) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    // Opened on the emulated drive directly, so the first press of the button meets an open tray
    // and has to close it.
    RecorderOf(recorder)->OpenTray();
    // The tray moves on a worker: the window goes on meanwhile.
    Button(*window, "layoutEjectButton")->click();
    Until([&] { return !RecorderOf(recorder)->TrayOpen(); }, "the tray closed");
    // The first tray worker must be done before the button is pressed again, or the second press
    // would meet a drive still at work.
    Until([] { return platform::kit::liveWorkers() == 0; }, "the worker ends");
    EXPECT_FALSE(Called("unmount"));
    // Closing the tray makes the drive list read the disc again; the second press should come when
    // that has settled.
    WaitForDiscs();
    Button(*window, "layoutEjectButton")->click();
    Until([&] { return RecorderOf(recorder)->TrayOpen(); }, "the disc ejected");
    Until([] { return platform::kit::liveWorkers() == 0; }, "the worker ends");
    EXPECT_TRUE(Called("unmount"));
}

TEST_F(BurnOptionsSheetTest, TheEraseDialogHangsThirtyPointsBelowTheTopCentred) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    // A fixed size and place give the dialog a known window to hang from.
    window->window()->setGeometry(220, 160, 700, 540);
    Button(*window, "layoutEraseButton")->click();
    ASSERT_NE(gui::g_eraseController, nullptr);
    EXPECT_EQ(gui::g_eraseController->deviceRef(), recorder);
    const QRect project = window->window()->frame();
    const QRect erase = gui::g_eraseController->window()->frame();
    EXPECT_TRUE(gui::g_eraseController->window()->isVisible());
    // These frames count y upwards, so y plus height is the top edge. With the project window's
    // top at 700, the dialog's top must be at 670.
    EXPECT_EQ(erase.y() + erase.height(), project.y() + project.height() - 30);
    // Halving widths rounds to whole points, so the centres may differ by a little.
    EXPECT_LE(std::abs(erase.center().x() - project.center().x()), 2);
    // The controller is global and would outlive this test and its window if it were not released
    // here.
    gui::g_eraseController.reset();
}

// ---- the two polls ----

TEST_F(BurnOptionsSheetTest, TheWaitForABlankDiscEjectsWrittenOnesUntilABlankOneComes) {
    const uint32_t recorder = Plug(CdRecorderModel(), AudioCd(1));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    ASSERT_EQ(window->dstDriveRef, recorder);
    auto* wait = Get<QDialog>(*window, "PSWaitWindow");
    auto* ok = Button(*window, "PSWaitOKButton");
    // Disabled first, so that finding it enabled later proves that the poll did it.
    ok->setEnabled(false);
    ASSERT_TRUE(platform::kit::Sheet::begin(wait, window->window(), {}));
    // The test polls by hand: a ticking timer's next look can replace "Insert Blank Media"
    // before a busy test thread reads it. The timer only stands by for the window to stop.
    window->waitForDriveTimer =
        platform::kit::Timer::scheduled(1e9, true, [](platform::kit::Timer&) {});
    // The poll clears the timer when it is finished. The null check keeps a further call from
    // passing on a timer that is gone.
    const auto poll = [&] {
        if (window->waitForDriveTimer != nullptr)
            window->waitForDriveProgressFunction(*window->waitForDriveTimer);
    };

    // Two rounds show that the wait does not stop after one wrong disc: the poll rejects the next
    // written disc in the same way.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The look that finds the written disc ejects it and asks for a blank one.
        Until(
            [&] {
                poll();
                return Get<QLabel>(*window, "PSWaitTextField")->text() ==
                           QStringLiteral("Insert Blank Media") &&
                       ok->isEnabled();
            },
            "the sheet asks for a blank disc");
        // The tray moves on a worker, so it may open some time after the sheet has changed its
        // text. The next disc can go in only after that.
        Until([&] { return RecorderOf(recorder)->TrayOpen(); }, "the written disc ejected");
        ASSERT_TRUE(registry->Insert(IdOf(recorder), AudioCd(1)));
    }
    // A blank disc put in at once is not taken for the written one just ejected.
    Until(
        [&] {
            poll();
            return RecorderOf(recorder)->TrayOpen();
        },
        "the third written disc ejected");
    ASSERT_TRUE(registry->Insert(IdOf(recorder), MakeBlankMedium(BlankKind::CdR)));
    auto* sheet = Get<QDialog>(*window, "burnOptionSheet");
    Until(
        [&] {
            // Polling goes on until the wait sheet has given way to the options sheet, since the
            // new disc is first read and that takes more than one look.
            poll();
            return window->window()->attachedSheet() == sheet;
        },
        "the options sheet");
    EXPECT_EQ(window->waitForDriveTimer, nullptr);
    // The drive is marked as burning as soon as the options sheet is up, and the destination
    // pop-up is locked, so that the drive cannot be taken or changed while the user chooses.
    EXPECT_EQ(drives.statusOfDevice(recorder), gui::kDriveBurning);
    EXPECT_FALSE(Get<platform::kit::PopUpButton>(*window, "layoutDstDriveButton")->isEnabled());
    EXPECT_TRUE(Get(*window, "BSsaoSwitch")->isChecked());
    EXPECT_TRUE(Button(*window, "BSburnDiscButton")->isDefault());
    EXPECT_EQ(Button(*window, "BSburnSessionButton")->shortcut(),
              QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_FALSE(window->speedArray.empty());
    // Status 0 is the blank disc. Together with the closed tray it shows that the poll used the
    // new disc's record and not that of the written one ejected before.
    EXPECT_EQ(window->discInfo->discStatus, 0);
    EXPECT_FALSE(RecorderOf(recorder)->TrayOpen());
    EXPECT_FALSE(platform::kit::Sheet::isAttached(wait));
    // Cancelling takes the options sheet down and releases the drive before the fixture is torn
    // down.
    window->BSCancelSheet(nullptr);
    Until([] { return platform::kit::liveWorkers() == 0; }, "the eject workers end");
}

TEST_F(BurnOptionsSheetTest, TheWaitForTheWorkersStartsTheImageBurnOnce) {
    Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    ASSERT_EQ(window->dstDriveRef, kImageFileDeviceRef);
    // The timer callback gets a plain pointer because the unique_ptr stays with the test. The
    // window holds the timer, so the two go together.
    StartingWinCtlr* w = window.get();
    window->waitForThreadTimer = platform::kit::Timer::scheduled(
        1.0, true, [w](platform::kit::Timer& t) { w->waitForThreadTimerFunction(t); });
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(window->starts, 0);
    // Set by hand in place of the layout's workers. Until then the poll must not start anything,
    // which the pause above checks.
    window->threadsFinished = true;
    Until([&] { return window->starts == 1; }, "the burn starts");
    // More time with the event loop running, in which a timer still alive would start the burn a
    // second time.
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_EQ(window->starts, 1);
    EXPECT_EQ(window->waitForThreadTimer, nullptr);
    EXPECT_FALSE(window->threadsFinished);
    // No button was pressed, so the window stands as the sender. Its tag is not 1, which is why
    // closeDiscMethod comes out as 2.
    EXPECT_EQ(window->startSender, window->window());
    EXPECT_EQ(window->closeDiscMethod, 2);
}

// ---- what a start hands the engine ----

TEST_F(BurnOptionsSheetTest, TheStartHandsTheEngineTheSpeedAndOptionsSetInTheSheet) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    gui::DeviceListManager& drives = Launch();
    auto window = OpenWindow<StartingWinCtlr>();
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    const int index = drives.getIndexOfDeviceByRef(recorder);
    // BSburnDisc has to succeed first because it fills the discInfo read here. The speed mask is
    // worked out before setupSpeedSlider, which then fills speedArray.
    window->deviceSpeed = window->speedMaskForDisc(*window->discInfo, index);
    window->setupSpeedSlider(index);
    // With a single speed the slider would have nothing to choose, and the check of the chosen
    // speed would prove nothing.
    ASSERT_GE(window->speedArray.size(), 2u);
    window->presentBurnOptionSheet();
    auto* slider = Get<QSlider>(*window, "BSspeedSlider");
    // triggerAction moves the slider as a user's key press would, so the window's own handler runs
    // and sets burningSpeed to the first entry of speedArray.
    slider->triggerAction(QAbstractSlider::SliderToMinimum);
    const uint32_t chosen = window->burningSpeed;
    EXPECT_EQ(chosen, static_cast<uint32_t>(window->speedArray.front()));
    EXPECT_EQ(Get<QLabel>(*window, "BScurSpeedField")->text(), QStringLiteral("%1x").arg(chosen));
    Get(*window, "BSsaoSwitch")->click();
    Get(*window, "BSsimulateSwitch")->click();
    Button(*window, "BSburnDiscButton")->click();
    ASSERT_EQ(window->starts, 1);
    EXPECT_EQ(window->closeDiscMethod, 1);
    // The values are read back from the handle, not from the window's fields, so this covers the
    // whole way from the switches to what the engine was given.
    const std::optional<RecordedBurnSettings> settings = recordBurnSettings(window->BPRef);
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->destinations, std::vector<deviceRef>{recorder});
    EXPECT_EQ(settings->speed, chosen);
    EXPECT_TRUE(settings->sao);
    EXPECT_TRUE(settings->simulate);
    // The start here never burns, so nothing else would end it: Cancel makes the drive ready again
    // before the test closes.
    window->BSCancelSheet(nullptr);
}

}  // namespace burnoptionssheettest
}  // namespace projectwindowtest
