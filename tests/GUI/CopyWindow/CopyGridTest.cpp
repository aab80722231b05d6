// The copy grid through the copy window: every source of the copy driver's grid, without a
// fault and with each fault of SourceFaults, copied directly and through the hard disk first,
// each with "Session at once" as the options sheet offers it first and then the other way, and
// read into an own image that is then chosen as the source and copied both ways. Every copy
// is the source again (cdrdao read-toc, an index point moved only where the result names it;
// every block that reads; vcd-info's reading of a Video CD; wodim's table of contents of a
// disc of two sessions) and its result names each unread block once, "No Errors" without
// any; or a data block of a track's own that does not read ends the reading before the blank
// is touched, the block, its track and the engine's code told (then what the reading had found
// before, run-out or an index point beside the unread blocks), and no image is left behind.
// Each source is written and read once for its suite.

#include <gtest/gtest.h>

#include <QCheckBox>

#include <optional>

#include "tests/GUI/CopyWindow/CopyRunFixture.h"
#include "tests/GUI/CopyWindow/GridCopies.h"

namespace copywindowtest {
namespace copyrun {

using copygrid::GridCell;
using copygrid::GridReading;
using copygrid::GridRow;

class CopyGridRun : public CopyRunTest, public ::testing::WithParamInterface<GridRow> {
  protected:
    CopyGridRun() { texts.set(QStringLiteral("GUIMsgs"), QByteArray(kUnreadSentences)); }

    // Burn pressed: the options sheet's "Session at once" as the sheet first offered it, or the
    // other way with `flip`, and the copy started; or the alert of a read pass that failed
    // before it. What the copy or the alert told.
    std::string CopyTo(uint32_t target, bool throughDisk, bool flip) {
        ChooseDestination(target);
        if (window->srcDriveRef != kImageFileDeviceRef)
            SetThroughDisk(throughDisk);
        const size_t before = alerts.shown().size();
        EXPECT_TRUE(window->BSburnDisc(nullptr));
        Until([&] { return Attached("burnOptionSheet") || alerts.shown().size() > before; },
              "options sheet");
        if (alerts.shown().size() > before) {
            Until([&] { return !window->isBusy(); }, "window idle");
            return LastAlertTold();
        }
        if (!offered)
            offered = window->outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"))->isChecked();
        SetSwitch("BSsmartSwitch", false);
        SetSwitch("BSsaoSwitch", *offered != flip);
        BurnFromOptions();
        return Result(before);
    }
    // A reading ended by the cell's data block: the blank untouched, no image, the drive the
    // source again.
    void ExpectEndedBeforeWriting(uint32_t target, uint32_t drive) {
        EXPECT_EQ(registry->Recorder(IdOf(target))->CurrentMedium()->status, DiscStatus::Blank);
        EXPECT_TRUE(TemporaryImages().empty());
        EXPECT_EQ(window->srcDriveRef, drive);
    }

    std::optional<bool> offered;  // "Session at once" as the first options sheet showed it
};
class CopyGridTable : public tooltest::SharingTable<GridRow, copygrid::GridShelf, CopyGridRun> {};

TEST_P(CopyGridTable, EveryRouteIsTheSourceOrEndsBeforeWriting) {
    const GridRow& row = GetParam();
    const GridReading* source = Shared().Read(row.source);
    ASSERT_NE(source, nullptr);
    std::shared_ptr<Medium> disc = Shared().Medium(row.source);
    ASSERT_TRUE(disc);
    const GridCell cell = copygrid::CellOf(row, *source->layout);
    const uint32_t drive = Plug(CdRecorderModel(), disc);
    for (const uint32_t block : cell.unread)
        registry->Recorder(IdOf(drive))->AddUnreadableBlocks(block);
    const std::vector<uint32_t> targets = BlankRecorders(6);
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(drive);

    size_t next = 0;
    for (const bool throughDisk : {false, true}) {
        for (const bool flip : {false, true}) {
            SCOPED_TRACE(std::string(throughDisk ? "hard disk first" : "direct") +
                         (flip ? ", the other mode" : ", the mode offered"));
            const uint32_t target = targets[next++];
            const std::string told = CopyTo(target, throughDisk, flip);
            if (cell.own && throughDisk) {
                // The read pass ends in its alert before the options are offered.
                ExpectEndedTold(told, cell);
                ExpectEndedBeforeWriting(target, drive);
                break;
            }
            if (cell.own) {
                ExpectEndedTold(told, cell, kStillBlank);
                ExpectEndedBeforeWriting(target, drive);
                continue;
            }
            ExpectToldOfCell(told, cell);
            ExpectSameAsSource(*registry->Recorder(IdOf(target)), row, *source, cell,
                               NamedBySheet(told));
        }
    }
    SCOPED_TRACE("own image");
    const std::string read = ThroughOwnImage();
    if (cell.own) {
        ExpectEndedTold(read, cell);
        EXPECT_FALSE(fs::exists(dir.Path() / "own.qrz")) << "an image left behind";
        return ExpectEndedBeforeWriting(targets[next], drive);
    }
    ExpectToldOfCell(read, cell);
    const copygrid::Named named = NamedBySheet(read);
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "the other mode" : "the mode offered");
        const uint32_t target = targets[next++];
        EXPECT_EQ(CopyTo(target, false, flip), "No Errors: ");
        ExpectSameAsSource(*registry->Recorder(IdOf(target)), row, *source, cell, named);
    }
}

QM_WINDOW_GRID_SUITES(CopyGrid, CopyGridTable);

}  // namespace copyrun
}  // namespace copywindowtest
