// The copy window's Burn checks as a table of cases over plain figures.

#include "GUI/CopyWindow/CopyBurnRules.h"

#include <gtest/gtest.h>

namespace copyburnrulestest {

using gui::CopyBurnFacts;
using gui::CopyBurnVerdict;

// A CD in a drive copied to a blank CD-R in another drive, with room to spare.
CopyBurnFacts DriveToRecorder() {
    // The base that the cases change one or a few fields of. In these figures media type 0 is a CD
    // and 1 a DVD, while disc status 0 is blank, 1 closed and 2 appendable. The source leaves
    // 59,849 blocks free, so size plays no part until a case changes it.
    CopyBurnFacts f;
    f.sourceIsDrive = true;
    f.hasSource = true;
    f.srcMediaType = 0;
    f.srcDiscStatus = 1;
    f.srcSessions = 1;
    f.srcTrackModes = {8};
    f.srcUsedBlocks = 300000;
    f.recorderDestination = true;
    f.hasDestination = true;
    f.dstMediaType = 0;
    f.dstDiscStatus = 0;
    f.dstFreeBlocks = 359849;
    f.overburnMargin = 2250;
    return f;
}

// Starts from the drive copy and turns both ends into image files; media type 2 goes with an image
// source. The 300,000 used blocks stay, and with 1 TiB free the room suffices unless a case lowers
// it.
CopyBurnFacts ImageToImage() {
    CopyBurnFacts f = DriveToRecorder();
    f.sourceIsDrive = false;
    f.srcMediaType = 2;
    f.fileImageType = 1;
    f.recorderDestination = false;
    f.hasDestination = false;
    f.imageDestination = true;
    f.writerFreeBytes = 1ull << 40;
    return f;
}

struct Case {
    const char* name;
    CopyBurnFacts facts;
    CopyBurnVerdict verdict;
};

// Takes the facts by value, so a case changes its own copy, and whatever it does not name keeps
// the base's figure.
template <class Change>
CopyBurnFacts With(CopyBurnFacts f, Change change) {
    change(f);
    return f;
}

// Where a case meets two conditions at once, its verdict also fixes which check comes first. The
// facts are filled in before any test runs, and the name is what a failure prints.
const Case kCases[] = {
    {"plain copy shows the options", DriveToRecorder(), CopyBurnVerdict::ShowOptions},
    {"blank source", With(DriveToRecorder(), [](auto& f) { f.srcDiscStatus = 0; }),
     CopyBurnVerdict::SourceNotSelected},
    {"no source description", With(DriveToRecorder(), [](auto& f) { f.hasSource = false; }),
     CopyBurnVerdict::SourceNotSelected},
    {"image source without a kind", With(ImageToImage(), [](auto& f) { f.fileImageType = 0; }),
     CopyBurnVerdict::SourceNotSelected},
    {"CD against DVD", With(DriveToRecorder(), [](auto& f) { f.dstMediaType = 1; }),
     CopyBurnVerdict::SourceDestinationDifferent},
    {"image source is not compared with the medium",
     With(DriveToRecorder(),
          [](auto& f) {
              // Types 2 and 0 differ, yet this is no mismatch: the comparison of media applies to
              // a source in a drive.
              f.sourceIsDrive = false;
              f.srcMediaType = 2;
              f.fileImageType = 1;
              f.dstMediaType = 0;
          }),
     CopyBurnVerdict::ShowOptions},
    {"same image file", With(ImageToImage(), [](auto& f) { f.sameImageFile = true; }),
     CopyBurnVerdict::FileNameConflict},
    {"image destination with exactly enough room",
     With(ImageToImage(), [](auto& f) { f.writerFreeBytes = 716085760; }),
     CopyBurnVerdict::StartImageCopy},
    {"image destination one byte short",
     With(ImageToImage(), [](auto& f) { f.writerFreeBytes = 716085759; }),
     CopyBurnVerdict::NotEnoughSpaceHardDrive},
    {"two-session DVD to an image",
     With(ImageToImage(),
          [](auto& f) {
              // The session rule holds even when the copy goes to a file and no DVD is written.
              f.sourceIsDrive = true;
              f.srcMediaType = 1;
              f.srcSessions = 2;
          }),
     CopyBurnVerdict::DvdCopyRestriction},
    {"closed destination", With(DriveToRecorder(), [](auto& f) { f.dstDiscStatus = 1; }),
     CopyBurnVerdict::MediaClosed},
    {"appendable destination", With(DriveToRecorder(), [](auto& f) { f.dstDiscStatus = 2; }),
     CopyBurnVerdict::MediaNotBlank},
    {"no destination disc", With(DriveToRecorder(), [](auto& f) { f.hasDestination = false; }),
     CopyBurnVerdict::StopSilently},
    {"overburn: fits exactly",
     With(DriveToRecorder(),
          [](auto& f) {
              f.overburnAllowed = true;
              // Exactly the free blocks, so nothing is over and no question is asked even though
              // overburning is allowed.
              f.srcUsedBlocks = 359849;
          }),
     CopyBurnVerdict::ShowOptions},
    {"overburn: asks",
     With(DriveToRecorder(),
          [](auto& f) {
              f.overburnAllowed = true;
              // 360,000 - 359,849 = 151 blocks over, inside the margin of 2250, so the user is
              // asked.
              f.srcUsedBlocks = 360000;
          }),
     CopyBurnVerdict::AskOverburn},
    {"overburn: refuses beyond the margin",
     With(DriveToRecorder(),
          [](auto& f) {
              f.overburnAllowed = true;
              // 362,100 - 359,849 = 2251 blocks over, one more than the margin, so the copy is
              // refused without asking.
              f.srcUsedBlocks = 362100;
          }),
     CopyBurnVerdict::NotEnoughSpaceDestination},
    {"no overburn: one block too many",
     With(DriveToRecorder(), [](auto& f) { f.srcUsedBlocks = 359850; }),
     CopyBurnVerdict::NotEnoughSpaceDestination},
    {"DVD destination, two sessions",
     With(DriveToRecorder(),
          [](auto& f) {
              f.srcMediaType = 1;
              f.dstMediaType = 1;
              f.srcSessions = 2;
          }),
     CopyBurnVerdict::DvdCopyRestriction},
    {"DVD destination, first track Mode 2",
     With(DriveToRecorder(),
          [](auto& f) {
              f.srcMediaType = 1;
              f.dstMediaType = 1;
              // The only session is in order here; the track mode 9 in place of 8 is enough for
              // the restriction.
              f.srcTrackModes = {9};
          }),
     CopyBurnVerdict::DvdCopyRestriction},
    {"DVD destination, an image of one session of data then sound",
     With(DriveToRecorder(),
          [](auto& f) {
              f.sourceIsDrive = false;
              f.srcMediaType = 2;
              f.fileImageType = 1;
              f.dstMediaType = 1;
              // A data track of mode 8 followed by two sound tracks of mode 0. The first track
              // alone would pass, so the later ones must be looked at too, and for an image source
              // as well as a drive.
              f.srcTrackModes = {8, 0, 0};
          }),
     CopyBurnVerdict::DvdCopyRestriction},
    {"copy to the hard disk first",
     With(DriveToRecorder(), [](auto& f) { f.copyToHDFirst = true; }),
     CopyBurnVerdict::CopyToHardDiskFirst},
    {"single drive", With(DriveToRecorder(), [](auto& f) { f.sameDrive = true; }),
     CopyBurnVerdict::SingleDriveCopy},
    {"single drive, blank source",
     With(DriveToRecorder(),
          [](auto& f) {
              f.sameDrive = true;
              // A blank source is reported before the single-drive route is chosen.
              f.srcDiscStatus = 0;
          }),
     CopyBurnVerdict::SourceNotSelected},
    {"single drive, two-session DVD",
     With(DriveToRecorder(),
          [](auto& f) {
              f.sameDrive = true;
              f.srcMediaType = 1;
              // The DVD restriction, too, comes before the single-drive route.
              f.srcSessions = 2;
          }),
     CopyBurnVerdict::DvdCopyRestriction},
};

TEST(CopyBurnRulesTest, EachCaseGetsItsVerdict) {
    for (const Case& c : kCases)
        EXPECT_EQ(gui::copyBurnVerdict(c.facts), c.verdict) << c.name;
}

// A block counts as 2352 bytes and 10,485,760 are added on top: 300,000 x 2352 = 705,600,000,
// which gives 716,085,760. The space cases above use this figure and one byte less. The DVD's
// 2,295,104 blocks come to 5,398,084,608 bytes before the addition, more than 32 bits hold.
TEST(CopyBurnRulesTest, AnImageDestinationNeedsRawSectorsAndTenMebibytes) {
    EXPECT_EQ(gui::imageDestinationBytes(300000), 716085760u);
    // 64 bits: a full DVD's blocks do not wrap.
    EXPECT_EQ(gui::imageDestinationBytes(2295104), 2295104ull * 2352 + 10485760);
}

TEST(CopyBurnRulesTest, TheSpeedTestIsSkippedWhenTheUnitFitsTheCache) {
    // 2048 KB per x at 16x: 256 buffers of 55 blocks.
    EXPECT_TRUE(gui::sourceFitsInCache(2048, 16, 14080));
    // 256 x 55 = 14,080 blocks still fit, and one more does not, so the limit itself counts as
    // fitting.
    EXPECT_FALSE(gui::sourceFitsInCache(2048, 16, 14081));
    // At 48x the cache is held to 80 MiB: 35,200 blocks.
    EXPECT_TRUE(gui::sourceFitsInCache(2048, 48, 35200));
    // 2048 KB x 48 would be 96 MiB, so the cap decides. At the 128 KB per buffer that the 16x
    // figures imply, 80 MiB make 640 buffers, and 640 x 55 = 35,200.
    EXPECT_FALSE(gui::sourceFitsInCache(2048, 48, 35201));
}

}  // namespace copyburnrulestest
