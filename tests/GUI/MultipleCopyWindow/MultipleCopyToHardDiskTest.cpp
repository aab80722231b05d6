// The multiple copy window's copy to the hard disk first: the switch follows the source, the
// read pass starts the job by itself, and OK offers to keep the image and gives the source
// drive back; a cancelled pass leaves no image and every drive ready. Discs and images copied
// directly and through the hard disk, at once and track at once, Video CDs among them.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>

#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/CopyWindow/VideoCdDiscs.h"
#include "tests/GUI/MultipleCopyWindow/MultipleCopyToHardDisk.h"
#include "tests/support/ScopedDiskRoom.h"

namespace multiplecopytoharddisktest {

namespace fs = std::filesystem;

TEST_F(MultipleCopyToHardDiskTest, TheSwitchStartsOffAndServesOnlyADriveSource) {
    NewWindowOver(DataCd(MakeIso("rule")), 2);
    EXPECT_FALSE(ToHD()->isHidden());
    EXPECT_TRUE(ToHD()->isEnabled());
    EXPECT_FALSE(ToHD()->isChecked());
    ToHD()->click();
    EXPECT_TRUE(ToHD()->isChecked());
    ChooseSource(kImageFileDeviceRef);
    multiple->toggleSource(nullptr);
    EXPECT_FALSE(ToHD()->isEnabled());
    EXPECT_FALSE(ToHD()->isChecked());
    ChooseSource(sourceDrive);
    multiple->toggleSource(nullptr);
    EXPECT_TRUE(ToHD()->isEnabled());
}

TEST_F(MultipleCopyToHardDiskTest, TheReadPassStartsTheJobAndOkOffersTheImage) {
    const fs::path iso = MakeIso("first");
    const auto recorders = NewWindowOver(DataCd(iso), 3);
    Tick(recorders[0]);
    Tick(recorders[1]);
    Highlight(recorders[2]);
    ToHD()->click();
    Burn();
    EXPECT_TRUE(multiple->readPassRunning());
    EXPECT_TRUE(Attached("PSWindow"));
    // No other button: the job follows the pass from the temporary image.
    Until([&] { return Attached("customProgressWindow"); }, "progress sheet");
    EXPECT_EQ(multiple->srcDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(multiple->fileImageType, 1u);
    ASSERT_EQ(TemporaryImages().size(), 1u);
    EXPECT_EQ(DriveStatus(recorders[0]), gui::kDriveBurning);
    EXPECT_EQ(DriveStatus(recorders[1]), gui::kDriveBurning);
    EXPECT_EQ(DriveStatus(recorders[2]), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(sourceDrive), gui::kDriveReady);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_TRUE(Text("ASMsgField").startsWith("Burn Complete Time Elapsed: "))
        << Text("ASMsgField").toStdString();
    // The source drive is the source again.
    EXPECT_EQ(multiple->srcDriveRef, sourceDrive);
    EXPECT_TRUE(ToHD()->isChecked());
    PressOk();
    // OK offered to keep the image; cancelling that panel deletes it.
    Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    ASSERT_EQ(panels.shown().size(), 1u);
    EXPECT_TRUE(panels.shown().front().save);
    for (deviceRef r : {sourceDrive, recorders[0], recorders[1], recorders[2]})
        EXPECT_EQ(DriveStatus(r), gui::kDriveReady) << r;
    const std::string want = copywindowtest::Bytes(iso);
    EXPECT_TRUE(ExportedBytes(recorders[0], want.size()) == want);
    EXPECT_TRUE(ExportedBytes(recorders[1], want.size()) == want);
}

TEST_F(MultipleCopyToHardDiskTest, ACancelledReadPassLeavesNoImageAndEveryDriveReady) {
    const auto recorders = NewWindowOver(DataCd(MakeIso("cancel")), 2);
    for (deviceRef r : recorders)
        Tick(r);
    ToHD()->click();
    Burn();
    ASSERT_TRUE(multiple->readPassRunning());
    multiple->PSImageCancel(nullptr);
    Until([&] { return !multiple->readPassRunning(); }, "read pass ended");
    EXPECT_FALSE(Attached("PSWindow"));
    EXPECT_FALSE(Attached("customProgressWindow"));
    EXPECT_TRUE(TemporaryImages().empty());
    EXPECT_EQ(multiple->srcDriveRef, sourceDrive);
    for (deviceRef r : {sourceDrive, recorders[0], recorders[1]})
        EXPECT_EQ(DriveStatus(r), gui::kDriveReady) << r;
}

// The disk filling under the temporary image: the read pass ends with the disk named full and
// the folder that filled, nothing is left of the image and every drive is ready.
TEST_F(MultipleCopyToHardDiskTest, ADiskThatFillsUnderTheImageIsToldWithItsFolder) {
    testsupport::ScopedStringTables texts;
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    const auto recorders = NewWindowOver(DataCd(MakeIso("full")), 2);
    for (deviceRef r : recorders)
        Tick(r);
    ToHD()->click();
    {
        const testsupport::ScopedDiskRoom full("/", 300'000);
        Burn();
        Until([&] { return !multiple->readPassRunning(); }, "read pass ended");
    }
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("The disk is full"));
    const QString folder =
        gui::tmpFolderMgr->generateTempFolderPath(gui::tmpFolderMgr->availableVolumes().front());
    EXPECT_TRUE(alerts.shown().back().message.contains(
        QStringLiteral("The disk holding \u201c%1\u201d filled").arg(folder)))
        << alerts.shown().back().message.toStdString();
    EXPECT_FALSE(Attached("customProgressWindow"));
    EXPECT_TRUE(TemporaryImages().empty());
    for (deviceRef r : {sourceDrive, recorders[0], recorders[1]})
        EXPECT_EQ(DriveStatus(r), gui::kDriveReady) << r;
}

// An audio CD whose second track has an index point (cdrdao's INDEX 00:02:10), copied to two
// recorders directly and through the hard disk (the window writes at once): every copy holds
// the point where the source has it.
TEST_F(MultipleCopyToHardDiskTest, AnIndexPointIsOnEveryCopyOnBothRoutes) {
    const auto audio = AudioCdWithIndexPoint();
    ASSERT_TRUE(audio);
    const auto recorders = NewWindowOver(audio, 2);
    int copies = 0;
    for (const bool throughDisk : {false, true}) {
        SCOPED_TRACE(throughDisk ? "hard disk first" : "direct");
        CopyWithoutErrors(recorders, throughDisk);
        for (deviceRef r : recorders) {
            const std::string toc = copywindowtest::Bytes(
                Export(r, "index copy " + std::to_string(++copies)) / "disc.toc");
            EXPECT_NE(toc.find("INDEX 00:02:10"), std::string::npos) << throughDisk << "\n" << toc;
        }
    }
}

// A CD Extra whose data session is CD-ROM XA, copied to two recorders directly and through the
// hard disk: every copy is the source again, its data session's blocks where the source has
// them.
TEST_F(MultipleCopyToHardDiskTest, ACdExtraWithAnXaSessionIsOnEveryCopyOnBothRoutes) {
    fs::path iso;
    const auto extra = CdExtraXa(&iso);
    ASSERT_TRUE(extra);
    const fs::path original = ExportOf(*extra, "original");
    const auto recorders = NewWindowOver(extra, 2);
    int copies = 0;
    for (const bool throughDisk : {false, true}) {
        SCOPED_TRACE(throughDisk ? "hard disk first" : "direct");
        CopyWithoutErrors(recorders, throughDisk);
        for (deviceRef r : recorders)
            copywindowtest::ExpectSameDisc(Export(r, "extra copy " + std::to_string(++copies)),
                                           original);
    }
}

// The program's own image of an audio project, written at once, gapless and with pauses (the
// sound running up to each), copied to two recorders at once (an image source offers no copy to
// the hard disk first): every copy is the project burnt directly at once, block for block and
// index for index. Recorders that take WRITE CONTINUE write only track at once, which would
// move every later track: that copy is refused before writing with its code, its alert naming
// each point that would move.
TEST_F(MultipleCopyToHardDiskTest, TheOwnImageOfAnAudioProjectIsTheProjectBurntDirectlyOnEach) {
    const struct {
        const char* name;
        int pauseSeconds;
        bool trackAtOnce;
        const char* points = "";  // what the refusal names (UseTrackAtOncePointStrings)
    } cases[] = {{"gapless, at once", 0, false},
                 {"gapless, track at once", 0, true,
                  "index 1 track 2 moved from 375 to 377\n"
                  "index 1 track 3 moved from 750 to 754"},
                 {"with pauses, at once", 2, false},
                 {"with pauses, track at once", 2, true,
                  "index 0 track 2 moved from 375 to 377\n"
                  "index 1 track 2 moved from 525 to 527\n"
                  "index 0 track 3 moved from 900 to 904\n"
                  "index 1 track 3 moved from 1050 to 1054"}};
    Recorders recorders;
    ASSERT_NO_FATAL_FAILURE(NewWindowForJobs(DataCd(MakeIso("other")), 2, 2, &recorders));
    int copies = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string row = std::to_string(i);
        const std::vector<std::string> project = AudioProject("project " + row, c.pauseSeconds);
        ChooseImage(OwnImageOf(project, "project " + row + ".qrz"));
        ASSERT_EQ(multiple->fileImageType, 1u);
        const std::vector<deviceRef> job = recorders.Take(c.trackAtOnce);
        TickAlone(recorders, job);
        if (c.trackAtOnce) {
            UseTrackAtOncePointStrings();
            const size_t before = alerts.shown().size();
            Burn();
            Until([&] { return alerts.shown().size() > before; }, "refusal");
            EXPECT_EQ(alerts.shown().back().title, "-1140");
            EXPECT_EQ(alerts.shown().back().message.toStdString(), c.points);
            Until([&] { return !multiple->isBusy(); }, "window idle");
            for (deviceRef r : job)
                EXPECT_EQ(RecorderOf(r).CurrentMedium()->status,
                          platform::emulator::DiscStatus::Blank);
            continue;
        }
        CopyWithoutErrors(job, false);
        for (deviceRef r : job)
            EXPECT_EQ(LoggedBurnType(r), "SAO/DAO");
        const fs::path direct = BurntDirectly(project, true, "direct " + row);
        for (deviceRef r : job)
            copywindowtest::ExpectSameDisc(Export(r, "project copy " + std::to_string(++copies)),
                                           direct);
    }
}

// The own image of a CD Extra burnt track at once, chosen as the source and copied to two
// recorders on the window's at-once route: the copies are written track at once, as the image's
// disc was, and each is the project burnt directly (its data session without the pre-gap a
// session written at once would give it).
TEST_F(MultipleCopyToHardDiskTest, TheOwnImageOfACdExtraBurntTrackAtOnceIsItsDirectBurnOnEach) {
    Recorders recorders;
    ASSERT_NO_FATAL_FAILURE(NewWindowForJobs(DataCd(MakeIso("other")), 2, 2, &recorders));
    std::vector<std::string> project = AudioProject("extra", 2);
    dir.WriteFile("extra files/numbers.txt", std::string(300000, '7'));
    project.insert(project.end(), {"--format", "514", "--xa", (dir.Path() / "extra files").string(),
                                   "--cd-extra"});
    ChooseImage(OwnImageOf(project, "extra.qrz", false));
    ASSERT_EQ(multiple->fileImageType, 1u);
    const std::vector<deviceRef> job = recorders.Take(false);
    TickAlone(recorders, job);
    CopyWithoutErrors(job, false);
    const fs::path direct = BurntDirectly(project, false, "direct extra");
    int copies = 0;
    for (deviceRef r : job) {
        EXPECT_EQ(LoggedBurnType(r), "TAO");
        copywindowtest::ExpectSameDisc(Export(r, "extra copy " + std::to_string(++copies)), direct);
    }
}

// Cue sheets chosen as the source, one whose tracks 2 and 3 begin with a pre-gap of sound, one
// whose FILE line names a data file of another name than the sheet's, and one with a catalogue
// number, ISRCs and a first PREGAP of three seconds, copied to two recorders: at once each
// recorder's disc is the sheet's, its codes and first track's place included; track at once (a
// recorder that takes WRITE CONTINUE ticked, which writes no session at once) the pre-gaps of
// sound, the gapless tracks and the first track's place, which would move, are refused before
// writing with their code, the alert naming each pre-gap gone silent and each point moved.
TEST_F(MultipleCopyToHardDiskTest, CueSheetsAreOnEveryCopyOrRefusedTrackAtOnce) {
    const struct {
        const char* name;
        const char* bin;
        bool soundInPreGaps, trackAtOnce;
        const char* refusal;  // null: copied
        bool coded = false;
        const char* points = "";  // what the refusal names (UseTrackAtOncePointStrings)
    } cases[] = {
        {"pre-gaps at once", "tones.bin", true, false, nullptr},
        {"pre-gaps track at once", "tones.bin", true, true, "-1140", false,
         "pre-gap of track 2 silenced at 300\npre-gap of track 3 silenced at 705"},
        {"other name at once", "Other Name.raw", false, false, nullptr},
        {"other name track at once", "Other Name.raw", false, true, "-1140", false,
         "index 1 track 2 moved from 375 to 377\nindex 1 track 3 moved from 750 to 754"},
        {"codes at once", "tones.bin", false, false, nullptr, true},
        {"codes track at once", "tones.bin", false, true, "-1140", true,
         "index 1 track 1 moved from 75 to 0"},
    };
    Recorders recorders;
    ASSERT_NO_FATAL_FAILURE(NewWindowForJobs(DataCd(MakeIso("other")), 3, 3, &recorders));
    int copies = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path cue =
            ToneSheet("sheet " + std::to_string(i), c.bin, c.soundInPreGaps, c.coded);
        std::string error;
        std::shared_ptr<platform::emulator::Medium> sheetDisc =
            platform::emulator::MakeCueSheetMedium(cue.string(), &error);
        ASSERT_TRUE(sheetDisc) << error;
        const fs::path original = ExportOf(*sheetDisc, "original " + std::to_string(i));
        ChooseImage(cue);
        ASSERT_EQ(multiple->fileImageType, 7u);
        const std::vector<deviceRef> job = recorders.Take(c.trackAtOnce);
        TickAlone(recorders, job);
        if (c.refusal != nullptr) {
            UseTrackAtOncePointStrings();
            const size_t before = alerts.shown().size();
            Burn();
            Until([&] { return alerts.shown().size() > before; }, "refusal");
            EXPECT_EQ(alerts.shown().back().title, c.refusal);
            EXPECT_EQ(alerts.shown().back().message.toStdString(), c.points);
            Until([&] { return !multiple->isBusy(); }, "window idle");
            for (deviceRef r : job) {
                EXPECT_EQ(DriveStatus(r), gui::kDriveReady);
                EXPECT_EQ(RecorderOf(r).CurrentMedium()->status,
                          platform::emulator::DiscStatus::Blank);
            }
            continue;
        }
        CopyWithoutErrors(job, false);
        for (deviceRef r : job)
            EXPECT_EQ(LoggedBurnType(r), c.trackAtOnce ? "TAO" : "SAO/DAO");
        for (deviceRef r : job) {
            const fs::path copied = Export(r, "sheet copy " + std::to_string(++copies));
            if (c.coded) {
                // The emulator lays the sheet out without its codes and its first PREGAP.
                const std::string toc = copywindowtest::Bytes(copied / "disc.toc");
                for (const std::string& line : {std::string("CATALOG \"") + kSheetCatalogue + "\"",
                                                std::string("ISRC \"") + kSheetIsrcs[0] + "\"",
                                                std::string("ISRC \"") + kSheetIsrcs[1] + "\""})
                    EXPECT_NE(toc.find(line), std::string::npos) << line << "\n" << toc;
                EXPECT_EQ(RecorderOf(r).CurrentMedium()->tracks.at(0).start, 75u);
            } else if (!c.trackAtOnce) {
                copywindowtest::ExpectSameDisc(copied, original);
            }
            EXPECT_TRUE(copywindowtest::SoundBlocks(copied) ==
                        copywindowtest::SoundBlocks(original))
                << "sound blocks differ";
        }
    }
}

// An own image whose track 2 says its pre-gap is longer than the blocks before it, copied to
// two recorders at once and track at once: refused before writing, with that reason.
TEST_F(MultipleCopyToHardDiskTest, AnOwnImageWhosePreGapCannotFitIsRefusedWithItsReason) {
    Recorders recorders;
    ASSERT_NO_FATAL_FAILURE(NewWindowForJobs(DataCd(MakeIso("unfit")), 1, 1, &recorders));
    const fs::path image = OwnImageWithUnfitPreGap(AudioProject("project", 0), "unfit.qrz");
    for (const bool trackAtOnce : {false, true}) {
        SCOPED_TRACE(trackAtOnce ? "track at once" : "at once");
        ChooseImage(image);
        ASSERT_EQ(multiple->fileImageType, 1u);
        const std::vector<deviceRef> job = recorders.Take(trackAtOnce);
        TickAlone(recorders, job);
        const size_t before = alerts.shown().size();
        Burn();
        Until([&] { return alerts.shown().size() > before; }, "refusal");
        EXPECT_EQ(alerts.shown().back().title, "-1142");
        Until([&] { return !multiple->isBusy(); }, "window idle");
        for (deviceRef r : job) {
            EXPECT_EQ(DriveStatus(r), gui::kDriveReady);
            EXPECT_EQ(RecorderOf(r).CurrentMedium()->status, platform::emulator::DiscStatus::Blank);
        }
    }
}

// A CD Extra the program burnt track at once (each audio track ends in its run-out), copied to
// two recorders directly and through the hard disk, at once and, with a recorder that takes
// WRITE CONTINUE, track at once: track at once every copy is the source again, run-outs and
// all; at once it holds the same blocks and tracks. isoinfo reads the data session's file on
// every copy where the source has it.
TEST_F(MultipleCopyToHardDiskTest, ACdExtraWrittenTrackAtOnceIsOnEveryCopyOnEveryRoute) {
    const auto extra = CdExtraTrackAtOnce();
    ASSERT_TRUE(extra);
    const uint32_t dataSession = extra->tracks[2].start;
    const fs::path original = ExportOf(*extra, "original");
    Recorders recorders;
    ASSERT_NO_FATAL_FAILURE(NewWindowForJobs(extra, 2, 2, &recorders));
    const struct {
        bool throughDisk, trackAtOnce;
    } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    int copies = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.throughDisk ? "hard disk first" : "direct") +
                     (c.trackAtOnce ? ", track at once" : ", at once"));
        const std::vector<deviceRef> job = recorders.Take(c.trackAtOnce);
        TickAlone(recorders, job);
        CopyWithoutErrors(job, c.throughDisk);
        for (deviceRef r : job)
            EXPECT_EQ(LoggedBurnType(r), c.trackAtOnce ? "TAO" : "SAO/DAO");
        for (deviceRef r : job) {
            const fs::path copied = Export(r, "extra copy " + std::to_string(++copies));
            if (c.trackAtOnce) {
                copywindowtest::ExpectSameDisc(copied, original);
            } else {
                copywindowtest::ExpectSameBlocks(copied, original);
                copywindowtest::ExpectSameTracks(copied, original);
            }
            EXPECT_TRUE(copywindowtest::CdExtraFileOf(copied, dataSession) ==
                        copywindowtest::kCdExtraFileBytes);
        }
    }
}

// ---- Video CDs ----
// Video CDs and Super Video CDs the program wrote track at once and at once and vcdimager's
// Video CD written at once by cdrdao, each copied to two recorders directly and through the
// hard disk, at once and, with a recorder that takes WRITE CONTINUE, track at once: every copy
// ends in "No Errors" and is the source again (cdrdao read-toc, every exported block, vcd-info's
// tracks, entries and extents). Only vcdimager's disc, whose data track ends in no run-out, would
// have its movie moved track at once: that job is refused before writing with its code, its
// alert naming the movie's points, the blanks untouched, and through the hard disk no image is
// left behind and the drive is the source again. Each source disc is written once for the table.
// The fault rows of the copy window's table, directly and through the hard disk: unread run-out
// blocks are told and every other block is the source's; data blocks that do not read end the
// read pass before the blanks are touched, told by block, track and code; a direct job tells
// it for each recorder, whose disc is still blank.

using copywindowtest::VideoCdRow;

// The shared rows; track at once a recorder that takes WRITE CONTINUE is ticked.
std::vector<VideoCdRow> VideoCdJobRows() {
    std::vector<VideoCdRow> rows = copywindowtest::VideoCdRows();
    for (VideoCdRow& row : rows)
        if (row.route.trackAtOnce && row.source.movedTrackAtOnce)
            row.refusal = "-1140";
    for (VideoCdRow row : copywindowtest::VideoCdFaultRows(false)) {
        if (row.route.trackAtOnce && row.source.movedTrackAtOnce)
            row.refusal = "-1140";
        rows.push_back(row);
    }
    return rows;
}

class VideoCdCopyJobs : public MultipleCopyToHardDiskTest,
                        public ::testing::WithParamInterface<VideoCdRow> {
  protected:
    VideoCdCopyJobs() {
        texts.set(QStringLiteral("GUIMsgs"), QByteArray(copywindowtest::kUnreadSentences) +
                                                 "\"Recorder Failed\" = \"%@: %@ %@\";\n");
    }
};
class VideoCdCopyTable
    : public tooltest::SharingTable<VideoCdRow, copywindowtest::VideoCdShelf, VideoCdCopyJobs> {};

TEST_P(VideoCdCopyTable, EveryCopyIsTheSourceOrRefusedBeforeWriting) {
    const VideoCdRow& row = GetParam();
    const copywindowtest::VideoCdReading* source = Shared().Disc(row.source);
    ASSERT_NE(source, nullptr);
    std::shared_ptr<platform::emulator::Medium> disc = Shared().Medium(row.source);
    ASSERT_TRUE(disc);
    Recorders recorders;
    const int trackAtOnce = row.route.trackAtOnce ? 1 : 0;
    ASSERT_NO_FATAL_FAILURE(NewWindowForJobs(disc, 1 - trackAtOnce, trackAtOnce, &recorders));
    const std::vector<uint32_t> unread =
        copywindowtest::MakeUnreadable(row, *disc, RecorderOf(sourceDrive));
    const std::vector<deviceRef> job = recorders.Take(row.route.trackAtOnce);
    TickAlone(recorders, job);
    if (row.refusal != nullptr) {
        if (ToHD()->isChecked() != row.route.throughDisk)
            ToHD()->click();
        UseTrackAtOncePointStrings();
        const size_t before = alerts.shown().size();
        const QString logged = BurnLog();
        Burn();
        Until([&] { return alerts.shown().size() > before; }, "refusal");
        EXPECT_EQ(alerts.shown().back().title, row.refusal);
        Until([&] { return !multiple->isBusy(); }, "window idle");
        for (deviceRef r : job)
            EXPECT_EQ(RecorderOf(r).CurrentMedium()->status, platform::emulator::DiscStatus::Blank);
        // The log names the movie's start and where track at once would put it; with the
        // data track's last two blocks taken as run-out the movie stays, and the log names its
        // pre-gap, which holds data.
        const bool runOutTaken = row.fault != nullptr && row.fault->count == 2;
        const QString added = BurnLog().mid(logged.size());
        EXPECT_TRUE(added.contains(QRegularExpression(
            runOutTaken
                ? QStringLiteral("a pre-gap that holds data cannot be copied")
                : QStringLiteral("Track  2 index  1 : at [0-9]+, track at once at [0-9]+"))))
            << added.toStdString();
        // The alert names each point too.
        EXPECT_EQ(alerts.shown().back().message.toStdString(),
                  copywindowtest::RefusedVideoCdPoints(row));
        // Through the hard disk the read pass's image goes, and the drive is the source again.
        EXPECT_TRUE(TemporaryImages().empty());
        EXPECT_EQ(multiple->srcDriveRef, sourceDrive);
        EXPECT_TRUE(ToHD()->isEnabled());
        return;
    }
    if (row.fault == nullptr) {
        CopyWithoutErrors(job, row.route.throughDisk);
        for (deviceRef r : job) {
            SCOPED_TRACE(r);
            copywindowtest::ExpectSameVideoCd(RecorderOf(r), *source);
        }
        return;
    }
    if (row.route.throughDisk)
        NewBlanksIn(job);
    else
        for (deviceRef r : job)
            Tick(r);
    if (ToHD()->isChecked() != row.route.throughDisk)
        ToHD()->click();
    const size_t before = alerts.shown().size();
    Burn();
    Until([&] { return Attached("alertSheet") || alerts.shown().size() > before; }, "result sheet");
    const std::string told = alerts.shown().size() > before
                                 ? alerts.shown().back().title.toStdString() + ": " +
                                       alerts.shown().back().message.toStdString()
                                 : Text("ASErrorTitleField").toStdString() + ": " +
                                       Text("ASErrorMsgField").toStdString();
    if (Attached("alertSheet"))
        PressOk();
    Until([&] { return !multiple->isBusy(); }, "window idle");
    Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    if (copywindowtest::FailsRead(unread) && !row.route.throughDisk)
        ExpectEveryRecorderStillBlank(told, job.size(), copywindowtest::UnreadTold(row, unread));
    else
        EXPECT_EQ(told, copywindowtest::UnreadTold(row, unread));
    if (copywindowtest::FailsRead(unread)) {
        // Ended before writing: the blanks untouched, the drive the source again.
        for (deviceRef r : job)
            EXPECT_EQ(RecorderOf(r).CurrentMedium()->status, platform::emulator::DiscStatus::Blank);
        EXPECT_EQ(multiple->srcDriveRef, sourceDrive);
        return;
    }
    for (deviceRef r : job) {
        SCOPED_TRACE(r);
        copywindowtest::ExpectSameVideoCd(RecorderOf(r), *source, unread);
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, VideoCdCopyTable, ::testing::ValuesIn(VideoCdJobRows()),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace multiplecopytoharddisktest
