// The copy window's source side offscreen over emulated drives: the pop-up, image files by
// panel and drop, the disk-image check, the status lines and table, the switch rule.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QMimeData>
#include <QUrl>

#include <fstream>

#include "Engine/DiscImage/QRZFormat.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/CopyWindow/CopyWindowFixture.h"

namespace copywindowtest {
namespace copysourceside {

namespace fs = std::filesystem;
using namespace platform::emulator;

// Adds shortcuts to the window's source controls and a simulated drop. The controls are looked up
// by outlet name on each call, so a test has to create the window before it uses them.
class CopySourceSideTest : public CopyWindowFixture {
  protected:
    platform::kit::PopUpButton* SourcePopUp() {
        return window->outlet<platform::kit::PopUpButton>(QStringLiteral("sourceDriveButton"));
    }
    platform::kit::TableView* Table() {
        return window->outlet<platform::kit::TableView>(QStringLiteral("cdCopyLayoutView"));
    }
    QCheckBox* ToHD() { return window->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton")); }
    // Drops `paths` on the table as a person does: validated, then accepted.
    bool Drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        // One dragging info serves both steps below, so validation and acceptance judge the same
        // files.
        const platform::kit::DraggingInfo info(data);
        // When validation answers "none" the drop is never delivered, as in a real drag. A false
        // result from this helper can therefore mean a refusal at either step.
        if (window->tableViewValidateDropProposedRowProposedDropOperation(
                *Table(), info, 0, platform::kit::DropOperation::On) ==
            platform::kit::kDragOperationNone)
            return false;
        // Acceptance gets row -1 where validation got row 0: the drop concerns the table as a
        // whole, not one of its rows.
        return window->tableViewAcceptDropRowDropOperation(*Table(), info, -1,
                                                           platform::kit::DropOperation::On);
    }
};

TEST_F(CopySourceSideTest, PopUpItemsStandAtTheDriveListIndexes) {
    // The two drives get different media, and their references are kept because indexes can shift
    // when a drive goes.
    const uint32_t first = Plug(CdRecorderModel(), DataCd(MakeIso("one")));
    const uint32_t second = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewWindow();
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    // Two drives and the image reader make three items.
    ASSERT_EQ(SourcePopUp()->count(), 3);
    // The index is asked of the drive list rather than assumed from the plugging order, since the
    // rule under test is that pop-up and list use the same indexes.
    EXPECT_EQ(SourcePopUp()->itemText(drives.getIndexOfDeviceByRef(first)),
              drives.titleOfDriveByIndexInterface(drives.getIndexOfDeviceByRef(first), true));
    EXPECT_EQ(SourcePopUp()->itemText(drives.indexOfCDImageReader()), "CD Image Reader");
    // With two drives at 0 and 1, the image reader follows them at 2.
    EXPECT_EQ(drives.indexOfCDImageReader(), 2);

    ChooseSource(second);
    EXPECT_EQ(window->srcDriveRef, second);
    // A drive that leaves selects the first item.
    Unplug(second);
    // The removal reaches the window some time after the unplugging, so the test waits for the
    // reference to change before it reads the pop-up.
    Until([&] { return window->srcDriveRef == first; }, "source back on the first drive");
    EXPECT_EQ(SourcePopUp()->indexOfSelectedItem(), 0);
}

TEST_F(CopySourceSideTest, TheReaderOpensThePanelOnlyBesideARealDrive) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(kImageFileDeviceRef);
    // Exactly one file panel opens, because a real drive is listed and picking the reader is then
    // a deliberate choice.
    EXPECT_EQ(panels.shown().size(), 1u);
    EXPECT_EQ(Text("srcDiscSizeField"), "Choose Source Image");
    // The panel has not been answered, so there is no source yet and nothing to set burn options
    // for.
    EXPECT_FALSE(Button("layoutBurnOptionsButton")->isEnabled());
}

TEST_F(CopySourceSideTest, AnImageReaderWithoutDrivesWaitsForAChoice) {
    Launch();
    NewWindow();
    ChooseSource(kImageFileDeviceRef);
    // Nothing was plugged in, so the same choice that opens a panel beside a real drive opens none
    // here.
    EXPECT_TRUE(panels.shown().empty());
}

TEST_F(CopySourceSideTest, BinAndCueChosenByPanelFindTheirPartner) {
    Launch();
    NewWindow();
    // 300 raw sectors of 2352 bytes match the sector size named in the sheet's MODE1/2352 track.
    dir.WriteFile("Disc.bin", std::string(2352 * 300, '\0'));
    dir.WriteFile("Disc.cue",
                  "FILE \"Disc.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n");
    dir.WriteFile("Lone.bin", std::string(2352, '\0'));
    ChooseSource(kImageFileDeviceRef);
    // Return code 1 stands for a confirmed panel. The data file is picked, but the path kept is
    // that of its sheet.
    window->openImagePanelDidEndReturnCode(1, QPath(dir.Path() / "Disc.bin"));
    EXPECT_EQ(window->cdImageReaderPath, QPath(dir.Path() / "Disc.cue"));
    // Type 7 marks a source read through a cue sheet; the same value is expected for a sheet
    // picked directly.
    EXPECT_EQ(window->fileImageType, 7u);
    ASSERT_NE(window->src_discInfo, nullptr);
    // The sheet has a single TRACK line, hence one row.
    EXPECT_EQ(Table()->numberOfRows(), 1);
    // A missing partner from the panel changes nothing.
    window->openImagePanelDidEndReturnCode(1, QPath(dir.Path() / "Lone.bin"));
    EXPECT_EQ(window->cdImageReaderPath, QPath(dir.Path() / "Disc.cue"));
    // From a drop it empties the source.
    EXPECT_TRUE(Drop({QPath(dir.Path() / "Lone.bin")}));
    EXPECT_TRUE(window->cdImageReaderPath.isEmpty());
    EXPECT_EQ(Text("srcDiscSizeField"), "Choose Source Image");
}

// A cue sheet names its data file on its FILE line, whatever the sheet is called; a sheet
// whose data file is missing is refused when chosen or dropped, with an alert that names it.
TEST_F(CopySourceSideTest, ACueSheetIsReadWithTheDataFileItNames) {
    Launch();
    NewWindow();
    // 600 sectors are enough for both tracks: the second starts at 00:04:00, which is 4 * 75 = 300
    // sectors in, leaving 300 for each.
    dir.WriteFile("Tracks Of Mine.img", std::string(2352 * 600, '\0'));
    const QString named = QPath(dir.WriteFile(
        "named.cue", "FILE \"Tracks Of Mine.img\" BINARY\n  TRACK 01 AUDIO\n"
                     "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n"));
    const QString missing = QPath(dir.WriteFile(
        "missing.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"));
    // missing.bin beside it is not the file its sheet names.
    dir.WriteFile("missing.bin", std::string(2352 * 10, '\0'));
    ChooseSource(kImageFileDeviceRef);
    // Panel and drop lead to the same outcome, so one set of checks runs over both ways in.
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "dropped" : "chosen");
        // The panel callback is not asked for a verdict, so that branch returns a plain true; only
        // a drop's result says anything.
        const auto take = [&](const QString& cue) {
            if (dropped)
                return Drop({cue});
            window->openImagePanelDidEndReturnCode(1, cue);
            return true;
        };
        // Alerts pile up over both passes, so they are compared with a count taken at the start of
        // the pass.
        const size_t before = alerts.shown().size();
        take(named);
        EXPECT_EQ(alerts.shown().size(), before);
        EXPECT_EQ(window->cdImageReaderPath, named);
        EXPECT_EQ(window->fileImageType, 7u);
        EXPECT_EQ(Table()->numberOfRows(), 2);
        const size_t panelsBefore = panels.shown().size();
        // The good sheet is still loaded at this point, so the empty path below proves that the
        // refusal cleared the earlier source.
        const bool accepted = take(missing);
        if (dropped)
            EXPECT_FALSE(accepted);
        // This has to be an assertion that stops the test, because the lines below read the last
        // alert.
        ASSERT_EQ(alerts.shown().size(), before + 1);
        EXPECT_EQ(alerts.shown().back().title, "Unusable Image Title");
        const QString message = alerts.shown().back().message;
        // The message opens with the error code, then names the data file that was looked for and
        // the line of the sheet that asks for it.
        EXPECT_TRUE(message.startsWith("-1391")) << message.toStdString();
        EXPECT_TRUE(message.contains("gone.bin")) << message.toStdString();
        EXPECT_TRUE(message.contains("line 1")) << message.toStdString();
        // No empty panel over the alert: the source waits for another choice.
        EXPECT_EQ(panels.shown().size(), panelsBefore);
        EXPECT_TRUE(window->cdImageReaderPath.isEmpty());
        EXPECT_EQ(Text("srcDiscSizeField"), "Choose Source Image");
    }
}

TEST_F(CopySourceSideTest, ADropUsesTheFirstImageAndRefusesText) {
    Launch();
    NewWindow();
    const fs::path iso = MakeIso("dropped");
    const fs::path text = dir.WriteFile("notes.txt", "text");
    // A drop with no image in it is refused as a whole.
    EXPECT_FALSE(Drop({QPath(text)}));
    // The text file beside the image does not spoil the drop; the image is taken and the other
    // path ignored.
    ASSERT_TRUE(Drop({QPath(iso), QPath(text)}));
    // A plain image is checked on a worker; the source changes when the check ends.
    Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
    EXPECT_EQ(window->cdImageReaderPath, QPath(iso));
    EXPECT_EQ(window->fileImageType, gui::kSourceCheckedDiskImage);
    EXPECT_GT(window->dmgTotalBlocks, 0u);
    // No source was chosen by hand in this test: after the drop the source stands on the image
    // file.
    EXPECT_EQ(window->srcDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(Table()->numberOfRows(), 1);
}

TEST_F(CopySourceSideTest, OnlyAnImageOverTenMebibytesGetsTheVerifySheet) {
    Launch();
    NewWindow();
    // 10485760 is 10 * 1024 * 1024, exactly the limit, and must not bring up the sheet. The second
    // file is one 2048-byte block longer.
    const fs::path small = dir.WriteFile("small.img", std::string(10485760, '\0'));
    const fs::path large = dir.WriteFile("large.img", std::string(10485760 + 2048, '\0'));
    ASSERT_TRUE(Drop({QPath(small)}));
    EXPECT_FALSE(Attached("PSWindow"));
    // The first check has to finish before the second drop, so that the sheet seen next can only
    // come from the large image.
    Until([&] { return !window->diskImageCheckRunning(); }, "small checked");
    ASSERT_TRUE(Drop({QPath(large)}));
    // The sheet is already up when the drop returns, without waiting for the worker.
    EXPECT_TRUE(Attached("PSWindow"));
    Until([&] { return !window->diskImageCheckRunning(); }, "large checked");
    EXPECT_FALSE(Attached("PSWindow"));
    // 10485760 / 2048 = 5120 blocks, plus the extra one.
    EXPECT_EQ(window->dmgTotalBlocks, 5121u);
}

TEST_F(CopySourceSideTest, AStaleCheckChangesNothing) {
    Launch();
    NewWindow();
    // The sizes differ so that the block count tells which check was taken: 4096 / 2048 = 2 and
    // 8192 / 2048 = 4.
    const fs::path first = dir.WriteFile("first.img", std::string(4096, '\0'));
    const fs::path second = dir.WriteFile("second.img", std::string(8192, '\0'));
    ASSERT_TRUE(Drop({QPath(first)}));
    // The second image replaces the first while its check may still run.
    window->openImagePanelDidEndReturnCode(1, QPath(second));
    // The type stays 0 until the new image's own check has reported, so nothing from the first
    // image may show here.
    EXPECT_EQ(window->fileImageType, 0u);
    // Waiting for the window's flag alone could miss the replaced check, so the count of live
    // workers must reach zero too before the result is read.
    Until([&] { return !window->diskImageCheckRunning() && platform::kit::liveWorkers() == 0; },
          "checks ended");
    EXPECT_EQ(window->cdImageReaderPath, QPath(second));
    EXPECT_EQ(window->dmgTotalBlocks, 4u);
}

// An encrypted image is refused when it is chosen, saying why: no pass phrase is asked for.
TEST_F(CopySourceSideTest, AnEncryptedImageIsRefusedWithItsCause) {
    Launch();
    NewWindow();
    // The first eight bytes are the marker of an encrypted disk image; the rest is filler.
    const fs::path image = dir.WriteFile("secret.dmg", "encrcdsa" + std::string(8192, 'e'));
    const fs::path plain = dir.WriteFile("plain.img", std::string(4096, '\0'));
    for (const bool dropped : {false, true}) {
        // A good image is loaded first in each pass, so the empty fields below show a source that
        // was cleared and not one that was never set.
        ASSERT_TRUE(Drop({QPath(plain)}));
        Until([&] { return !window->diskImageCheckRunning(); }, "plain image checked");
        const size_t before = alerts.shown().size();
        if (dropped)
            EXPECT_FALSE(Drop({QPath(image)}));
        else
            window->openImagePanelDidEndReturnCode(1, QPath(image));
        // There is no wait before this count: the refusal happens within the call, not at the end
        // of a worker's check.
        ASSERT_EQ(alerts.shown().size(), before + 1) << dropped;
        EXPECT_EQ(alerts.shown().back().title, "Encrypted Image Title");
        EXPECT_EQ(alerts.shown().back().message, "Encrypted Image");
        EXPECT_FALSE(Attached("dmgPasswordWindow"));
        EXPECT_TRUE(window->cdImageReaderPath.isEmpty());
        EXPECT_EQ(window->dmgFileHandler, nullptr);
        EXPECT_EQ(window->fileImageType, 0u);
        EXPECT_EQ(Text("srcDiscSizeField"), "Choose Source Image");
    }
}

// A damaged image is refused when it is chosen, by panel or drop, saying why (an image its
// reader refuses, in the reader's words); the source side then asks for a source image.
TEST_F(CopySourceSideTest, ADamagedImageIsRefusedWithItsCause) {
    Launch();
    NewWindow();
    const fs::path iso = MakeIso("damaged");
    const fs::path checksum = MakeUdif(iso, "checksum.dmg");
    // Opening for both reading and writing keeps the file's content, so seven bytes at the start
    // are overwritten and the length stays right. Only the checksum can give this damage away. The
    // temporary stream closes at the end of the statement, which puts the bytes on disk before the
    // image is used.
    std::fstream(checksum, std::ios::in | std::ios::out | std::ios::binary).write("spoiled", 7);
    const fs::path extended = MakeUdif(iso, "extended.dmg");
    // A UDIF image keeps its trailer in the last 512 bytes; with 1000 bytes appended, the trailer
    // is no longer at the end.
    std::ofstream(extended, std::ios::app | std::ios::binary) << std::string(1000, 'x');
    const fs::path cut = MakeUdif(iso, "cut.dmg");
    // Cutting 700 bytes removes the 512-byte trailer and 188 bytes before it.
    fs::resize_file(cut, fs::file_size(cut) - 700);
    const fs::path plain = dir.WriteFile("plain.img", std::string(4096, '\0'));
    // 720917 = 352 * 2048 + 21, so 21 bytes are left over after the last whole block.
    const fs::path partBlock = dir.WriteFile("part-block.img", std::string(720917, 'p'));
    dir.WriteFile("unreadable.bin", std::string(2352 * 10, '\0'));
    // The data file exists, so this refusal comes from the sheet's own text, not from a missing
    // file.
    const fs::path unreadableCue = dir.WriteFile("unreadable.cue", "FILE \"unreadable.bin\" X\n");
    dir.WriteFile("trackless.bin", std::string(2352 * 10, '\0'));
    // This sheet has a FILE line but no TRACK line: it can be read, yet there is nothing in it to
    // copy.
    const fs::path tracklessCue = dir.WriteFile("trackless.cue", "FILE \"trackless.bin\" BINARY\n");
    // With a reason, the alert tells the reader's code and its words.
    const struct {
        fs::path image;
        // Compared as the whole message when there is no reason, otherwise only as its beginning.
        const char* message;
        // A part of the reader's own words; null for damage that has a fixed text of its own.
        const char* reason;
    } cases[] = {
        {checksum, "Image Checksum Wrong", nullptr},
        {extended, "Image Cut Or Extended", nullptr},
        {cut, "Image Cut Or Extended", nullptr},
        {partBlock, "-1377", "not a whole number of 2048-byte blocks"},
        {dir.WriteFile("one-short.iso", std::string(2047, 'p')), "-1377", "not a whole number"},
        {dir.WriteFile("empty.iso", ""), "-1377", "empty.iso is empty"},
        {OwnImage(dir.Path(), "damaged.qrz", 1), "-1376", "damaged.qrz is damaged"},
        {OwnImage(dir.Path(), "sessionless.qrz", 2048, 0), "-1376", "holds no track to copy"},
        {unreadableCue, "-1390", "cue sheet: "},
        {tracklessCue, "-1390", "holds no track to copy"},
    };
    for (const auto& c : cases) {
        for (const bool dropped : {false, true}) {
            // The trace names the file and the way in, since a failed check in the shared body
            // would not tell which of the cases it belongs to.
            SCOPED_TRACE(c.image.filename().string() + (dropped ? " dropped" : " chosen"));
            ASSERT_TRUE(Drop({QPath(plain)}));
            Until([&] { return !window->diskImageCheckRunning(); }, "plain image checked");
            // Without a loaded source here, the checks for a cleared one below would pass for the
            // wrong reason.
            ASSERT_EQ(window->cdImageReaderPath, QPath(plain));
            const size_t before = alerts.shown().size();
            // The drop's result is left unchecked, because a fault may be found during the drop or
            // only later by the worker.
            if (dropped)
                Drop({QPath(c.image)});
            else
                window->openImagePanelDidEndReturnCode(1, QPath(c.image));
            // For a case refused on the spot no check is running, and this wait ends at once.
            Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
            // Exactly one alert: a fault must not be told twice, once by the drop and again by the
            // check.
            ASSERT_EQ(alerts.shown().size(), before + 1);
            EXPECT_EQ(alerts.shown().back().title, "Unusable Image Title");
            const QString message = alerts.shown().back().message;
            if (c.reason == nullptr) {
                EXPECT_EQ(message, c.message);
            } else {
                EXPECT_TRUE(message.startsWith(c.message)) << message.toStdString();
                EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
            }
            EXPECT_TRUE(window->cdImageReaderPath.isEmpty());
            EXPECT_EQ(window->dmgFileHandler, nullptr);
            EXPECT_EQ(window->fileImageType, 0u);
            // The disc information goes together with the path and the type, so no part of the
            // plain image stays behind as a source.
            EXPECT_EQ(window->src_discInfo, nullptr);
            EXPECT_EQ(Text("srcDiscSizeField"), "Choose Source Image");
            EXPECT_FALSE(Button("layoutBurnOptionsButton")->isEnabled());
        }
    }
}

TEST_F(CopySourceSideTest, NoDropWhileASheetIsUp) {
    Launch();
    NewWindow();
    const fs::path image = dir.WriteFile("held.img", std::string(4096, '\0'));
    auto* sheet = window->outlet<QDialog>(QStringLiteral("dmgPasswordWindow"));
    // The sheet is opened directly, without an encrypted image, because what matters is only that
    // the window has one attached.
    platform::kit::Sheet::begin(sheet, window->window(), {});
    // If the sheet were not attached, the refusal below would prove nothing.
    ASSERT_NE(window->window()->attachedSheet(), nullptr);
    EXPECT_FALSE(Drop({QPath(image)}));
    EXPECT_TRUE(window->cdImageReaderPath.isEmpty());
    // The refusal comes before any work starts, so no worker is left to change the source once the
    // sheet closes.
    EXPECT_FALSE(window->diskImageCheckRunning());
    // The sheet is ended here so that the window is not torn down while one is still attached.
    platform::kit::Sheet::end(sheet, 0);
}

TEST_F(CopySourceSideTest, StatusLinesFollowTheSourceDisc) {
    const uint32_t data = Plug(CdRecorderModel(), DataCd(MakeIso("status")));
    const uint32_t blank = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // A null medium makes a drive with nothing in it.
    const uint32_t empty = Plug(CdRecorderModel(), nullptr);
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(data);
    EXPECT_EQ(Text("srcDiscTypeField"), "Drive Status: Drive Ready");
    // Only the start and end of the line are compared, as the size between them depends on the
    // image that was built.
    EXPECT_TRUE(Text("srcDiscSizeField").startsWith("Data Disc, "))
        << Text("srcDiscSizeField").toStdString();
    EXPECT_TRUE(Text("srcDiscSizeField").endsWith(" Used"));
    EXPECT_EQ(Text("sessionTrackField"), "Session/Track Format");
    EXPECT_EQ(Table()->numberOfRows(), 1);
    // The button for changing the image has no use while the source is a real drive.
    EXPECT_FALSE(Button("srcChangeImageButton")->isVisible());

    // A source read for a copy keeps its rows, and says it is busy.
    gui::updatedDeviceList()->updateStatusStatus(data, gui::kDriveBurning);
    // The window is told directly, so the new status shows without waiting for a notification.
    window->deviceStatusDidChange();
    EXPECT_EQ(Text("srcDiscTypeField"), "Drive Busy");
    // The heading reads as if there were no tracks while the row count below stays at 1: a busy
    // state changes the texts but does not empty the table.
    EXPECT_EQ(Text("sessionTrackField"), "No Sessions/Tracks");
    EXPECT_EQ(Table()->numberOfRows(), 1);
    // The status is held in the shared drive list, so it is set back before other sources are
    // tried.
    gui::updatedDeviceList()->updateStatusStatus(data, gui::kDriveReady);

    ChooseSource(blank);
    EXPECT_TRUE(Text("srcDiscSizeField").startsWith("Blank Disc, "));
    EXPECT_TRUE(Text("srcDiscSizeField").endsWith(" Free"));
    ChooseSource(empty);
    // An empty drive with its tray closed reads differently from one with its tray open, which the
    // eject below brings about.
    EXPECT_EQ(Text("srcDiscSizeField"), "No Disc");
    EXPECT_EQ(Table()->numberOfRows(), 0);
    registry->Eject(IdOf(empty));
    // The drive list takes the eject in from the device layer; the window shows it then.
    Until(
        [&] {
            // The window is refreshed on each turn, because one refresh made before the list has
            // learned of the eject would go on showing the old text.
            window->deviceStatusDidChange();
            return Text("srcDiscSizeField") == "Tray Opened";
        },
        "the open tray shown");
}

TEST_F(CopySourceSideTest, EjectOpensAClosedTrayAndClosesAnOpenOne) {
    const uint32_t drive = Plug(CdRecorderModel(), DataCd(MakeIso("eject")));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(drive);
    // One button serves both directions; what it does depends on the state of the tray.
    Button("srcEjectButton")->click();
    Until([&] { return GDT_TrayStatus(drive) == 1; }, "tray open");
    // The drive's tray opens before the window knows of it. The second click waits for the text,
    // so that it is made on a window that already shows an open tray.
    Until([&] { return Text("srcDiscSizeField") == "Tray Opened"; }, "status refreshed");
    Button("srcEjectButton")->click();
    Until([&] { return GDT_TrayStatus(drive) == 0; }, "tray closed");
}

TEST_F(CopySourceSideTest, TheHardDiskSwitchFollowsSourceAndDestination) {
    const uint32_t one = Plug(CdRecorderModel(), DataCd(MakeIso("switch")));
    const uint32_t two = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(one);
    // With one drive as both source and destination the disc has to be stored in between, so the
    // switch is forced on and locked.
    ChooseDestination(one);
    EXPECT_TRUE(ToHD()->isChecked());
    EXPECT_FALSE(ToHD()->isEnabled());
    ChooseDestination(kImageFileDeviceRef);
    // A copy into an image file already ends on the hard disk, so the switch is forced off and
    // locked.
    EXPECT_FALSE(ToHD()->isChecked());
    EXPECT_FALSE(ToHD()->isEnabled());
    ChooseDestination(two);
    // Two different drives leave the choice to the user.
    EXPECT_TRUE(ToHD()->isEnabled());
    // The starting value is read from the drive list rather than assumed, so the test holds
    // whatever the default is.
    const bool flag = gui::updatedDeviceList()->getCopyToHDFlag(one);
    EXPECT_EQ(ToHD()->isChecked(), flag);
    ToHD()->click();
    // The click is stored in the drive list under the source drive, not just in the check box.
    EXPECT_EQ(gui::updatedDeviceList()->getCopyToHDFlag(one), !flag);
    // Going through an image file forces the switch off for a while; coming back must show the
    // user's stored choice, so the forced state may not be written over it.
    ChooseDestination(kImageFileDeviceRef);
    ChooseDestination(two);
    EXPECT_EQ(ToHD()->isChecked(), !flag);
}

}  // namespace copysourceside
}  // namespace copywindowtest
