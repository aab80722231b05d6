// What a recorder's disc holds after a burn, from its disc information and where the writer
// stopped, and the sentence every result tells it with.

#include <gtest/gtest.h>

#include <string>

#include "Engine/Burn/DiscEndState.h"

namespace {

// Runs tables of disc status bytes and writer stops through BP_DiscEndFromDiscInfo, then checks
// the state it derives and the sentence BP_DiscEndSentence makes of that state. The first table
// covers discs whose status decides the ending; the second passes true as a fourth argument, for
// discs written in place, where a cut burn reads the same under closed, appendable and
// random-access status. The remaining tests set the state by hand, to show which states have no
// sentence and how BP_BurnOutcomeOf weighs an error, a cancel and the disc against each other.
constexpr uint8_t kEmpty = 0x00;
// The low two bits hold the disc status and the next two the state of the last session, so this is
// 0x05 and kClosed is 0x0E. kErasable is a separate bit that can be added to either.
constexpr uint8_t kOpenSession = 0x01 | 0x04;  // appendable disc, last session incomplete
constexpr uint8_t kAppendable = 0x01;          // appendable disc, last session closed
constexpr uint8_t kClosed = 0x02 | 0x0C;
constexpr uint8_t kErasable = 0x10;

TEST(DiscEndState, EachDiscStatusAndStopHasItsSentence) {
    // A default stop means the writer was not cut short, which is why a closed disc with it counts
    // as having every block written.
    const BP_WriterStop none;
    // In order: whether the burn was cut, whether that track had begun, the track, the block, and
    // whether later tracks are missing. This one reads "track 2 cut short at block 1500"; with the
    // second value false the track is called missing and the block goes unmentioned.
    const BP_WriterStop cut{true, true, 2, 1500, false};
    const BP_WriterStop cutEarly{true, true, 1, 300, true};
    // A blank status wins over the stop, so cutEarly on an empty disc still gives kBlank. An open
    // session gives kUnfinished, while closed and appendable discs are split by whether the stop
    // was a cut. Status 3 is none of these and ends as kUnknown. The erasable bit leaves the kind
    // alone and changes only the closing advice: 0x0E | 0x10 is still closed, but says to erase
    // the disc instead of that it cannot be written again.
    const struct {
        const char* what;
        uint8_t status;
        BP_WriterStop stop;
        bool untouched;
        DiscEnd kind;
        std::string sentence;
    } rows[] = {
        {"blank write-once", kEmpty, none, true, DiscEnd::kBlank,
         "The disc is still blank: it can be burnt again."},
        {"blank after a failed first block", kEmpty, cutEarly, false, DiscEnd::kBlank,
         "The disc is still blank: it can be burnt again."},
        {"older sessions, nothing sent", kAppendable, none, true, DiscEnd::kUntouched,
         "Nothing was written: the disc is as it was before the burn."},
        {"open session", kOpenSession, cut, false, DiscEnd::kUnfinished,
         "The disc is unfinished and unusable: its session was left open. It cannot be written "
         "again."},
        {"open session, rewritable", kOpenSession | kErasable, cut, false, DiscEnd::kUnfinished,
         "The disc is unfinished and unusable: its session was left open. Erase it to use it "
         "again."},
        {"closed, cut", kClosed, cut, false, DiscEnd::kClosedCut,
         "The disc is closed with track 2 cut short at block 1500: it holds only what came "
         "before. It cannot be written again."},
        {"closed, cut, later tracks", kClosed | kErasable, cutEarly, false, DiscEnd::kClosedCut,
         "The disc is closed with track 1 cut short at block 300, the tracks after it missing: "
         "it holds only what came before. Erase it to use it again."},
        {"closed, a later track never begun", kClosed, BP_WriterStop{true, false, 2, 900, true},
         false, DiscEnd::kClosedCut,
         "The disc is closed with track 2 and the tracks after it missing: it holds only what "
         "came before. It cannot be written again."},
        {"appendable, the last track never begun", kAppendable,
         BP_WriterStop{true, false, 3, 900, false}, false, DiscEnd::kAppendableDamaged,
         "The disc is appendable after a damaged session, track 3 missing. Another session can "
         "still be added to it."},
        {"appendable, damaged", kAppendable, cut, false, DiscEnd::kAppendableDamaged,
         "The disc is appendable after a damaged session, track 2 cut short at block 1500. "
         "Another session can still be added to it."},
        {"closed, whole", kClosed, none, false, DiscEnd::kClosedWhole,
         "The disc is closed with every block written, but its end was not confirmed. It "
         "cannot be written again."},
        {"appendable, whole", kAppendable, none, false, DiscEnd::kAppendableWhole,
         "The disc is appendable with every block of its session written, but its end was not "
         "confirmed. Another session can still be added to it."},
        {"status 3", 0x03, cut, false, DiscEnd::kUnknown,
         "The recorder did not tell what the disc now holds."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const BP_DiscEndState state = BP_DiscEndFromDiscInfo(row.status, row.stop, row.untouched);
        // The kind alone would not be enough: rows of the same kind differ in their sentence by
        // track, block and erasable bit.
        EXPECT_EQ(state.kind, row.kind);
        EXPECT_EQ(BP_DiscEndSentence(state), row.sentence);
    }
}

// A disc written in place (DVD+RW, DVD-RAM, DVD-RW formatted for overwrite) is neither closed
// nor erased, whatever status its recorder reports once a burn failed on it.
TEST(DiscEndState, AnOverwritableDiscIsToldItCanBeBurntAgain) {
    const BP_WriterStop none;
    const BP_WriterStop cut{true, true, 1, 700, false};
    // Shared ending of the rows where the burn reached the disc. The untouched and the blank row
    // go without it, as their sentences are the same as for other discs.
    const std::string again = " It can be burnt again without being erased.";
    // The untouched flag outranks the stop: the row with kClosed, a cut and true says that nothing
    // was written. Status 3, unknown in the table above, gets the ordinary cut sentence here.
    const struct {
        const char* what;
        uint8_t status;
        BP_WriterStop stop;
        bool untouched;
        std::string sentence;
    } rows[] = {
        {"cut, reported closed", kClosed | kErasable, cut, false,
         "The burn stopped with track 1 cut short at block 700: the disc holds what was "
         "written before." +
             again},
        {"cut, reported appendable", kAppendable, cut, false,
         "The burn stopped with track 1 cut short at block 700: the disc holds what was "
         "written before." +
             again},
        {"cut, reported as random-access", 0x03, cut, false,
         "The burn stopped with track 1 cut short at block 700: the disc holds what was "
         "written before." +
             again},
        {"every block, end unconfirmed", kClosed, none, false,
         "Every block of the burn was written, but its end was not confirmed." + again},
        {"nothing reached it", kClosed, cut, true,
         "Nothing was written: the disc is as it was before the burn."},
        {"blank", kEmpty, cut, false, "The disc is still blank: it can be burnt again."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const BP_DiscEndState state =
            BP_DiscEndFromDiscInfo(row.status, row.stop, row.untouched, true);
        EXPECT_EQ(BP_DiscEndSentence(state), row.sentence);
    }
}

TEST(DiscEndState, AFinishedOrUnreadDiscHasNoSentence) {
    // A default state stands for a disc that was not read, so there is nothing to tell about it.
    BP_DiscEndState state;
    EXPECT_EQ(BP_DiscEndSentence(state), "");
    state.kind = DiscEnd::kComplete;
    EXPECT_EQ(BP_DiscEndSentence(state), "");
}

// A cancel stands only where it left the disc short of complete; an error always fails.
TEST(DiscEndState, TheOutcomeIsWhatTheDiscBearsOut) {
    BP_DiscEndState complete;
    complete.kind = DiscEnd::kComplete;
    BP_DiscEndState cut;
    cut.kind = DiscEnd::kClosedCut;
    const BP_DiscEndState image;  // not read: an image file
    // The error is weighed first: -1191 fails even on a complete disc. Without an error, a cancel
    // that came too late to matter, on a complete disc, counts as completed, while on a cut or
    // unread disc it counts as cancelled. An unread disc with neither error nor cancel is
    // completed.
    const struct {
        int32_t error;
        bool cancel;
        BP_DiscEndState disc;
        BP_BurnOutcome outcome;
    } rows[] = {
        {0, false, complete, BP_BurnOutcome::kCompleted},
        {0, true, complete, BP_BurnOutcome::kCompleted},
        {0, true, cut, BP_BurnOutcome::kCancelled},
        {0, true, image, BP_BurnOutcome::kCancelled},
        {-1191, true, cut, BP_BurnOutcome::kFailed},
        {-1191, false, complete, BP_BurnOutcome::kFailed},
        {0, false, image, BP_BurnOutcome::kCompleted},
    };
    // The rows carry no name, so the streamed values identify a failing one; the scoped enum needs
    // the cast to be printed.
    for (const auto& row : rows)
        EXPECT_EQ(BP_BurnOutcomeOf(row.error, row.cancel, row.disc), row.outcome)
            << row.error << " " << row.cancel << " " << static_cast<int>(row.disc.kind);
}

}  // namespace
