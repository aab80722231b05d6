// What the data window hands the burn engine, read back from the live handle of a started
// burn: the kind of job, the closing of the disc, XA and the cache on a DVD, and the start
// buttons' keys.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"

namespace datawindowtest {
namespace databurnsettings {

using namespace platform::emulator;

// Starts burns from a data window and checks the settings that reach the burn handle. A test plugs
// in a recorder, has Prepare load a folder and choose the destination, and then goes through
// SettingsOf, which applies a start button's settings and cancels, or BurnWith, which burns to the
// end. Both use Read to copy the values out of the pack behind window->BPRef, so that they can be
// compared after the sheet has closed.
struct Started {
    BurnType burnType = 0;
    bool closeDisc = false;
    bool xa = false;
    uint32_t cacheKB = 0;
    uint32_t imageKind = 0;
    int32_t closeDiscMethod = 0;
};

class DataBurnSettingsTest : public DataWindowFixture {
  protected:
    void SetUp() override {
        dir.WriteFile("layout/a.txt", "some data\n");
        dir.WriteFile("layout/sub/b.txt", "more data\n");
    }
    // The recorder must be plugged in before this, as its reference is the destination passed in.
    void Prepare(deviceRef destination) {
        NewWindow();
        LoadFolder("layout");
        ChooseFormat(512);
        // XA is on for every test, so a false read back later comes from the start itself and not
        // from the project.
        window->useCDXAFormat = true;
        ChooseDestination(destination);
    }
    // Burn, then `start` on the options sheet (a recorder). The settings are read as the
    // start left them before the engine ran (it sizes its own cache); the burn must succeed.
    Started BurnWith(const char* start) {
        window->BSburnDisc(nullptr);
        Started started;
        // A null start is for the ISO writer, which burns without showing the options sheet.
        if (start != nullptr) {
            Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
            window->outlet<QCheckBox>(QStringLiteral("BSverifyDataSwitch"))->setChecked(false);
            Button(start)->click();
        }
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        // Read while the result sheet is still up, since Read needs window->BPRef to name a valid
        // handle.
        started = Read();
        EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(),
                  "No Errors");
        Button("ASOkButton")->click();
        return started;
    }
    // The settings `start` would burn with; the sheet is then cancelled.
    Started SettingsOf(const char* start) {
        window->BSburnDisc(nullptr);
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        // Called directly instead of clicking the button, so the settings are filled in while the
        // sheet stays open to be cancelled.
        EXPECT_TRUE(window->applyBurnSettings(Button(start)));
        const Started started = Read();
        Button("BScancelBurnOptionsButton")->click();
        Until([&] { return !window->isBusy(); }, "idle");
        return started;
    }
    Started Read() {
        const myBP_Pack* pack = getValidBP_Pack(window->BPRef);
        // ASSERT_NE cannot be used in a function that returns a value, hence the check and the
        // early return.
        EXPECT_NE(pack, nullptr);
        if (pack == nullptr)
            return {};
        // The order must follow the fields of Started. The last value comes from the window, not
        // from the pack.
        return {pack->burnType, pack->bCloseDisc, pack->bISO9660XA, pack->shared.cacheSizeKB,
                pack->dstImageKind, window->closeDiscMethod};
    }
};

TEST_F(DataBurnSettingsTest, BurnDiscClosesACdAndKeepsXaAndTheCache) {
    const uint32_t cd = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Prepare(cd);
    const Started started = SettingsOf("BSburnDiscButton");
    EXPECT_EQ(started.burnType, 0x201u);
    EXPECT_TRUE(started.closeDisc);
    // Method 1 goes with Burn Disc and 2 with Burn Session, matching closeDisc true and false.
    EXPECT_EQ(started.closeDiscMethod, 1);
    EXPECT_TRUE(started.xa);
    EXPECT_EQ(started.cacheKB, window->burningSpeed * window->cacheMultiplier);
    ExpectIdle(cd);
}

TEST_F(DataBurnSettingsTest, BurnSessionLeavesTheDiscOpen) {
    const uint32_t cd = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Prepare(cd);
    const Started started = SettingsOf("BSburnSessionButton");
    EXPECT_FALSE(started.closeDisc);
    EXPECT_EQ(started.closeDiscMethod, 2);
    ExpectIdle(cd);
}

TEST_F(DataBurnSettingsTest, ADvdGetsNoXaAndEightTimesTheCache) {
    const uint32_t dvd = PlugAndLaunch(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdMinusR));
    Prepare(dvd);
    // If choosing a DVD had already turned the project's XA off, the false below would prove
    // nothing about the start.
    ASSERT_TRUE(window->useCDXAFormat);
    const Started started = SettingsOf("BSburnDiscButton");
    EXPECT_FALSE(started.xa);
    // Where speed times multiplier comes to 1,000 KB, a CD gets 1,000 and a DVD 8,000.
    EXPECT_EQ(started.cacheKB, window->burningSpeed * window->cacheMultiplier * 8);
    ExpectIdle(dvd);
}

TEST_F(DataBurnSettingsTest, TheIsoWriterStartsFromTheTimerAndKeepsTheClosingMethod) {
    PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Prepare(kIsoWriterDeviceRef);
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "out.iso").string());
    // No button picks a method on this path, so reading 1 back shows that the start left it alone.
    window->closeDiscMethod = 1;
    const Started started = BurnWith(nullptr);
    // A burn to a recorder gives 0x201 in the first test; the image file gives 0x101.
    EXPECT_EQ(started.burnType, 0x101u);
    EXPECT_EQ(started.imageKind, 2u);
    EXPECT_EQ(started.closeDiscMethod, 1);
}

TEST_F(DataBurnSettingsTest, ReturnIsBurnSessionAndCtrlDIsBurnDisc) {
    const uint32_t cd = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Prepare(cd);
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_TRUE(Button("BSburnSessionButton")->isDefault());
    // Return would do nothing on a default button that is disabled, so both properties are
    // checked.
    EXPECT_TRUE(Button("BSburnSessionButton")->isEnabled());
    EXPECT_FALSE(Button("BSburnDiscButton")->isDefault());
    EXPECT_EQ(Button("BSburnDiscButton")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle(cd);
}

}  // namespace databurnsettings
}  // namespace datawindowtest
