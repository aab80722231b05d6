// The multiple copy's figures and rows: the Burn button's checks in their order, what a DVD
// copies, the wished cache, what an entry shows for each phase, the cache bar, and the progress
// entries themselves.

#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>

#include <cstring>

#include "Engine/Burn/BurnPlan.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/MultipleCopyWindow/MultipleCDEntry.h"
#include "GUI/MultipleCopyWindow/MultipleCopyRules.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyFixture.h"

namespace multiplecopyentriestest {

using namespace gui;

// Each case spoils a fresh copy of one passing set of facts, so the alert it gets can come only
// from what that case changed. The title and the message are checked beside the check itself,
// which ties the alert's keys to the enum.
TEST(MultipleCopyChecks, TheFirstFailingCheckGivesItsAlert) {
    // Only the facts set here differ from the struct's defaults. The rest are left as they are,
    // and the Passed expectation below proves that the defaults count as good.
    MultipleCopyFacts good;
    good.ticked = 2;
    good.sourceIsDrive = true;
    good.hasSource = true;
    good.srcDiscStatus = 1;
    struct Case {
        // A plain function pointer is enough because the lambdas capture nothing. The DVD case has
        // to change two facts: a DVD among the ticked recorders matters only when the source
        // cannot go to one.
        void (*spoil)(MultipleCopyFacts&);
        MultipleCopyCheck check;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {[](MultipleCopyFacts& f) { f.ticked = 0; }, MultipleCopyCheck::NoDrivesSelected,
         "No Drives Selected", "Select One Drive"},
        {[](MultipleCopyFacts& f) { f.tickedReady = false; }, MultipleCopyCheck::DrivesBusy,
         "Drive(s) Busy", "Device(s) In Use"},
        {[](MultipleCopyFacts& f) { f.sourceReady = false; }, MultipleCopyCheck::SourceBusy,
         "Drive Busy", "Source Device In Use"},
        {[](MultipleCopyFacts& f) { f.sourceIsDrive = false; },
         MultipleCopyCheck::ChooseSourceImage, "Choose Source Image", "Select Image"},
        {[](MultipleCopyFacts& f) { f.tickedHoldMedia = false; }, MultipleCopyCheck::MediaNotFound,
         "Media Not Found", "Insert Media In All Drives"},
        {[](MultipleCopyFacts& f) { f.srcDiscStatus = 0; }, MultipleCopyCheck::SourceNotSelected,
         "Valid Source Not Selected", "Select Source Data"},
        {[](MultipleCopyFacts& f) { f.hasSource = false; }, MultipleCopyCheck::SourceNotSelected,
         "Valid Source Not Selected", "Select Source Data"},
        {[](MultipleCopyFacts& f) { f.mediaMatchSource = false; },
         MultipleCopyCheck::MediaDifferent, "Source/Destination(s) Different",
         "Check Source Destination(s)"},
        {[](MultipleCopyFacts& f) { f.tickedBlank = false; }, MultipleCopyCheck::MediaNotBlank,
         "Media Not Blank", "Insert Media In All Drives"},
        {[](MultipleCopyFacts& f) { f.tickedHoldSource = false; },
         MultipleCopyCheck::NotEnoughSpace, "Not Enough Space",
         "Not Enough Space In Destination(s)"},
        {[](MultipleCopyFacts& f) { f.tickedHoldDvd = true, f.sourceCopiesWithDvd = false; },
         MultipleCopyCheck::DvdCopyRestriction, "DVDRW Copy Restriction Title",
         "DVDRW Copy Only 1 Session Mode 1"},
    };
    // Checked before the cases: if the starting facts failed by themselves, a case could get its
    // alert for the wrong reason.
    EXPECT_EQ(multipleCopyCheck(good), MultipleCopyCheck::Passed);
    for (const Case& c : cases) {
        // Copied anew for each case, so no spoiled fact carries over into the next one.
        MultipleCopyFacts facts = good;
        c.spoil(facts);
        const MultipleCopyCheck check = multipleCopyCheck(facts);
        EXPECT_EQ(check, c.check) << c.title;
        // Compares the characters of the keys, not the pointers, so the two literals need not
        // share an address.
        EXPECT_STREQ(alertKeysOf(check).title, c.title);
        EXPECT_STREQ(alertKeysOf(check).message, c.message);
    }
}

// mediaMatchSource stays false from start to end. Each later result therefore shows again that a
// mismatch is passed over for an image, while blankness, space and the DVD rule still count.
TEST(MultipleCopyChecks, AnImageSourceSkipsOnlyTheMediaTypeCheck) {
    MultipleCopyFacts image;
    image.ticked = 1;
    // Stands in for the chosen drive: sourceIsDrive is not set here, and the facts pass with the
    // image path alone.
    image.imagePathSet = true;
    image.hasSource = true;
    image.srcDiscStatus = 1;
    image.mediaMatchSource = false;
    EXPECT_EQ(multipleCopyCheck(image), MultipleCopyCheck::Passed);
    image.tickedBlank = false;
    EXPECT_EQ(multipleCopyCheck(image), MultipleCopyCheck::MediaNotBlank);
    // Put back before the next fact is spoiled, so that the result below is down to the space
    // alone.
    image.tickedBlank = true;
    image.tickedHoldSource = false;
    EXPECT_EQ(multipleCopyCheck(image), MultipleCopyCheck::NotEnoughSpace);
    image.tickedHoldSource = true;
    // Stays false to the end. By itself it changes nothing; the restriction appears once a ticked
    // recorder holds a DVD.
    image.sourceCopiesWithDvd = false;
    EXPECT_EQ(multipleCopyCheck(image), MultipleCopyCheck::Passed) << "CD recorders take it";
    image.tickedHoldDvd = true;
    EXPECT_EQ(multipleCopyCheck(image), MultipleCopyCheck::DvdCopyRestriction);
}

// The sessions and tracks a DVD copies, the one rule of both copy windows.
TEST(MultipleCopyChecks, ADvdCopiesOneSessionOfModeOneTracksOnly) {
    // A row copies with at most one session, at least one track and Mode 1 throughout. Zero
    // sessions pass like one, a single audio or Mode 2 track among Mode 1 tracks is enough to
    // refuse, and an empty track list is refused although no track in it is wrong.
    const struct {
        uint16_t sessions;
        std::vector<uint16_t> modes;
        bool copies;
    } rows[] = {{1, {kTrackMode1}, true},
                {0, {kTrackMode1}, true},
                {1, {kTrackMode1, kTrackMode1}, true},
                {2, {kTrackMode1}, false},
                {1, {kTrackMode2Form1}, false},
                {1, {kTrackMode2}, false},
                {1, {kTrackAudio}, false},
                {3, {kTrackAudio}, false},
                {1, {kTrackMode1, kTrackAudio}, false},
                {1, {kTrackMode1, kTrackMode2Form1}, false},
                {1, {}, false}};
    for (const auto& row : rows)
        EXPECT_EQ(GDT_CopiesWithDvd(row.sessions, row.modes), row.copies)
            << row.sessions << " sessions, " << row.modes.size() << " tracks";
    // A null pointer is answered with a refusal, so a caller without a source gets false.
    EXPECT_FALSE(GDT_CopiesWithDvd(nullptr));
}

// The wished cache counts a DVD among the ticked recorders wherever it stands.
TEST(MultipleCopyChecks, TheCacheIsADvdsWhenAnyTickedRecorderHoldsOne) {
    // The first two arguments multiply to 16 * 2048 = 32768. The flag makes that eight times as
    // large, 262144.
    EXPECT_EQ(multipleCopyCacheKB(16, 2048, false), 16u * 2048);
    EXPECT_EQ(multipleCopyCacheKB(16, 2048, true), 16u * 2048 * 8);
}

// A phase with a row of its own reports its number as the status. Phases 0, 6 and 8 share the
// fallback: status -1, the preparing text, and everyTick set. Phase 1 shows the same text but has
// status 1 and leaves everyTick off, so the text alone does not tell them apart.
TEST(MultipleCopyProgressRules, EachPhaseHasItsTextAndEffect) {
    // The last two flags are separate: closing and done disable Cancel without marking the entry,
    // while the error phase marks it cancelled and leaves disableCancel off.
    struct Case {
        int phase;
        int status;
        const char* text;
        bool everyTick, disableCancel, markCancelled;
    };
    const Case cases[] = {
        {0, -1, "Phase Preparing", true, false, false},
        {1, 1, "Phase Preparing", false, false, false},
        {2, 2, "Phase Fill Up Cache", false, false, false},
        {3, 3, "Phase Writing Data", false, false, false},
        {4, 4, "Phase Closing Session", false, true, false},
        {5, 5, "Phase ErrorOut", false, false, true},
        {6, -1, "Phase Preparing", true, false, false},
        {7, 7, "Phase Done", false, true, false},
        {8, -1, "Phase Preparing", true, false, false},
    };
    for (const Case& c : cases) {
        const EntryOfPhase rule = entryOfPhase(c.phase);
        EXPECT_EQ(rule.status, c.status) << c.phase;
        EXPECT_STREQ(rule.textKey, c.text) << c.phase;
        EXPECT_EQ(rule.everyTick, c.everyTick) << c.phase;
        EXPECT_EQ(rule.disableCancel, c.disableCancel) << c.phase;
        EXPECT_EQ(rule.markCancelled, c.markCancelled) << c.phase;
    }
}

// The bar shows its value up to 89 and jumps to 100 from 90, with 250 held at 100 too. The
// percentage is 0 for a total of 0, so nothing is divided by zero; 263 of 526 gives 50, and 600 of
// 526, about 114, is held at 100.
TEST(MultipleCopyProgressRules, TheCacheBarIsFullFromNinetyAndProgressIsWholePercent) {
    EXPECT_EQ(cacheBarValue(95), 100);
    EXPECT_EQ(cacheBarValue(90), 100);
    EXPECT_EQ(cacheBarValue(89), 89);
    EXPECT_EQ(cacheBarValue(250), 100);
    EXPECT_EQ(entryPercent(50, 0), 0u);
    EXPECT_EQ(entryPercent(263, 526), 50u);
    EXPECT_EQ(entryPercent(600, 526), 100u);
    EXPECT_EQ(entryPercent(UINT32_MAX, 100), 100u);
}

// A test that builds an entry by itself leaves `multiple` null, and the fixture's destructor then
// has no window to wait for.
class MultipleCDEntryTest : public multiplecopytest::MultipleCopyFixture {};

// The status of -1 is the one entryOfPhase gives for phase 0, so a new entry already agrees with
// the preparing phase before any progress arrives.
TEST_F(MultipleCDEntryTest, ANewEntryIsPreparingWithEmptyTextsAndAnEnabledCancel) {
    const MultipleCDEntry entry;
    EXPECT_EQ(entry.statusString(), "Phase Preparing");
    EXPECT_TRUE(entry.speedString().isEmpty());
    EXPECT_TRUE(entry.driveString().isEmpty());
    EXPECT_EQ(entry.percentageString(), "0");
    EXPECT_TRUE(entry.isCancelEnabled());
    EXPECT_FALSE(entry.isCancelled());
    EXPECT_EQ(entry.currentStatus(), -1);
    EXPECT_EQ(entry.currentSpeed(), 0);
    EXPECT_FALSE(entry.hasDriveString());
    EXPECT_EQ(entry.customView()->pos(), QPoint(0, 0));
}

TEST_F(MultipleCDEntryTest, DriveTitlesNullTextsAndTheBarBackToDeterminate) {
    MultipleCDEntry entry;
    // A null string does not count as a title, so hasDriveString stays false.
    entry.setDriveString(QString());
    EXPECT_FALSE(entry.hasDriveString());
    entry.setDriveString("RECORDER 2");
    // Setting the same title again must leave it as it was.
    entry.setDriveString("RECORDER 2");
    EXPECT_TRUE(entry.hasDriveString());
    EXPECT_EQ(entry.driveString(), "RECORDER 2");
    entry.setStatusString("Phase Writing Data");
    // A null text is ignored and the earlier one stays, rather than the field being cleared.
    entry.setStatusString(QString());
    EXPECT_EQ(entry.statusString(), "Phase Writing Data");
    // The fraction is cut off, not rounded: 42.7 shows as 42, where rounding would give 43.
    entry.setProgressValue(42.7);
    EXPECT_EQ(entry.percentageString(), "42");
    entry.setProgressIndeterminate(true);
    EXPECT_TRUE(entry.isProgressIndeterminate());
    // Leaving the indeterminate state fills the bar to 100, but the percentage text keeps the 42
    // of the last setProgressValue. The bar and its text can therefore differ.
    entry.setProgressIndeterminate(false);
    EXPECT_FALSE(entry.isProgressIndeterminate());
    EXPECT_EQ(entry.progressValue(), 100.0);
    EXPECT_EQ(entry.percentageString(), "42");
    // The texts never change the recorded status.
    EXPECT_EQ(entry.currentStatus(), -1);
}

// The first click disables the button, and Qt's click() does nothing on a disabled button, so the
// second one cannot change the state.
TEST_F(MultipleCDEntryTest, ASecondCancelDoesNothing) {
    MultipleCDEntry entry;
    entry.cancelButton()->click();
    EXPECT_TRUE(entry.isCancelled());
    EXPECT_FALSE(entry.isCancelEnabled());
    entry.cancelButton()->click();
    EXPECT_TRUE(entry.isCancelled());
    EXPECT_FALSE(entry.isCancelEnabled());
}

TEST_F(MultipleCDEntryTest, OneRowKeepsTheContainerThreeRowsHighLightWhiteLight) {
    NewMultipleWindow();
    multiple->setupCustomProgressView(1);
    const QRect row = MultipleCDEntry::defaultFrameSize();
    auto* container = multiple->outlet<QWidget>(QStringLiteral("customProgressView"));
    // Fatal, because the samples below reach into the third band and would fall outside a shorter
    // image.
    ASSERT_EQ(container->height(), 3 * row.height());
    const QImage image = container->grab().toImage();
    // Roughly 237, 243, 254 in whole channel values.
    const QRgb light = QColor::fromRgbF(0.929f, 0.953f, 0.996f).rgb();
    // Sampled at the row's left margin, clear of its fields.
    auto at = [&](int band) { return image.pixelColor(2, band * row.height() + 2).rgb(); };
    // Only the first band holds an entry; the two below it are empty and still have to carry the
    // alternating colours.
    EXPECT_EQ(at(0), light);
    EXPECT_EQ(at(1), QColor(Qt::white).rgb());
    EXPECT_EQ(at(2), light);
}

}  // namespace multiplecopyentriestest
