// The ends of a copy to several recorders as the window tells them: a write error and Cancel
// mid-track, each recorder's line naming what its disc now holds, as its disc bears out.

#include <gtest/gtest.h>

#include <QPushButton>

#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"
#include "tests/GUI/ProjectWindow/support/BurnEndRows.h"

namespace multiplecopytest {
namespace {

using namespace platform::emulator;
using projectwindowtest::BurnEnd;
using projectwindowtest::BurnEndRow;

// Runs one copy per row from a single window over two recorders, with a different recorder ticked
// each time, so a row never writes to the disc an earlier one used. Three accounts of each end are
// then held against each other: the result sheet, the last device entry of the burn log and the
// medium in the emulated drive. The sentence cut from the sheet is the text expected in the log,
// so both must word the disc's state alike.
class MultipleCopyBurnEndTest : public MultipleCopyFixture {};

TEST_F(MultipleCopyBurnEndTest, EveryEndOfACopySaysWhatEachDiscHolds) {
    projectwindowtest::UseResultTexts(texts);
    const std::vector<deviceRef> recorders = NewWindowOver(DataCd(MakeIso("several")), 2);
    // Row i burns on recorders[i], so there may be no more rows than the two recorders asked for
    // above.
    const BurnEndRow rows[] = {projectwindowtest::kBurnEndRows[0], projectwindowtest::kBurnEndRows[1]};
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].what);
        // Sets both ticks on every pass: in the second, recorders[0] is turned off and
        // recorders[1] on. One ticked recorder is why index 0 serves for the progress entry and
        // the writer below.
        for (deviceRef r : recorders)
            Tick(r, r == recorders[i]);
        EmulatedRecorder& drive = RecorderOf(recorders[i]);
        {
            // Built before the click so that it is in place when the copy starts, and kept until
            // the result sheet is up.
            projectwindowtest::MidTrack midTrack(*multiple, drive, rows[i].end);
            multiple->outlet<QPushButton>(QStringLiteral("layoutBurnOptionsButton"))->click();
            if (rows[i].end == BurnEnd::kCancelMidTrack) {
                Until(
                    [&] {
                        // The list is tested for being empty before Entry(0) is asked for.
                        return midTrack.Reached() && !multiple->driveProgressListArray.empty() &&
                               Entry(0).isCancelEnabled();
                    },
                    "the middle of the track");
                Entry(0).cancelButton()->click();
                // The window's next refresh tells the writer.
                Until([&] { return multiple->runTimeSharedData->writers[0].bForceQuit.load(); },
                      "the writer told");
                // Released only once the writer's quit flag is seen, so the track cannot run on to
                // its end before the cancel arrives.
                midTrack.Release();
            }
            Until([&] { return Attached("alertSheet"); }, "result sheet");
        }
        const bool cancel = rows[i].end == BurnEnd::kCancelMidTrack;
        EXPECT_EQ(Text("ASMsgField"), cancel ? QStringLiteral("The burn was cancelled.")
                                             : QStringLiteral("One or more copies failed."));
        EXPECT_EQ(Text("ASErrorTitleField"),
                  cancel ? QStringLiteral("Cancelled: the discs of these recorders are unfinished.")
                         : QStringLiteral("Errors occurred"));
        const QString text = Text("ASErrorMsgField");
        const QString sentence = text.mid(text.indexOf(QStringLiteral("The disc is")));
        EXPECT_FALSE(sentence.isEmpty()) << text.toStdString();
        PressOk();
        const QString log = BurnLog();
        // The last match picks this row's entry even if the log still holds the earlier row's.
        const QString end = log.mid(log.lastIndexOf(QStringLiteral("\nDevice ")));
        const QString device = QString::number(recorders[i]);
        // A cancelled entry is matched through to its result line. An error entry has the error's
        // own text after the equals sign, so only its start is matched here and the disc's
        // sentence is looked for separately.
        EXPECT_TRUE(end.startsWith(
            cancel ? QStringLiteral("\nDevice %1: Cancelled\n  %2\nBurn Result: Cancelled\n")
                         .arg(device, sentence)
                   : QStringLiteral("\nDevice %1: Error = ").arg(device)))
            << end.toStdString();
        if (!cancel)
            EXPECT_TRUE(end.contains(sentence + QStringLiteral("\nBurn Result: Error(s) Occurred\n")))
                << end.toStdString();
        const std::shared_ptr<Medium> disc = drive.CurrentMedium();
        ASSERT_NE(disc, nullptr);
        projectwindowtest::ExpectDiscAsTold(text, *disc);
    }
}

}  // namespace
}  // namespace multiplecopytest
