// The MP3 CD window's Burn: the drive's status through the encoding and the checks, the end of
// the encoding in each way, the refused discs, and the settings of an image-file burn.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>

#include <atomic>
#include <filesystem>

#include "Engine/Burn/BurnHandle.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Mp3Window/Mp3QueueEncoding.h"
#include "GUI/ProjectWindow/LayoutNotifications.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "tests/GUI/Mp3Window/Mp3WindowFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace mp3windowtest {
namespace mp3burnflowtest {

using namespace platform::emulator;
namespace fs = std::filesystem;

// An encoding the test steers: it waits for `release`, writes each output and answers
// `outcome` (the count of outputs written when not set).
struct ScriptedEncoding {
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    gui::Mp3QueueOutcome outcome{-1, false, false};

    gui::Mp3QueueRunner Runner() {
        return
            [this](const std::vector<gui::Mp3QueueJob>& jobs, const std::atomic<bool>&,
                   const std::function<void(const QString&)>&, const std::function<void(double)>&) {
                ++runs;
                while (!release.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                for (const gui::Mp3QueueJob& job : jobs) {
                    QFile out(job.output);
                    if (out.open(QIODevice::WriteOnly))
                        out.write(QByteArray(1000, 'm'));
                }
                gui::Mp3QueueOutcome answer = outcome;
                if (answer.numEncoded < 0)
                    answer.numEncoded = static_cast<int>(jobs.size());
                return answer;
            };
    }
};

class Mp3BurnFlowTest : public Mp3WindowFixture {
  protected:
    ~Mp3BurnFlowTest() override { gui::Mp3QueueEncoding::setRunner({}); }
    void Prepare(RecorderModel (*model)(), BlankKind kind) {
        drive = PlugAndLaunch(model(), MakeBlankMedium(kind));
        NewWindow();
        Tone("in/a.wav");
        Tone("in/b.wav");
        ASSERT_TRUE(DropFiles({"in/a.wav", "in/b.wav"}));
        ChooseDestination(drive);
        gui::Mp3QueueEncoding::setRunner(script.Runner());
    }
    bool LayoutNormal() {
        return !Model().isSwapped() &&
               QString::fromUtf8(GetFullPathNameNode(Child(Root(), "a.mp3"))) == PathOf("in/a.wav");
    }
    void ExpectIdle() {
        Until([&] { return !window->isBusy(); }, "window idle");
        EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
        EXPECT_TRUE(LayoutNormal());
        EXPECT_FALSE(Model().layoutIsBusy());
        EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
    }
    QString LastAlert() { return alerts.shown().empty() ? QString() : alerts.shown().back().title; }

    uint32_t drive = 0;
    ScriptedEncoding script;
};

TEST_F(Mp3BurnFlowTest, TheDriveIsBusyWhileEncodingThenBurningUntilTheOptionsSheet) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    // The drive's status at each announced change.
    std::vector<uint16_t> statuses;
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        this, gui::PYQ_DeviceStatusChangedNotification, nullptr,
        [&](const platform::kit::Notification&) { statuses.push_back(DriveStatus(drive)); });
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return script.runs.load() == 1; }, "encoding started");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveBusy);
    EXPECT_TRUE(Model().isSwapped());
    EXPECT_TRUE(Attached("PSWindow"));
    EXPECT_TRUE(window->isBusy());
    script.release = true;
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_FALSE(Attached("PSWindow"));
    EXPECT_EQ(DriveStatus(drive), gui::kDriveBurning);
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(statuses,
              (std::vector<uint16_t>{gui::kDriveBusy, gui::kDriveReady, gui::kDriveBurning}));
    EXPECT_TRUE(Model().nodesToEncodeArray().empty());
    EXPECT_EQ(Model().encodeNodeDict().size(), 2u);
    // The nodes read their encoded files.
    EXPECT_EQ(dataActualSizeNode(Child(Root(), "a.mp3")), 1000u);
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle();
    EXPECT_TRUE(Model().nodesToEncodeArray().empty());
    // A second Burn encodes nothing.
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet again");
    EXPECT_EQ(script.runs.load(), 1);
    Button("BScancelBurnOptionsButton")->click();
    ExpectIdle();
}

TEST_F(Mp3BurnFlowTest, ACancelledEncodingLeavesTheLayoutTheQueueAndTheDriveAsTheyWere) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    script.outcome = {1, true, false};
    script.release = true;
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return script.runs.load() == 1 && !window->isBusy(); }, "encoding ended");
    ExpectIdle();
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 2u);
    EXPECT_FALSE(Attached("burnOptionSheet"));
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(Mp3BurnFlowTest, AFailingSourceEndsInTheEncodingFailedAlert) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    // The real encoder, with a source that has gone.
    gui::Mp3QueueEncoding::setRunner({});
    fs::remove(dir.Path() / "in/a.wav");
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return !LastAlert().isEmpty(); }, "alert");
    EXPECT_EQ(LastAlert(), "MP3 Encoding Failed");
    EXPECT_EQ(alerts.shown().back().message, "Failed MP3 Encoding");
    ExpectIdle();
    EXPECT_EQ(Model().nodesToEncodeArray().size(), 2u);
}

TEST_F(Mp3BurnFlowTest, ADvdIsRefusedEjectedAndTheLayoutSwappedBack) {
    Prepare(DvdRecorderModel, BlankKind::DvdMinusR);
    script.release = true;
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return !LastAlert().isEmpty(); }, "alert");
    EXPECT_EQ(LastAlert(), "DVD Media Not Supported");
    Until([&] { return registry->Recorder(IdOf(drive))->TrayOpen(); }, "ejected");
    ExpectIdle();
}

TEST_F(Mp3BurnFlowTest, AClosedCdIsRefusedAndEjected) {
    drive = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    dir.WriteFile("session/old.txt", "an earlier session\n");
    FS_Tree* tree = projectwindowtest::TreeOfFolder(dir.Path() / "session", "OLD");
    projectwindowtest::DataBurnSettings settings;
    settings.closeDisc = true;
    const projectwindowtest::DataBurn burn = projectwindowtest::BurnTree(tree, drive, settings);
    ASSERT_EQ(burn.error, 0);
    BP_Delete(burn.ref);
    termTree(tree);
    gui::updatedDeviceList()->checkDiskStatusProgressRefresh(drive, true);
    Until([] { return gui::updatedDeviceList()->pendingRefreshes() == 0; }, "disc read");
    NewWindow();
    dir.WriteFile("in/song.mp3", "mp3");
    ASSERT_TRUE(DropFiles({"in/song.mp3"}));
    ChooseDestination(drive);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return !LastAlert().isEmpty(); }, "alert");
    EXPECT_EQ(LastAlert(), "Media Is Closed");
    Until([&] { return registry->Recorder(IdOf(drive))->TrayOpen(); }, "ejected");
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
}

TEST_F(Mp3BurnFlowTest, AnEmptyLayoutIsRefused) {
    drive = PlugAndLaunch(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    NewWindow();
    ChooseDestination(drive);
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    EXPECT_EQ(LastAlert(), "No Data Selected");
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
}

TEST_F(Mp3BurnFlowTest, TheImageWriterBurnsWithoutTheOptionsSheetAsAJolietImage) {
    Prepare(CdRecorderModel, BlankKind::CdR);
    script.release = true;
    ChooseDestination(kImageFileDeviceRef);
    window->cdImageWriterPath = PathOf("out/disc.qrz");
    fs::create_directories(dir.Path() / "out");
    window->simulateWrite = true;
    window->BSburnDisc(Button("layoutBurnOptionsButton"));
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    const myBP_Pack* pack = getValidBP_Pack(window->BPRef);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->burnType, 0x101u);
    EXPECT_EQ(pack->dstImageKind, 1u);
    EXPECT_FALSE(pack->bSimulate);
    EXPECT_EQ(pack->dataDiscFormat, 512);
    EXPECT_FALSE(pack->bISO9660XA);
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("ASErrorTitleField"))->text(), "No Errors");
    EXPECT_EQ(script.runs.load(), 1);
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "window idle");
    EXPECT_TRUE(LayoutNormal());
    EXPECT_TRUE(fs::exists(dir.Path() / "out/disc.qrz"));
}

}  // namespace mp3burnflowtest
}  // namespace mp3windowtest
