// The Video CD windows' Burn on emulated recorders: the refusals, each leaving the drive
// ready; the speed mask of a blank CD; the image writer without medium checks; and what the
// start hands the engine, read back from the live handle.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>

#include <filesystem>
#include <map>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/FileTree/FS_List.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/VideoWindow/VideoBurnRules.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/GUI/VideoWindow/VideoWindowFixture.h"
#include "tests/support/TempDir.h"

namespace videowindowtest {
namespace videoburnchecks {

using namespace platform::emulator;
using gui::VideoBurnFacts;
using gui::VideoBurnVerdict;
using platform::kit::Sheet;

using Disc = projectwindowtest::BurnCheckDisc;

class VideoBurnChecksTest : public VideoWindowFixture {
  protected:
    // Plugs one recorder per disc, launches, writes a session on the used ones, and opens
    // the window (a Super Video CD one when asked).
    void PlugDiscs(std::initializer_list<Disc> discs, bool superVideoCD = false) {
        refs = PlugRecorders(discs);
        NewWindow(superVideoCD);
    }
    // Burn with `drive` chosen through this fixture's own pop-up walk.
    QString Burn(deviceRef drive) {
        ChooseDestination(drive);
        return PressBurn(*window);
    }
    // The handle the start would burn with, for `start` on the options sheet (or the window
    // itself); the sheet is cancelled and the handle let go afterwards by the caller.
    const myBP_Pack& StartWith(QObject* start) {
        EXPECT_TRUE(window->applyBurnSettings(start));
        const myBP_Pack* pack = getValidBP_Pack(window->BPRef);
        EXPECT_NE(pack, nullptr);
        return *pack;
    }
    void DropHandle() {
        BP_Delete(window->BPRef);
        window->BPRef = 0;
        window->runTimeSharedData = nullptr;
    }
    int IndexOf(const char* drive) {
        return gui::updatedDeviceList()->getIndexOfDeviceByRef(refs.at(drive));
    }
};

TEST_F(VideoBurnChecksTest, TheRulesInTheirOrder) {
    const struct {
        const char* what;
        VideoBurnFacts facts;
        VideoBurnVerdict verdict;
    } cases[] = {
        {"an empty list", {true, 0, false, true, 0, 0}, VideoBurnVerdict::NoVideoTracks},
        {"an empty list to the image writer", {true, 0, true, false, 0, 0},
         VideoBurnVerdict::NoVideoTracks},
        {"tracks to the image writer, a DVD in no drive", {true, 2, true, true, 1, 1},
         VideoBurnVerdict::StartImage},
        {"no disc information", {true, 1, false, false, 0, 0}, VideoBurnVerdict::StopSilently},
        {"a DVD", {true, 1, false, true, 1, 0}, VideoBurnVerdict::DvdNotSupported},
        {"a closed DVD", {true, 1, false, true, 1, 1}, VideoBurnVerdict::DvdNotSupported},
        {"a closed CD", {true, 1, false, true, 0, 1}, VideoBurnVerdict::MediaClosed},
        {"an appendable CD", {true, 1, false, true, 0, 2}, VideoBurnVerdict::MediaNotBlank},
        {"a blank CD", {true, 1, false, true, 0, 0}, VideoBurnVerdict::StartRecorder},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gui::videoBurnVerdict(c.facts), c.verdict) << c.what;
        EXPECT_EQ(gui::ejectsDisc(c.verdict), c.verdict == VideoBurnVerdict::DvdNotSupported ||
                                                  c.verdict == VideoBurnVerdict::MediaClosed ||
                                                  c.verdict == VideoBurnVerdict::MediaNotBlank)
            << c.what;
    }
}

TEST_F(VideoBurnChecksTest, EveryRefusalLeavesTheDriveReadyAndEjectsWhatItCannotWrite) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank},
               {"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank},
               {"closed", CdRecorderModel, BlankKind::CdR, Disc::Closed},
               {"appendable", CdRecorderModel, BlankKind::CdRw, Disc::Appendable}});
    EXPECT_EQ(Burn(refs["cd"]), "No Video Tracks Selected");
    ExpectIdle(refs["cd"]);
    EXPECT_FALSE(TrayOpen("cd"));

    AddMovies({VideoCDMovie()});
    const struct {
        const char* drive;
        const char* title;
        const char* message;
    } cases[] = {
        {"dvd", "DVD Media Not Supported", "Insert Writable CD"},
        {"closed", "Media Is Closed", "Insert Writable Media"},
        {"appendable", "Media Not Blank", "Insert Blank Media"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        EXPECT_EQ(Burn(refs[c.drive]), c.title);
        EXPECT_EQ(alerts.shown().back().message, c.message);
        ExpectIdle(refs[c.drive]);
        Until([&] { return TrayOpen(c.drive); }, "the disc ejected");
    }
}

TEST_F(VideoBurnChecksTest, WithASheetAttachedOnlyTheEjectHappens) {
    PlugDiscs({{"dvd", DvdRecorderModel, BlankKind::DvdMinusR, Disc::Blank}});
    AddMovies({VideoCDMovie()});
    auto* other = window->outlet<QDialog>(QStringLiteral("PSWindow"));
    ASSERT_TRUE(Sheet::begin(other, window->window(), {}));
    EXPECT_EQ(Burn(refs["dvd"]), QString());
    Until([&] { return TrayOpen("dvd"); }, "the DVD ejected");
    Sheet::end(other, 0);
    ExpectIdle(refs["dvd"]);
}

TEST_F(VideoBurnChecksTest, ABlankCdTakesTheSpeedMaskOfItsKind) {
    PlugDiscs({{"cd-r", CdRecorderModel, BlankKind::CdR, Disc::Blank},
               {"cd-rw", CdRecorderModel, BlankKind::CdRw, Disc::Blank}});
    AddMovies({VideoCDMovie()});
    const gui::DeviceListManager& drives = *gui::updatedDeviceList();
    for (const char* drive : {"cd-r", "cd-rw"}) {
        SCOPED_TRACE(drive);
        EXPECT_EQ(Burn(refs[drive]), QString());
        EXPECT_EQ(window->deviceSpeed, std::string(drive) == "cd-rw"
                                           ? drives.driveCDRWSpeed(IndexOf(drive))
                                           : drives.driveCDRSpeed(IndexOf(drive)));
        EXPECT_TRUE(window->outlet<QCheckBox>(QStringLiteral("BSrecommendedSwitch"))->isChecked());
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        EXPECT_TRUE(Button("BSburnDiscButton")->isDefault());
        CancelOptions();
        ExpectIdle(refs[drive]);
    }
}

TEST_F(VideoBurnChecksTest, TheStartHandsTheEngineTheKindTheListAndTheSwitches) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    AddMovies({VideoCDMovie(), VideoCDMovie()});
    window->outlet<platform::kit::TextField>(QStringLiteral("videoTitleField"))
        ->setStringValue(QStringLiteral("HOLIDAY"));
    auto* menus = window->outlet<QCheckBox>(QStringLiteral("vcdMenuEnableSwitch"));
    EXPECT_EQ(Burn(refs["cd"]), QString());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");

    const struct {
        const char* start;
        Qt::CheckState menus;
        bool closeDisc;
        bool createMenus;
    } cases[] = {
        {"BSburnDiscButton", Qt::Checked, true, true},
        {"BSburnSessionButton", Qt::Unchecked, false, false},
        {"BSburnDiscButton", Qt::PartiallyChecked, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        menus->setTristate(c.menus == Qt::PartiallyChecked);
        menus->setCheckState(c.menus);
        const myBP_Pack& pack = StartWith(Button(c.start));
        EXPECT_EQ(pack.burnType, 0x206u);
        EXPECT_EQ(pack.trackList, Table().listData());
        EXPECT_STREQ(pack.trackList->GetTitle(), "HOLIDAY");
        EXPECT_EQ(pack.bCloseDisc, c.closeDisc);
        EXPECT_EQ(pack.bCreateMenu4VCD, c.createMenus);
        EXPECT_EQ(window->closeDiscMethod, c.closeDisc ? 1 : 2);
        ASSERT_EQ(pack.dstCount, 1);
        EXPECT_EQ(pack.dstDriveList[0], refs["cd"]);
        DropHandle();
    }
    CancelOptions();
    ExpectIdle(refs["cd"]);
}

TEST_F(VideoBurnChecksTest, ASuperVideoCdBurnsAsItsOwnKind) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}}, true);
    AddMovies({SuperVideoCDMovie()});
    ChooseDestination(refs["cd"]);
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_EQ(StartWith(Button("BSburnDiscButton")).burnType, 0x208u);
    DropHandle();
    CancelOptions();
    ExpectIdle(refs["cd"]);
    ChooseDestination(kImageFileDeviceRef);
    EXPECT_EQ(StartWith(nullptr).burnType, 0x108u);
    DropHandle();
}

TEST_F(VideoBurnChecksTest, AMovieWithAFaultyPackIsRefusedBeforeTheBurn) {
    PlugDiscs({{"cd", CdRecorderModel, BlankKind::CdR, Disc::Blank}});
    // A pack longer than a sector's payload in the middle of an otherwise good movie.
    std::string bytes = testsupport::ReadFile(VideoCDMovie().toStdString());
    const size_t at = bytes.find(std::string("\x00\x00\x01\xBA", 4), bytes.size() / 2);
    ASSERT_NE(at, std::string::npos);
    // A padding packet of 4000 bytes right after the pack header makes the pack too long.
    const size_t header = at + 12;
    std::string padding = std::string("\x00\x00\x01\xBE", 4) + char(4000 >> 8) + char(4000 & 0xFF);
    padding += std::string(4000, '\xFF');
    bytes.insert(header, padding);
    const QString broken = QString::fromStdString(dir.WriteFile("broken.mpg", bytes).string());
    AddMovies({broken});
    ASSERT_EQ(Titles().size(), 1);
    Burn(refs["cd"]);
    Until([&] { return !alerts.shown().empty() &&
                       alerts.shown().back().title == "Invalid Video Track(s)"; },
          "the refusal");
    // The movie is named, with why.
    EXPECT_EQ(alerts.shown().back().message,
              "Please Remove Invalid Video Track(s)\n\n" + broken + ": Movie Pack Too Long");
    ExpectIdle(refs["cd"]);
    platform::kit::Cell cell;
    Table().tableViewWillDisplayCellForTableColumnRow(View(), cell, QStringLiteral("Title"), 0);
    EXPECT_EQ(cell.textColor, QColor(Qt::red));
}

}  // namespace videoburnchecks
}  // namespace videowindowtest
