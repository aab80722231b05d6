// A data burn that fails or is cancelled midway on a disc written in place (DVD+RW, DVD-RAM,
// DVD-RW formatted for overwrite): the result says where the burn stopped and that the disc
// takes another burn as it is, never that it is closed or wants erasing.

#include <gtest/gtest.h>

#include "tests/GUI/DataWindow/DataWindowFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

namespace datawindowtest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEnd;
using projectwindowtest::BurnEndDrive;
using projectwindowtest::BurnEndRow;

class OverwritableBurnEndTest : public DataWindowFixture {};

TEST_F(OverwritableBurnEndTest, AStopMidwayIsToldAsTheBlocksWrittenOnADiscThatTakesAnotherBurn) {
    const struct {
        const char* what;
        BlankKind kind;
        bool formatted;
    } media[] = {
        {"DVD+RW from the box", BlankKind::DvdPlusRw, false},
        {"DVD-RW, restricted overwrite", BlankKind::DvdMinusRw, true},
        {"DVD-RAM", BlankKind::DvdRam, false},
    };
    // Only the first two shared rows are run here. They are picked by position, so the asserts
    // below stop the test if the shared table is reordered.
    const BurnEndRow rows[] = {projectwindowtest::kBurnEndRows[0],
                               projectwindowtest::kBurnEndRows[1]};
    ASSERT_EQ(rows[0].end, BurnEnd::kWriteErrorMidTrack);
    ASSERT_EQ(rows[1].end, BurnEnd::kCancelMidTrack);
    dir.WriteFile("data/one.txt", std::string(40'000, 'a'));
    dir.WriteFile("data/folder/two.bin", std::string(3'000'000, 'b'));
    projectwindowtest::UseResultTexts(texts);
    std::vector<BurnEndDrive> drives;
    // One drive per medium and row, medium by medium: 3 media with 2 rows give 6 drives. The
    // slicing further down relies on this order.
    for (const auto& medium : media)
        for (size_t row = 0; row < std::size(rows); ++row)
            drives.push_back(
                {Plug(DvdRecorderModel(), MakeBlankMedium(medium.kind, medium.formatted)),
                 nullptr});
    Launch();
    WaitForDiscs();
    // The recorder pointers were left null when plugging and are looked up here, once the program
    // is launched and the discs have been waited for.
    for (BurnEndDrive& drive : drives)
        drive.drive = registry->Recorder(IdOf(drive.ref)).get();
    NewWindow();
    LoadFolder("data");
    for (size_t m = 0; m < std::size(media); ++m) {
        SCOPED_TRACE(media[m].what);
        // Takes the two drives of medium m: for m = 1, drives 2 and 3, in the order of the rows.
        const std::vector<BurnEndDrive> mine(drives.begin() + 2 * m, drives.begin() + 2 * m + 2);
        projectwindowtest::ExpectEveryBurnEnd(
            *window, mine, dir.Path() / media[m].what, [&] { return BurnLog(); }, rows);
        // After both ends the drive must still hold a disc, and one that counts as a DVD.
        for (const BurnEndDrive& drive : mine) {
            const std::shared_ptr<Medium> disc = drive.drive->CurrentMedium();
            ASSERT_NE(disc, nullptr);
            EXPECT_TRUE(disc->IsDvd());
        }
    }
    // Read once after all media, so the checks cover the six burns together: no line may ask for
    // erasing or call the disc closed, and the burn-again sentence must come exactly 3 x 2 = 6
    // times. Another medium or row changes that number.
    const QString log = BurnLog();
    EXPECT_FALSE(log.contains(QStringLiteral("Erase it"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("The disc is closed"))) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("It can be burnt again without being erased.")), 6)
        << log.toStdString();
}

}  // namespace
}  // namespace datawindowtest
