// The drive information panel shows what the drive list model believes about a recorder.

#include <gtest/gtest.h>

#include <QLabel>

#include <cstdlib>

#include "Engine/Device/DeviceList.h"
#include "GUI/DriveInfo/DeviceInfoController.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/GUI/DriveDatabase/BDBFixture.h"
#include "tests/GUI/DriveInfo/DriveInfoFixture.h"

namespace gui {
namespace {

using namespace platform::emulator;
using platform::kit::PopUpButton;
using platform::kit::TableView;

// Same order as the list returned by ModelValues: entry n here labels value n there and is row n
// of the table. A row added or moved has to change in both.
const char* const kRowKeys[] = {"Model Name",
                                "Interface",
                                "Firmware Version",
                                "Cache Size",
                                "Buffer Underrun Protection",
                                "Overburn Support",
                                "CD-R Speed",
                                "CD-RW Speed",
                                "DVD-/+R Speed",
                                "DVD-/+RW Speed"};

class DeviceInfoPanelTest : public driveinfotest::DriveInfoFixture {
  protected:
    QString Field(const char* outlet) { return panel.outlet<QLabel>(outlet)->text(); }
    TableView& Table() { return *panel.outlet<TableView>(QStringLiteral("deviceInfoView")); }
    PopUpButton& Drives() {
        return *panel.outlet<PopUpButton>(QStringLiteral("deviceDriveButton"));
    }
    QString Cell(const QString& column, int row) {
        return panel.tableViewObjectValueForTableColumnRow(Table(), column, row).toString();
    }
    // The ten values the panel shows, as the model answers them for list entry `i`.
    static QStringList ModelValues(const DeviceListManager& m, int i) {
        auto yesNo = [](bool yes) {
            return yes ? GuiString(GuiKey("Yes String")) : GuiString(GuiKey("No String"));
        };
        // Rows 5, 6, 8 and 9 are also read by number in the tests below: overburn, CD-R, DVD write
        // and DVD rewrite speeds.
        return {m.titleOfDriveByIndexInterface(i, false),
                m.driveInterface(i),
                m.driveFirmware(i),
                m.driveCacheSize(i),
                yesNo(m.driveSupportBurnProof(i)),
                yesNo(m.driveSupportOverburn(i)),
                m.driveCDRSpeedString(i),
                m.driveCDRWSpeedString(i),
                m.driveDVDRSpeedString(i),
                m.driveDVDRWSpeedString(i)};
    }
    void ExpectRowsOf(const DeviceListManager& m, uint32_t ref) {
        ASSERT_EQ(panel.deviceRef(), ref);
        ASSERT_EQ(Table().numberOfRows(), 10);
        // The model is asked by the recorder's ref, turned into its current index, so the
        // comparison does not depend on the pop-up's order.
        const QStringList values = ModelValues(m, m.getIndexOfDeviceByRef(ref));
        for (int row = 0; row < 10; ++row) {
            EXPECT_EQ(Cell(kDeviceInfoColumn, row), QString::fromLatin1(kRowKeys[row]));
            EXPECT_EQ(Cell(kSupportedColumn, row), values[row]) << kRowKeys[row];
        }
        // A column identifier the table does not know gives an empty value.
        EXPECT_TRUE(Cell(QStringLiteral("Other"), 0).isEmpty());
    }
    void Choose(int item) {
        Drives().selectItemAtIndex(item);
        // Calls the panel's handler directly, so the switch does not depend on whether a selection
        // made in code sends the action.
        panel.changedDeviceDrive(&Drives());
    }

    DeviceInfoController panel;
};

TEST_F(DeviceInfoPanelTest, TenRowsInOrderWithTheModelsValuesForEachRecorder) {
    const uint32_t dvd = Plug(DvdRecorderModel(), nullptr);
    const uint32_t cd = Plug(CdRecorderModel(), nullptr);
    std::string header = bdbfixture::Header(0);
    // 42 + 256 = 298, written by hand over the fixture's zero.
    header.replace(6, 4, "\x2A\x01\x00\x00", 4);
    // Has to come before Launch, since a drive keeps the values it got when it was listed.
    Install(header);
    const DeviceListManager& model = Launch();
    panel.showWindow();

    ASSERT_EQ(Drives().count(), 2);
    // The pop-up follows the order of plugging: the DVD recorder is item 0 and shown at first
    // without a choice, the CD recorder is item 1.
    EXPECT_EQ(Drives().itemText(1), model.titleOfDriveInterface(cd, false));
    ExpectRowsOf(model, dvd);
    Choose(1);
    ExpectRowsOf(model, cd);
    // A header-only database: the drive was asked, and it tells no DVD speeds.
    EXPECT_EQ(Field("DDSSupportField"), GuiString(GuiKey("On String")));
    EXPECT_EQ(Cell(kSupportedColumn, 8), QStringLiteral("N/A"));
    EXPECT_EQ(Cell(kSupportedColumn, 9), QStringLiteral("N/A"));
    // The CD-R speeds are known without a record, so only the DVD rows fall back to N/A.
    EXPECT_NE(Cell(kSupportedColumn, 6), QStringLiteral("N/A"));
    EXPECT_EQ(Field("bdbVersionField"), QStringLiteral("298"));
    EXPECT_EQ(panel.getCurrentBDBVersion(), 298u);

    // A rebuilt list keeps the recorder shown.
    ASSERT_TRUE(updatedDeviceList()->updateDeviceList());
    // Item 0 would be the DVD recorder, so a rebuild that reset the selection would fail here.
    EXPECT_EQ(panel.deviceRef(), cd);
    EXPECT_EQ(Drives().currentIndex(), 1);
    testsupport::pumpUntil([] { return false; }, 50);
    EXPECT_TRUE(panel.window()->grab().save(QStringLiteral(QM_DRIVE_INFO_PNG)));
}

TEST_F(DeviceInfoPanelTest, ARecordFromTheDatabaseShowsItsOverburnAndSpeeds) {
    const uint32_t cd = Plug(CdRecorderModel(), nullptr);
    DC_Device* list = nullptr;
    // One recorder is plugged, so entry 0 is that drive. The list is allocated for the caller and
    // released with free below; the record's strings have copied both names by then.
    DC_GetConnectedDeviceList(&list);
    bdbfixture::Record record{list[0].vendor, list[0].model};
    std::free(list);
    record.cdr = 0x3;  // 1x and 2x
    record.dvdr = 0x5;
    record.overburn = 0x0201;
    Install(bdbfixture::Database(3, {record}));
    const DeviceListManager& model = Launch();
    // Asking for the window is enough to fill the panel; it need not be shown.
    panel.window();
    ExpectRowsOf(model, cd);
    EXPECT_EQ(Cell(kSupportedColumn, 5), GuiString(GuiKey("Yes String")));
    EXPECT_EQ(Cell(kSupportedColumn, 6), QStringLiteral("1, 2"));
    // The same model showed On String under the header-only database, so this value now comes from
    // the record and not from the drive.
    EXPECT_EQ(Field("DDSSupportField"), GuiString(GuiKey("Off String")));
    EXPECT_EQ(Field("bdbVersionField"), QStringLiteral("3"));
}

TEST_F(DeviceInfoPanelTest, StatusFollowsTheNotificationAndTheTableIsReadOnly) {
    const uint32_t cd = Plug(CdRecorderModel(), nullptr);
    Plug(DvdRecorderModel(), nullptr);
    DeviceListManager& model = Launch();
    panel.window();
    // Indexed by status number: 0 is ready, 1 erasing, 2 burning and 3 busy.
    const char* const texts[] = {"Drive Ready", "Drive Erasing", "Drive Burning", "Drive Busy"};
    for (uint16_t status = 0; status < 4; ++status) {
        model.updateStatusStatus(cd, status);
        // The notification carries no status itself, so the model must be updated first; the panel
        // then reads the new value from it.
        platform::kit::NotificationCenter::defaultCenter().post(
            PYQ_DeviceStatusChangedNotification);
        EXPECT_EQ(Field("deviceStatusField"), GuiString(texts[status])) << status;
    }
    // A number past the four known ones is shown as busy.
    model.updateStatusStatus(cd, 9);
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
    EXPECT_EQ(Field("deviceStatusField"), GuiString(GuiKey("Drive Busy")));

    Table().selectRow(2);
    EXPECT_FALSE(Table().isRowSelected(2));
    // -1 means that no row is selected, so the attempt above left nothing behind.
    EXPECT_EQ(Table().selectedRow(), -1);
    EXPECT_FALSE(Table().editColumnRow(Table().columnWithIdentifier(kSupportedColumn), 2));
    EXPECT_FALSE(Table().isEditing());
}

TEST_F(DeviceInfoPanelTest, NoRecorderLeavesThePopUpEmptyAndAnUnreadableFileShowsZero) {
    // Five bytes end before the version at offset 6, so the panel shows 0.
    Install("short");
    const DeviceListManager& model = Launch();
    panel.window();
    EXPECT_EQ(Drives().count(), 0);
    // With no item there is no current index, and the panel holds whatever ref the model gives for
    // -1.
    EXPECT_EQ(panel.deviceRef(), model.getWriterRefByIndex(-1));
    EXPECT_EQ(Field("bdbVersionField"), QStringLiteral("0"));
    // The rows are fixed and do not depend on a recorder being there.
    EXPECT_EQ(Table().numberOfRows(), 10);
    // Changes the shown number only; the five-byte file stays as it is.
    panel.setCurrentBDBVersion(299);
    EXPECT_EQ(Field("bdbVersionField"), QStringLiteral("299"));
    panel.closeDeviceInfo(nullptr);
    EXPECT_FALSE(panel.window()->isVisible());
}

}  // namespace
}  // namespace gui
