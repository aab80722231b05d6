// The table of recorders: the source's row is disabled and off, a reader listed first keeps
// every tick on the right recorder, and the Burn button refuses before marking any drive.

#include <gtest/gtest.h>

#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/DriveList/DeviceListManager.h"
#include "GUI/ProjectWindow/ProjectDocument.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace multiplecopydestinationstest {

using namespace platform::emulator;

class MultipleCopyDestinationsTest : public multiplecopytest::MultipleCopyFixture {
  protected:
    platform::kit::Cell CellOf(deviceRef drive) {
        platform::kit::Cell cell;
        multiple->dressDestinationCell(cell, QStringLiteral("DeviceUse"), RowOf(drive));
        return cell;
    }
    bool Ticked(deviceRef drive) { return gui::updatedDeviceList()->isDriveSelected(drive); }
};

TEST_F(MultipleCopyDestinationsTest, TheSourceRowIsOffUntilAnotherSourceIsChosen) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("rows")), 2);
    ASSERT_GE(RowOf(sourceDrive), 0);
    Tick(sourceDrive);
    EXPECT_FALSE(Ticked(sourceDrive));
    EXPECT_FALSE(CellOf(sourceDrive).enabled);
    EXPECT_EQ(CellOf(sourceDrive).state, 0);
    EXPECT_TRUE(CellOf(recorders[0]).enabled);
    Tick(recorders[0]);
    EXPECT_EQ(Text("dstNumDrivesField"), "1");
    // The ticked recorder becomes the source: its row goes off, the old source's comes back.
    ChooseSource(recorders[0]);
    multiple->toggleSource(nullptr);
    EXPECT_FALSE(Ticked(recorders[0]));
    EXPECT_FALSE(CellOf(recorders[0]).enabled);
    EXPECT_TRUE(CellOf(sourceDrive).enabled);
    EXPECT_FALSE(Ticked(sourceDrive));
    EXPECT_EQ(Text("dstNumDrivesField"), "0");
}

TEST_F(MultipleCopyDestinationsTest, AReaderListedFirstKeepsTicksOnTheRightRecorder) {
    std::string error;
    const deviceRef reader = Plug(PlainReaderModel(), DataCd(MakeIso("reader")));
    const deviceRef first = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const deviceRef second = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewMultipleWindow();
    ChooseSource(reader);
    multiple->toggleSource(nullptr);
    EXPECT_EQ(RowOf(reader), -1);
    Tick(first);
    EXPECT_TRUE(Ticked(first));
    EXPECT_FALSE(Ticked(second));
}

TEST_F(MultipleCopyDestinationsTest, NoTickedRecorderIsRefusedAndNothingIsMarked) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("none")), 1);
    EXPECT_FALSE(multiple->BSburnDisc(nullptr));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, "No Drives Selected");
    EXPECT_EQ(DriveStatus(recorders[0]), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(sourceDrive), gui::kDriveReady);
}

}  // namespace multiplecopydestinationstest

namespace multiplecopydestinationstest {

TEST_F(MultipleCopyDestinationsTest, TheChoosersKindOpensAMultipleCopyWindow) {
    Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    gui::ProjectDocument* document = NewDocument(QStringLiteral("MultipleCDCopy CD"));
    ASSERT_NE(document, nullptr);
    auto* opened = dynamic_cast<gui::MultipleCDCopyWinCtlr*>(document->projectWindow());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->windowTitleForDocumentDisplayName("Untitled"),
              "Multiple CD Copy Title - Untitled");
    EXPECT_NE(opened->outlet<platform::kit::TableView>(QStringLiteral("dstDriveListView")),
              nullptr);
}

}  // namespace multiplecopydestinationstest
