// The audio window's Burn on emulated recorders: its rules as a table, every refusal leaving
// the drive ready, the pop-up enabled and the list editable, and the discs it accepts.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>

#include <map>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/AudioWindow/AudioBurnRules.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/AudioWindow/AudioWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace audiowindowtest {
namespace audioburnchecks {

using namespace platform::emulator;
using gui::AudioBurnFacts;
using gui::AudioBurnVerdict;

TEST(AudioBurnRules, TheChecksInTheirOrder) {
    struct Case {
        const char* what;
        AudioBurnFacts facts;
        AudioBurnVerdict verdict;
    };
    // Read against the case labels, the values are: a list exists, its track count, a copy is
    // pending, the target is an image file, disc information is there, the disc is a DVD (1), and
    // the disc's state (0 blank, 1 closed, 2 appendable).
    const AudioBurnFacts blankCd{true, 3, false, false, true, 0, 0};
    // Several rows break more than one rule at once, which pins the order of the checks. A pending
    // copy wins over a closed DVD, an empty list wins over the image file, and the image file wins
    // over a closed DVD. Moving a check in the verdict function shows up as a failure in one of
    // these rows.
    const Case cases[] = {
        {"blank CD", blankCd, AudioBurnVerdict::Start},
        {"appendable CD", {true, 3, false, false, true, 0, 2}, AudioBurnVerdict::Start},
        {"empty list", {true, 0, false, false, true, 0, 0}, AudioBurnVerdict::NoTracks},
        {"empty list, image file", {true, 0, false, true, false, 0, 0},
         AudioBurnVerdict::NoTracks},
        {"copy pending before the disc", {true, 2, true, false, true, 1, 1},
         AudioBurnVerdict::CopyPending},
        {"image file: no disc needed", {true, 2, false, true, false, 1, 1},
         AudioBurnVerdict::ImageFile},
        {"no disc information", {true, 2, false, false, false, 0, 0},
         AudioBurnVerdict::StopSilently},
        {"no list", {false, 0, false, false, true, 0, 0}, AudioBurnVerdict::StopSilently},
        {"DVD", {true, 2, false, false, true, 1, 0}, AudioBurnVerdict::DvdMedia},
        {"DVD before closed", {true, 2, false, false, true, 1, 1}, AudioBurnVerdict::DvdMedia},
        {"closed CD", {true, 2, false, false, true, 0, 1}, AudioBurnVerdict::MediaClosed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gui::audioBurnVerdict(c.facts), c.verdict) << c.what;
}

using Disc = projectwindowtest::BurnCheckDisc;

class AudioBurnChecksTest : public AudioWindowFixture {
  protected:
    // Plugs one recorder per disc, launches, writes a session on the used ones, and opens a
    // window holding two tracks.
    void PlugDiscs(std::initializer_list<Disc> discs) {
        // The map is keyed by the name given in the disc's row, so refs["cd"] is the device
        // reference of the recorder called "cd".
        refs = PlugRecorders(discs);
        NewWindow();
        Tone("a.wav", 0.5);
        Tone("b.wav", 0.5);
        FillTracks({"a.wav", "b.wav"});
    }
};

TEST_F(AudioBurnChecksTest, AnEmptyListAndAPendingCopyAreRefused) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    ClearList(List().listData(), true);
    // Burn's result is compared with the title of the refusing alert; where a burn is accepted,
    // the tests expect an empty string instead.
    EXPECT_EQ(Burn("cd"), "No Audio Tracks Selected");
    EXPECT_EQ(alerts.shown().back().message, "Select Audio Track");
    ExpectIdle(refs["cd"]);
    // The image file gets the same refusal, since the track count is checked before the kind of
    // target.
    EXPECT_EQ(Burn(kImageFileDeviceRef), "No Audio Tracks Selected");
    ExpectIdle(refs["cd"]);

    FillTracks({"a.wav", "b.wav"});
    // Index 1 is the second track, as nodes count from 0. Its record now says that it comes from a
    // CD, which together with swapAudioToHD makes the burn wait for a copy.
    gui::AttachCDOriginTrackRecord(NodeAtIndex(List().listData(), 1),
                                   QStringLiteral("/media/cd/Track 02.wav"), QIcon());
    window->swapAudioToHD = true;
    EXPECT_EQ(Burn("cd"), "Audio Layout Busy");
    EXPECT_EQ(alerts.shown().back().message, "Please Wait for Audio");
    ExpectIdle(refs["cd"]);
    // Without copying the track is not waited for.
    window->swapAudioToHD = false;
    EXPECT_EQ(Burn("cd"), QString());
    // Acceptance is proven by the options sheet, which may come up after Burn has returned. It has
    // to be cancelled before the window can count as idle.
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    CancelOptions();
    ExpectIdle(refs["cd"]);
}

TEST_F(AudioBurnChecksTest, ADvdAndAClosedDiscAreRefusedAndEjected) {
    // Both recorders hang on one window, so the second refusal also shows that the first left the
    // window usable. The DVD is blank, which leaves its kind as the reason for the refusal.
    PlugDiscs({{"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank},
               {"closed", CdRecorderModel, BlankKind::CdR, Disc::Closed}});
    EXPECT_EQ(Burn("dvd"), "DVD Media Not Supported");
    EXPECT_EQ(alerts.shown().back().message, "Insert Writable CD");
    ExpectIdle(refs["dvd"]);
    // The tray is polled because it may open after the alert has been recorded.
    Until([&] { return TrayOpen("dvd"); }, "DVD ejected");
    EXPECT_EQ(Burn("closed"), "Media Is Closed");
    EXPECT_EQ(alerts.shown().back().message, "Insert Writable Media");
    ExpectIdle(refs["closed"]);
    Until([&] { return TrayOpen("closed"); }, "closed disc ejected");
}

TEST_F(AudioBurnChecksTest, WithASheetAttachedTheRefusalOnlyEjects) {
    PlugDiscs({{"closed", CdRecorderModel, BlankKind::CdR, Disc::Closed}});
    ChooseDestination(refs["closed"]);
    // Another sheet is up: no alert, but the tray still opens.
    auto* sheet = window->outlet<QDialog>(QStringLiteral("CDTWindow"));
    ASSERT_NE(sheet, nullptr);
    platform::kit::Sheet::begin(sheet, window->window(), [](int) {});
    // The alerts are counted from here, so that one shown earlier does not disturb the comparison.
    const size_t before = alerts.shown().size();
    window->BSburnDisc(nullptr);
    // A missing alert cannot be waited for with Until, so a late one gets a short time to appear
    // before the counts are compared.
    Settle(50);
    EXPECT_EQ(alerts.shown().size(), before);
    Until([&] { return TrayOpen("closed"); }, "closed disc ejected");
    // The test's own sheet is taken down before the idle check, so that the check sees the window
    // as the refusal left it.
    platform::kit::Sheet::end(sheet, 0);
    ExpectIdle(refs["closed"]);
}

TEST_F(AudioBurnChecksTest, AnAppendableCdIsAcceptedWithTheBurnDiscButtonAsDefault) {
    PlugDiscs({{"open", CdRecorderModel, BlankKind::CdR, Disc::Appendable}});
    EXPECT_EQ(Burn("open"), QString());
    // The drive is already marked as burning, and the destination control locked, while the
    // options sheet is still open. Cancelling has to undo both, or the drive would stay claimed
    // without a burn.
    EXPECT_EQ(DriveStatus(refs["open"]), gui::kDriveBurning);
    EXPECT_FALSE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_TRUE(window->outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch"))->isChecked());
    // The default button answers Return, so on an appendable disc Return closes the disc; burning
    // a session takes its own button or Ctrl+S.
    EXPECT_TRUE(Button("BSburnDiscButton")->isDefault());
    EXPECT_FALSE(Button("BSburnSessionButton")->isDefault());
    EXPECT_EQ(Button("BSburnSessionButton")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    CancelOptions();
    ExpectIdle(refs["open"]);
}

TEST_F(AudioBurnChecksTest, TheImageWriterSkipsTheDiscChecksAndLeavesTheDriveAlone) {
    PlugDiscs({{"closed", CdRecorderModel, BlankKind::CdR, Disc::Closed}});
    // The closed disc is chosen first on purpose: had the disc checks run for the image file, this
    // disc would have been refused and ejected, which the last line of the test rules out.
    ChooseDestination(refs["closed"]);
    window->cdImageWriterPath = PathOf("disc.qrz");
    EXPECT_EQ(Burn(kImageFileDeviceRef), QString());
    // A burn to a recorder marks the drive as burning by this point; here it must stay ready.
    EXPECT_EQ(DriveStatus(refs["closed"]), gui::kDriveReady);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    Button("ASOkButton")->click();
    ExpectIdle(refs["closed"]);
    EXPECT_FALSE(TrayOpen("closed"));
}

// A track whose file no longer holds sound is named before the engine would refuse it with a
// drive's sense text; the disc stays blank and the window editable.
TEST_F(AudioBurnChecksTest, ATrackWhoseFileHoldsNoSoundIsNamedBeforeTheBurn) {
    PlugDiscs({{"blank", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    // The file is overwritten after the list took it as a track, so the list still holds a record
    // made from real sound while the file now has nine bytes of text.
    dir.WriteFile("b.wav", "words now");
    const size_t before = alerts.shown().size();
    // The size pass runs on a worker: its alert may come before Burn returns or after.
    Burn("blank");
    Until([&] { return alerts.shown().size() > before; }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, "Invalid Audio Track(s)");
    // The test's string table is empty: the keys show.
    EXPECT_EQ(alerts.shown().back().message, "Unusable Tracks\nUnusable Track Line");
    ExpectIdle(refs["blank"]);
    // The refusal has to come before the options sheet, so no sheet may be left standing behind
    // the alert.
    EXPECT_FALSE(Attached("burnOptionSheet"));
}

}  // namespace audioburnchecks
}  // namespace audiowindowtest
