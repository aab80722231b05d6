// The MP3 CD window's Burn with the window's MP3 encoder: the drive's status through the
// encoding and the checks, the end of the encoding in each way, the refused discs, and the
// settings of an image-file burn.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>

#include <filesystem>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace mp3windowtest {
namespace mp3burnflowtest {

using namespace platform::emulator;
namespace fs = std::filesystem;

// Drives the window's Burn against an emulated recorder. Prepare sets up the drive, the window,
// two queued WAVs and the destination; a test then calls BSburnDisc and pumps events with Until to
// the sheet or alert it expects. Tests that started from Prepare and are not burning to an image
// end in ExpectIdle, which checks that drive and layout are back as they were.
class Mp3BurnFlowTest : public Mp3WindowFixture {
  protected:
    // The notification center is shared by the process and its blocks capture this, so an observer
    // left registered could be called after the fixture is gone.
    ~Mp3BurnFlowTest() override {
        platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    }
    // Both tones last `seconds`; a longer value keeps the encoder running long enough for a test
    // to act during it. The observer counts every end of an encoding, a cancelled one included.
    void Prepare(RecorderModel (*model)(), BlankKind kind, double seconds = 1.0) {
        drive = PlugAndLaunch(model(), MakeBlankMedium(kind));
        NewWindow();
        Tone("in/a.wav", seconds);
        Tone("in/b.wav", seconds);
        ASSERT_TRUE(DropFiles({"in/a.wav", "in/b.wav"}));
        ChooseDestination(drive);
        platform::kit::NotificationCenter::defaultCenter().addObserver(
            this, gui::PYQ_Mp3FinishedEncodingNotification, nullptr,
            [this](const platform::kit::Notification&) { ++encodings; });
    }
    // The flag alone would not show that the paths came back, so the node of a.mp3 must also name
    // the source WAV again. This needs in/a.wav at the root, so it holds only for layouts made by
    // Prepare.
    bool LayoutNormal() {
        return !Model().isSwapped() &&
               QString::fromUtf8(GetFullPathNameNode(Child(Root(), "a.mp3"))) == PathOf("in/a.wav");
    }
    // The wait comes first because the window finishes its burn through the event loop; the drive
    // and the layout are checked only once it is no longer busy.
    void ExpectIdle() {
        Until([&] { return !window->isBusy(); }, "window idle");
        EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
        EXPECT_TRUE(LayoutNormal());
        EXPECT_FALSE(Model().layoutIsBusy());
        EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
    }
    // Gives an empty string while no alert was shown, so Until can poll it from the start.
    QString LastAlert() { return alerts.shown().empty() ? QString() : alerts.shown().back().title; }

    uint32_t drive = 0;
    int encodings = 0;  // runs of the window's MP3 encoder that ended
};

TEST_F(Mp3BurnFlowTest, TheDriveIsBusyWhileEncodingThenBurningUntilTheOptionsSheet) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    // Taken before the Burn, while the node still stands for the WAV and its size is only an
    // estimate; it is compared with the encoded size below.
    const uint64_t estimate = dataActualSizeNode(Child(Root(), "a.mp3"));
    // The drive's status at each announced change, and the layout's state then.
    std::vector<uint16_t> statuses;
    // Sampled inside the observer, since by the time the options sheet is up the busy phase is
    // already over.
    bool swappedWhileBusy = false;
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        this, gui::PYQ_DeviceStatusChangedNotification, nullptr,
        [&](const platform::kit::Notification&) {
            statuses.push_back(DriveStatus(drive));
            if (statuses.back() == gui::kDriveBusy)
                swappedWhileBusy = Model().isSwapped();
        });
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    // Checked with no event pumping in between: the encoding must have started by the time
    // BSburnDisc returns.
    EXPECT_TRUE(window->mp3EncoderCtrl->isEncoding());
    EXPECT_TRUE(window->isBusy());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_EQ(encodings, 1);
    EXPECT_TRUE(swappedWhileBusy);
    EXPECT_EQ(DriveStatus(drive), gui::kDriveBurning);
    // The whole sequence is compared, so a repeated or missing announcement fails too: busy for
    // the encoding, ready once it ends, then burning by the time the options sheet is up, before
    // any option is confirmed.
    EXPECT_EQ(statuses,
              (std::vector<uint16_t>{gui::kDriveBusy, gui::kDriveReady, gui::kDriveBurning}));
    // The queue lists what is still to be encoded and is now empty; the dictionary keeps both
    // entries, because it holds the other path of each node for swapping back.
    EXPECT_TRUE(Model().nodesToEncodeArray().empty());
    EXPECT_EQ(Model().encodeNodeDict().size(), 2u);
    // The nodes read their encoded files.
    FS_Node* a = Child(Root(), "a.mp3");
    EXPECT_EQ(dataActualSizeNode(a), fs::file_size(GetFullPathNameNode(a)));
    EXPECT_NE(dataActualSizeNode(a), estimate);
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle();
    // Cancelling the options sheet keeps the finished encodings, so the songs are not queued
    // again.
    EXPECT_TRUE(Model().nodesToEncodeArray().empty());
    // A second Burn encodes nothing.
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet again");
    EXPECT_EQ(encodings, 1);
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle();
}

// The outputs are named at the Burn: without a temporary volume to hold them it says so and
// starts nothing.
TEST_F(Mp3BurnFlowTest, WithoutRoomForTheOutputsTheBurnSaysSoAndChangesNothing) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    gui::tmpFolderMgr->markAllVolumes(false);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    EXPECT_FALSE(window->mp3EncoderCtrl->isEncoding());
    EXPECT_EQ(LastAlert(), "Not Enough Space");
    ExpectIdle();
    // Both songs stay queued and their outputs unnamed, so a later Burn can start from the
    // beginning.
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 2u);
    for (const auto& [node, output] : Model().encodeNodeDict())
        EXPECT_TRUE(output.isEmpty()) << output.toStdString();

    // The same window burns once volumes are available again; a count of 1 shows that the refused
    // attempt ran no encoding.
    gui::tmpFolderMgr->markAllVolumes(true);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_EQ(encodings, 1);
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle();
}

TEST_F(Mp3BurnFlowTest, ACancelledEncodingLeavesTheLayoutTheQueueAndTheDriveAsTheyWere) {
    // Tones of 30 seconds instead of 1 leave the encoder still at work when the cancel arrives.
    Prepare(CdRecorderModel, BlankKind::CdR, 30.0);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    ASSERT_TRUE(window->mp3EncoderCtrl->isEncoding());
    window->mp3EncoderCtrl->cancelEncode(nullptr);
    Until([&] { return encodings == 1; }, "encoding ended");
    ExpectIdle();
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 2u);
    EXPECT_FALSE(Attached("burnOptionSheet"));
    // A cancel is the user's own choice, so it ends without an alert.
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(Mp3BurnFlowTest, AFailingSourceEndsInTheEncodingFailedAlert) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    // Removed after the drop, so the song is already queued and the failure comes from the
    // encoder, not from the drop's validation.
    fs::remove(dir.Path() / "in/a.wav");
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return !LastAlert().isEmpty(); }, "alert");
    EXPECT_EQ(LastAlert(), "MP3 Encoding Failed");
    // The file that failed is named.
    EXPECT_EQ(alerts.shown().back().message, "Failed MP3 Encoding\n" + PathOf("in/a.wav"));
    ExpectIdle();
    // Neither song leaves the queue, not even b.wav, which is still readable.
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 2u);
}

TEST_F(Mp3BurnFlowTest, ADvdIsRefusedEjectedAndTheLayoutSwappedBack) {
    Prepare(DvdRecorderModel, BlankKind::DvdMinusR);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return !LastAlert().isEmpty(); }, "alert");
    EXPECT_EQ(LastAlert(), "DVD Media Not Supported");
    Until([&] { return registry->Recorder(IdOf(drive))->TrayOpen(); }, "ejected");
    // The drive counts as ready again even though its tray is open.
    ExpectIdle();
}

TEST_F(Mp3BurnFlowTest, AClosedCdIsRefusedAndEjected) {
    drive = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // Prepare is not used here: the disc must first get a session that closes it, before the
    // window opens.
    dir.WriteFile("session/old.txt", "an earlier session\n");
    FS_Tree* tree = projectwindowtest::TreeOfFolder(dir.Path() / "session", "OLD");
    projectwindowtest::DataBurnSettings settings;
    settings.closeDisc = true;
    const projectwindowtest::DataBurn burn = projectwindowtest::BurnTree(tree, drive, settings);
    ASSERT_EQ(burn.error, 0);
    BP_Delete(burn.ref);
    termTree(tree);
    // The burn went past the window's device list, so the list has to read the disc again, and
    // finish doing so, before the window can see it as closed.
    gui::updatedDeviceList()->checkDiskStatusProgressRefresh(drive, true);
    Until([] { return gui::updatedDeviceList()->pendingRefreshes() == 0; }, "disc read");
    NewWindow();
    Mp3("in/song.mp3");
    ASSERT_TRUE(DropFiles({"in/song.mp3"}));
    ChooseDestination(drive);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return !LastAlert().isEmpty(); }, "alert");
    EXPECT_EQ(LastAlert(), "Media Is Closed");
    Until([&] { return registry->Recorder(IdOf(drive))->TrayOpen(); }, "ejected");
    // ExpectIdle would look for a.mp3, which this layout does not have, so the idle checks are
    // written out.
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
}

TEST_F(Mp3BurnFlowTest, AnEmptyLayoutIsRefused) {
    drive = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    ChooseDestination(drive);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    // No wait before this check: the refusal must come within the call itself.
    EXPECT_EQ(LastAlert(), "No Data Selected");
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
}

TEST_F(Mp3BurnFlowTest, TheImageWriterBurnsWithoutTheOptionsSheetAsAJolietImage) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    // Replaces the recorder that Prepare chose as the destination.
    ChooseDestination(kImageFileDeviceRef);
    window->cdImageWriterPath = PathOf("out/disc.qrz");
    fs::create_directories(dir.Path() / "out");
    // Switched on so that the check of bSimulate below shows an image burn does not take it over.
    window->simulateWrite = true;
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    // Nothing here confirms an options sheet, so reaching the result sheet shows that none held up
    // the burn.
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    // The settings are read while the result sheet is still open, before its OK button ends the
    // burn.
    const myBP_Pack* pack = getValidBP_Pack(window->BPRef);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->burnType, 0x101u);
    EXPECT_EQ(pack->dstImageKind, 1u);
    EXPECT_FALSE(pack->bSimulate);
    EXPECT_EQ(pack->dataDiscFormat, 512);
    EXPECT_FALSE(pack->bISO9660XA);
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    EXPECT_EQ(encodings, 1);
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_TRUE(LayoutNormal());
    EXPECT_TRUE(fs::exists(dir.Path() / "out/disc.qrz"));
}

}  // namespace mp3burnflowtest
}  // namespace mp3windowtest
