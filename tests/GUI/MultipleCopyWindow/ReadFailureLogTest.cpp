// A source drive that cannot read a block of its data track, copied on every route of both
// copy windows: each run that starts leaves its block in the burn log, the block and its track
// named and the run ended as an error, and no temporary image stays behind.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace readfailurelogtest {

using namespace platform::emulator;

enum class Window { Copy, Multiple };
enum class Way { Direct, HardDiskFirst, SingleDrive };

struct Route {
    Window window;
    Way way;
    const char* name;
};

// The data track's block the source drive cannot read, and what the log says of it.
constexpr uint32_t kUnreadable = 100;
const QString kLogged = QStringLiteral("Unreadable source block: 100 (track 1)");

class ReadFailureLogTest : public multiplecopytest::MultipleCopyFixture,
                           public ::testing::WithParamInterface<Route> {
  protected:
    // The route's window over the source and its recorders, the switch set for the way; the
    // source drive.
    deviceRef OpenRoute(const Route& route) {
        const auto disc = DataCd(MakeIso("source"));
        if (route.way == Way::SingleDrive)
            return NewSingleDriveWindow(disc);
        if (route.window == Window::Copy) {
            const deviceRef source =
                NewWindowOverTwoDrives(disc, MakeBlankMedium(BlankKind::CdR)).source;
            SetToHardDiskFirst(route.way == Way::HardDiskFirst);
            return source;
        }
        for (deviceRef recorder : NewWindowOver(disc, 2))
            Tick(recorder);
        SetToHardDiskFirst(route.way == Way::HardDiskFirst);
        return sourceDrive;
    }
    void SetToHardDiskFirst(bool on) {
        auto* toHD = window->outlet<QCheckBox>(QStringLiteral("srcToHDFirstButton"));
        ASSERT_TRUE(toHD->isEnabled());
        if (toHD->isChecked() != on)
            toHD->click();
    }
    // Burn as a person presses it, until the copy ended: a read pass by its alert, a job by
    // its result sheet, whose OK hands its log to the burn log.
    void BurnUntilEnded(const Route& route) {
        window->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
        if (route.way != Way::Direct) {
            Until([&] { return !window->readPassRunning() && !alerts.shown().empty(); },
                  "read pass failed");
            return;
        }
        if (route.window == Window::Copy)
            BurnFromOptions();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "window idle");
    }
};

TEST_P(ReadFailureLogTest, TheBurnLogNamesTheUnreadableBlockAndItsTrack) {
    const Route route = GetParam();
    const deviceRef source = OpenRoute(route);
    RecorderOf(source).AddUnreadableBlocks(kUnreadable, 4);
    const QString before = BurnLog();
    BurnUntilEnded(route);
    const QString added = BurnLog().mid(before.size());
    EXPECT_EQ(added.count(QStringLiteral("BEGIN OF LOG")), 1) << added.toStdString();
    EXPECT_TRUE(added.contains(kLogged)) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("Burn Result: Error(s) Occurred")))
        << added.toStdString();
    EXPECT_EQ(added.count(QStringLiteral("END OF LOG")), 1) << added.toStdString();
    EXPECT_TRUE(TemporaryImages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryRoute, ReadFailureLogTest,
    ::testing::Values(Route{Window::Copy, Way::Direct, "CopyDirect"},
                      Route{Window::Copy, Way::HardDiskFirst, "CopyHardDiskFirst"},
                      Route{Window::Copy, Way::SingleDrive, "CopySingleDrive"},
                      Route{Window::Multiple, Way::Direct, "MultipleDirect"},
                      Route{Window::Multiple, Way::HardDiskFirst, "MultipleHardDiskFirst"}),
    [](const ::testing::TestParamInfo<Route>& info) { return std::string(info.param.name); });

}  // namespace readfailurelogtest
