// A recorder still getting ready when the program starts tells its capabilities once it
// answers: the drive list, the drive information panel and what a burn takes from them then
// hold what they hold for a recorder that was ready at once.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "GUI/DriveInfo/DeviceInfoController.h"
#include "GUI/ProjectWindow/BurnRun/CDBurnPress.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/HangingTool.h"

namespace projectwindowtest {
namespace recorderreadylatertest {

using namespace platform::emulator;

enum class Route {
    ReadyAtOnce,
    ReadyAfterSomePolls,       // the drive list reads it again until it answers
    RefreshPressedAfterReady,  // the drive list gave up on it; Refresh asks again
};

std::string RouteName(const testing::TestParamInfo<Route>& info) {
    switch (info.param) {
        case Route::ReadyAtOnce:
            return "ReadyAtOnce";
        case Route::ReadyAfterSomePolls:
            return "ReadyAfterSomePolls";
        case Route::RefreshPressedAfterReady:
            return "RefreshPressedAfterReady";
    }
    return {};
}

// What the program holds of one recorder.
struct Seen {
    uint32_t cdr = 0;
    uint32_t cdrw = 0;
    bool burnProof = false;
    QStringList panelRows;  // all but the title, which numbers the drive
    QString panelDds;
    uint32_t burnMask = 0;
    std::vector<int> burnSpeeds;
    uint32_t burningSpeed = 0;
    bool underrunOffered = false;

    friend bool operator==(const Seen&, const Seen&) = default;
    friend void PrintTo(const Seen& s, std::ostream* os) {
        *os << "cdr " << s.cdr << " cdrw " << s.cdrw << " burnProof " << s.burnProof << " rows "
            << s.panelRows.join(u'|').toStdString() << " burn mask " << s.burnMask
            << " burning " << s.burningSpeed << "x underrun " << s.underrunOffered;
    }
};

// Drive time stands: the drive list reads a drive getting ready again and again, and gives up
// on it only when the test moves the time on.
class RecorderReadyLaterTest : public ProjectWindowFixture,
                               public testing::WithParamInterface<Route> {
  protected:
    // Each holds an erasable disc, so that the drive's CD-R speeds depend on it too.
    void PlugBoth() {
        readyAtOnce = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
        slow = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
        if (GetParam() != Route::ReadyAtOnce)
            registry->Recorder(IdOf(slow))->InjectNotReadyUntil(spunUp.string());
    }
    void ShowInPanel(gui::DeviceInfoController& panel, uint32_t ref) {
        auto* popUp = panel.outlet<platform::kit::PopUpButton>(QStringLiteral("deviceDriveButton"));
        popUp->selectItemAtIndex(drives->getIndexOfWriterByRef(ref));
        panel.changedDeviceDrive(popUp);
        ASSERT_EQ(panel.deviceRef(), ref);
    }
    static QStringList PanelValues(gui::DeviceInfoController& panel) {
        auto& table = *panel.outlet<platform::kit::TableView>(QStringLiteral("deviceInfoView"));
        QStringList values;
        for (int row = 0; row < table.numberOfRows(); ++row)
            values << panel.tableViewObjectValueForTableColumnRow(table, gui::kSupportedColumn, row)
                          .toString();
        return values;
    }
    static QString PanelCdrSpeed(gui::DeviceInfoController& panel) {
        return PanelValues(panel).value(6);
    }
    Seen SeenOf(gui::DeviceInfoController& panel, gui::BaseLayoutWinCtlr& window, uint32_t ref) {
        Seen seen;
        const int i = drives->getIndexOfDeviceByRef(ref);
        seen.cdr = drives->driveCDRSpeed(i);
        seen.cdrw = drives->driveCDRWSpeed(i);
        seen.burnProof = drives->driveSupportBurnProof(i);
        ShowInPanel(panel, ref);
        seen.panelRows = PanelValues(panel).mid(1);  // the title numbers the drive
        seen.panelDds = panel.outlet<QLabel>(QStringLiteral("DDSSupportField"))->text();
        // As a burn's options sheet takes them: the mask for the disc, the speeds within the
        // medium's range, and underrun protection only where the drive has it.
        ChooseDestination(window, ref);
        window.discInfo = drives->DDI_getDiscInfo(ref);
        EXPECT_NE(window.discInfo, nullptr);
        gui::fitSpeedToDisc(window);
        seen.burnMask = window.deviceSpeed;
        seen.burnSpeeds = window.speedArray;
        seen.burningSpeed = window.burningSpeed;
        window.outlet<QCheckBox>(QStringLiteral("BSsmartSwitch"))->setChecked(false);
        window.BSToggleSmartSwitch(nullptr);
        seen.underrunOffered =
            window.outlet<QCheckBox>(QStringLiteral("BSbufferUnderrunSwitch"))->isEnabled();
        return seen;
    }
    void UntilTheDriveListSays(gui::DiscReadiness readiness) {
        Until([&] { return drives->DDI_getReadiness(slow) == readiness; }, "the drive list's read");
    }
    int TestUnitReadies() const {
        int count = 0;
        for (const LoggedCommand& command : registry->Recorder(IdOf(slow))->CommandLog())
            count += !command.cdb.empty() && command.cdb[0] == 0x00 ? 1 : 0;
        return count;
    }

    testsupport::HeldClock held;
    engine::ScopedClock useHeld{held};
    std::filesystem::path spunUp = dir.Path() / "spun-up";
    uint32_t readyAtOnce = 0;
    uint32_t slow = 0;
    gui::DeviceListManager* drives = nullptr;
};

TEST_P(RecorderReadyLaterTest, ItsCapabilitiesAreThoseOfARecorderReadyAtOnce) {
    PlugBoth();
    drives = &LaunchWithoutWaiting();
    gui::DeviceInfoController panel;
    panel.showWindow();
    ShowInPanel(panel, slow);
    auto window = OpenWindow<ReferenceDataWinCtlr>();

    if (GetParam() != Route::ReadyAtOnce) {
        UntilTheDriveListSays(gui::DiscReadiness::BecomingReady);
        // Not ready, the drive told nothing yet.
        EXPECT_TRUE(drives->capabilitiesAwaited(slow));
        EXPECT_EQ(PanelCdrSpeed(panel), QStringLiteral("N/A"));
        const int tests = TestUnitReadies();
        Until([&] { return TestUnitReadies() >= tests + 3; }, "a few polls");
    }
    if (GetParam() == Route::RefreshPressedAfterReady) {
        held.Advance(gui::DeviceListManager::kBecomingReadySeconds * 1000);
        UntilTheDriveListSays(gui::DiscReadiness::NotReady);
        WaitForDiscs();
        dir.WriteFile("spun-up", "");
        EXPECT_TRUE(drives->capabilitiesAwaited(slow));
        panel.outlet<QPushButton>(QStringLiteral("refreshButton"))->click();
    } else if (GetParam() == Route::ReadyAfterSomePolls) {
        dir.WriteFile("spun-up", "");
    }
    UntilTheDriveListSays(gui::DiscReadiness::Read);
    WaitForDiscs();
    EXPECT_FALSE(drives->capabilitiesAwaited(slow));
    // The open panel followed on its own.
    EXPECT_EQ(PanelCdrSpeed(panel),
              drives->driveCDRSpeedString(drives->getIndexOfDeviceByRef(slow)));

    const Seen expected = SeenOf(panel, *window, readyAtOnce);
    EXPECT_NE(expected.cdr, 0u);
    EXPECT_TRUE(expected.burnProof);
    EXPECT_FALSE(expected.burnSpeeds.empty());
    EXPECT_EQ(SeenOf(panel, *window, slow), expected);
}

INSTANTIATE_TEST_SUITE_P(Routes, RecorderReadyLaterTest,
                         testing::Values(Route::ReadyAtOnce, Route::ReadyAfterSomePolls,
                                         Route::RefreshPressedAfterReady),
                         RouteName);

}  // namespace recorderreadylatertest
}  // namespace projectwindowtest
