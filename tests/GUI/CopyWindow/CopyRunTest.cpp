// Copies run from the window over emulated drives, each result read back: drive to recorder,
// drive to an own image and that image to a CD-R, a single-drive copy, a copy to the hard disk
// first, a cancelled read pass and a disk image copied to a CD-R; and a table of Video CDs
// copied on every route.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DiskImage/PYQ_DMGFileHandler.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "tests/GUI/CopyWindow/CopyRunFixture.h"
#include "tests/GUI/CopyWindow/VideoCdDiscs.h"
#include "tests/support/ScopedDiskRoom.h"

namespace copywindowtest {
namespace copyrun {

constexpr const char* kCatalogue = "0123456789012";

// The exported disc `folder` names the catalogue number in its cue sheet and its toc.
void ExpectCatalogue(const fs::path& folder) {
    const std::string cue = Bytes(folder / "disc.cue");
    EXPECT_NE(cue.find(std::string("CATALOG ") + kCatalogue), std::string::npos) << cue;
    const std::string toc = Bytes(folder / "disc.toc");
    EXPECT_NE(toc.find(std::string("CATALOG \"") + kCatalogue + "\""), std::string::npos) << toc;
}

// The first copy of a new window, its writing mode untouched: the options sheet shows the
// mode the log then names.
TEST_F(CopyRunTest, ADataCdCopiedDriveToRecorderEqualsItsIso) {
    const fs::path iso = MakeIso("data");
    const auto [source, target] =
        NewWindowOverTwoDrives(DataCd(iso), MakeBlankMedium(BlankKind::CdR));
    if (ToHD()->isChecked())
        ToHD()->click();
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    EXPECT_EQ(DriveStatus(source), gui::kDriveBurning);
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    const bool shown = window->outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"))->isChecked();
    EXPECT_TRUE(shown);
    BurnFromOptions();
    FinishBurn();
    EXPECT_TRUE(BurnLog().contains(shown ? "Burn Type : SAO/DAO" : "Burn Type : TAO"));
    // A direct copy offers to keep no image.
    EXPECT_TRUE(panels.shown().empty());
    EXPECT_EQ(DriveStatus(source), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(target), gui::kDriveReady);
    // The source drive given back, its panel shows the disc's sessions and tracks again.
    WaitForDiscs();
    EXPECT_EQ(Text("srcDiscTypeField"), "Drive Status: Drive Ready");
    EXPECT_EQ(Text("sessionTrackField"), "Session/Track Format");
    ASSERT_NE(window->src_discInfo, nullptr);
    EXPECT_EQ(window->src_discInfo->trackCount, 1);
    ExpectIsoCopied(target, iso, "copied");
}

// The image keeps the disc's catalogue number: the CD-R burnt from it carries it.
TEST_F(CopyRunTest, AMixedModeCdGoesThroughAnOwnImageToACdR) {
    const fs::path cue = MixedModeCue(MakeIso("mixed"));
    std::string error;
    std::shared_ptr<Medium> mixed = MakeCueSheetMedium(cue.string(), &error);
    ASSERT_TRUE(mixed) << error;
    mixed->mcn = kCatalogue;
    const uint32_t source = Plug(CdRecorderModel(), mixed);
    const uint32_t target = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(source);
    ASSERT_NE(window->src_discInfo, nullptr);
    EXPECT_EQ(window->src_discInfo->trackCount, 3);
    ChooseDestination(kImageFileDeviceRef);
    const fs::path qrz = dir.Path() / "mixed copy.qrz";
    window->cdImageWriterPath = QPath(qrz);
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    FinishBurn();
    ASSERT_TRUE(fs::exists(qrz));

    // The image opened as a document is the source of a new copy window.
    gui::ProjectDocument* document = OpenDocument(QPath(qrz));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->fileType(), "CD Copy");
    EXPECT_TRUE(document->fileName().isEmpty());
    UseWindowOf(document);
    EXPECT_EQ(window->srcDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(window->fileImageType, 1u);
    ASSERT_NE(window->src_discInfo, nullptr);
    EXPECT_EQ(window->src_discInfo->trackCount, 3);
    ChooseDestination(target);
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    BurnFromOptions();
    FinishBurn();

    const fs::path copied = Export(target, "copied");
    const fs::path original = dir.Path() / "original";
    fs::create_directories(original);
    ASSERT_TRUE(ExportMedium(*mixed, original.string(), &error)) << error;
    // Tracks, modes, starts and the lead-out as the source's.
    ExpectSameTracks(copied, original);
    ExpectCatalogue(copied);
    // Each track's data is the source's: the data track through its file system, the audio
    // tracks sector for sector between their starts.
    EXPECT_TRUE(Bytes(copied / "disc.iso", fs::file_size(dir.Path() / "mixed" / "data.iso")) ==
                Bytes(dir.Path() / "mixed" / "data.iso"));
    const std::string copiedBin = Bytes(copied / "disc.bin");
    const std::string originalBin = Bytes(original / "disc.bin");
    const auto& src = *window->src_discInfo;
    for (int t = 1; t < 3; ++t) {
        const size_t start = size_t{src.tracks[t].startLBA} * 2352;
        const size_t bytes = size_t{src.tracks[t].length} * 2352;
        ASSERT_LE(start + bytes, copiedBin.size());
        EXPECT_TRUE(copiedBin.compare(start, bytes, originalBin, start, bytes) == 0)
            << "track " << t + 1;
    }
}

TEST_F(CopyRunTest, ABinCuePairIsCopiedToACdR) {
    const fs::path cue = MixedModeCue(MakeIso("pair"));
    std::string error;
    std::shared_ptr<Medium> mixed = MakeCueSheetMedium(cue.string(), &error);
    ASSERT_TRUE(mixed) << error;
    const fs::path pair = dir.Path() / "pair";
    fs::create_directories(pair);
    ASSERT_TRUE(ExportMedium(*mixed, pair.string(), &error)) << error;
    const uint32_t target = NewWindowFromImage(pair / "disc.bin");
    EXPECT_EQ(window->cdImageReaderPath, QPath(pair / "disc.cue"));
    ASSERT_EQ(window->fileImageType, 7u);
    ASSERT_NE(window->src_discInfo, nullptr);
    EXPECT_EQ(window->src_discInfo->trackCount, 3);
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    BurnFromOptions();
    FinishBurn();
    const fs::path copied = Export(target, "copied");
    QStringList want = TrackLines(pair / "disc.cue");
    QStringList got = TrackLines(copied / "disc.cue");
    ASSERT_EQ(got.size(), want.size());
    want.removeLast();
    got.removeLast();
    EXPECT_TRUE(got == want) << got.join('\n').toStdString();
    EXPECT_TRUE(Bytes(copied / "disc.iso", fs::file_size(dir.Path() / "mixed" / "data.iso")) ==
                Bytes(dir.Path() / "mixed" / "data.iso"));
}

TEST_F(CopyRunTest, ASingleDriveCopyReadsWaitsForABlankDiscAndBurns) {
    const fs::path iso = MakeIso("single");
    const uint32_t drive = NewSingleDriveWindow(DataCd(iso));
    EXPECT_TRUE(ToHD()->isChecked());
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    EXPECT_TRUE(Attached("PSWindow"));
    Until([&] { return Attached("PSWaitWindow"); }, "wait for a blank disc");
    EXPECT_EQ(window->srcDriveRef, kImageFileDeviceRef);
    EXPECT_EQ(window->fileImageType, 1u);
    ASSERT_EQ(TemporaryImages().size(), 1u);
    // The window ejects the source disc; a person puts a blank one in its place and presses
    // OK, which closes the tray.
    Until([&] { return GDT_TrayStatus(drive) == 1; }, "source disc ejected");
    // The sheet asks for a blank disc as it ejects, then waits for one once the drive list has
    // read the open tray: either may be up by now.
    Until(
        [&] {
            const QString text = Text("PSWaitTextField");
            return text == "Insert Blank Media" || text == "Waiting For Blank Disc";
        },
        "asks for a blank disc");
    registry->Eject(IdOf(drive));
    registry->Insert(IdOf(drive), MakeBlankMedium(BlankKind::CdR));
    Button("PSWaitOKButton")->click();
    BurnFromOptions();
    FinishBurn();
    // OK offered to keep the image; cancelling that panel deletes it.
    Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    ASSERT_EQ(panels.shown().size(), 1u);
    EXPECT_TRUE(panels.shown().front().save);
    EXPECT_EQ(window->srcDriveRef, drive);
    EXPECT_EQ(DriveStatus(drive), gui::kDriveReady);
    ExpectIsoCopied(drive, iso, "copied");
}

TEST_F(CopyRunTest, ACancelledReadPassLeavesNoImageAndTheDriveReady) {
    const uint32_t drive = NewSingleDriveWindow(DataCd(MakeIso("cancel")));
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    ASSERT_TRUE(window->readPassRunning());
    window->PSImageCancel(nullptr);
    Until([&] { return !window->readPassRunning(); }, "read pass ended");
    EXPECT_FALSE(Attached("PSWindow"));
    EXPECT_FALSE(Attached("PSWaitWindow"));
    ExpectCopyEndedOn(drive);
}

TEST_F(CopyRunTest, AReadErrorEndsTheReadPassWithItsAlert) {
    const uint32_t drive = NewSingleDriveWindow(DataCd(MakeIso("unreadable")));
    registry->Recorder(IdOf(drive))->AddUnreadableBlocks(100, 4);
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    Until([&] { return !window->readPassRunning(); }, "read pass ended");
    ASSERT_FALSE(alerts.shown().empty());
    // The alert tells the drive's answer and the block, not the image writer's empty sense.
    const QString message = alerts.shown().back().message;
    EXPECT_FALSE(message.contains(QStringLiteral("No Sense code."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Source Block Of Track Unreadable")))
        << message.toStdString();
    EXPECT_FALSE(Attached("PSWaitWindow"));
    ExpectCopyEndedOn(drive);
}

// The disk filling under a copy's temporary image, read by the one drive and through the hard
// disk between two: the alert and the log say the disk filled and where, and no temporary
// image is left.
class TemporaryImageFullTest : public CopyRunTest {
  protected:
    void ReadPassOnAFullDisk(uint32_t drive) {
        texts.set(QStringLiteral("GUIMsgs"),
                  QByteArray::fromStdString(testsupport::ReadFile(
                      testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
        {
            const testsupport::ScopedDiskRoom full("/", 300'000);
            ASSERT_TRUE(window->BSburnDisc(nullptr));
            Until([&] { return !window->readPassRunning(); }, "read pass ended");
        }
        ASSERT_FALSE(alerts.shown().empty());
        const auto& alert = alerts.shown().back();
        EXPECT_EQ(alert.title, QStringLiteral("The disk is full"));
        const QString folder = gui::tmpFolderMgr->generateTempFolderPath(
            gui::tmpFolderMgr->availableVolumes().front());
        EXPECT_TRUE(alert.message.contains(QStringLiteral("The disk holding \u201c%1").arg(folder)))
            << alert.message.toStdString() << "\n"
            << folder.toStdString();
        EXPECT_TRUE(TemporaryImages().empty());
        ExpectCopyEndedOn(drive);
    }
};

TEST_F(TemporaryImageFullTest, ReadByTheOneDrive) {
    ReadPassOnAFullDisk(NewSingleDriveWindow(DataCd(MakeIso("full"))));
}

TEST_F(TemporaryImageFullTest, ThroughTheHardDiskBetweenTwoDrives) {
    const uint32_t source =
        NewWindowOverTwoDrives(DataCd(MakeIso("full")), MakeBlankMedium(BlankKind::CdR)).source;
    if (!ToHD()->isChecked())
        ToHD()->click();
    ReadPassOnAFullDisk(source);
}

TEST_F(CopyRunTest, CancellingTheWaitForABlankDiscEndsTheCopy) {
    const uint32_t drive = NewSingleDriveWindow(DataCd(MakeIso("wait")));
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    Until([&] { return Attached("PSWaitWindow"); }, "wait for a blank disc");
    Button("PSWaitCancelButton")->click();
    EXPECT_FALSE(Attached("PSWaitWindow"));
    EXPECT_TRUE(window->cdImageReaderPath.isEmpty());
    ExpectCopyEndedOn(drive);
}

TEST_F(CopyRunTest, CancellingTheOptionsAfterAReadPassSetsTheSourceBack) {
    const auto [source, target] =
        NewWindowOverTwoDrives(DataCd(MakeIso("back")), MakeBlankMedium(BlankKind::CdR));
    if (!ToHD()->isChecked())
        ToHD()->click();
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    ASSERT_EQ(TemporaryImages().size(), 1u);
    Button("BScancelBurnOptionsButton")->click();
    EXPECT_EQ(window->srcDriveRef, source);
    EXPECT_TRUE(TemporaryImages().empty());
    EXPECT_EQ(DriveStatus(source), gui::kDriveReady);
    EXPECT_EQ(DriveStatus(target), gui::kDriveReady);
    EXPECT_FALSE(window->startedCopyToHDFirst);
}

TEST_F(CopyRunTest, ACopyToTheHardDiskFirstBetweenTwoDrives) {
    const fs::path iso = MakeIso("first");
    const auto [source, target] =
        NewWindowOverTwoDrives(DataCd(iso), MakeBlankMedium(BlankKind::CdR));
    if (!ToHD()->isChecked())
        ToHD()->click();
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    EXPECT_TRUE(window->readPassRunning());
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // The temporary image is the source now, described as an own image.
    EXPECT_EQ(window->srcDriveRef, kImageFileDeviceRef);
    ASSERT_NE(window->src_discInfo, nullptr);
    EXPECT_EQ(window->src_discInfo->trackCount, 1);
    BurnFromOptions();
    FinishBurn();
    EXPECT_EQ(window->srcDriveRef, source);
    Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    EXPECT_EQ(panels.shown().size(), 1u);
    ExpectIsoCopied(target, iso, "copied");
}

// Two copies of a mixed-mode CD through the hard disk in one window, the first track at once:
// the second, whose options sheet offers session at once, is written at once and is the
// source again, the data track's following pre-gap and the lead-out included. Both keep the
// disc's catalogue number.
TEST_F(CopyRunTest, ACopyAtOnceAfterOneTrackAtOnceIsTheSourceAgain) {
    std::string error;
    std::shared_ptr<Medium> mixed =
        MakeCueSheetMedium(MixedModeCue(MakeIso("twice")).string(), &error);
    ASSERT_TRUE(mixed) << error;
    mixed->mcn = kCatalogue;
    const uint32_t source = Plug(CdRecorderModel(), mixed);
    const uint32_t first = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t second = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(source);
    for (const uint32_t target : {first, second}) {
        ChooseDestination(target);
        if (!ToHD()->isChecked())
            ToHD()->click();
        ASSERT_TRUE(window->BSburnDisc(nullptr));
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        const auto* sao = window->outlet<QCheckBox>(QStringLiteral("BSsaoSwitch"));
        EXPECT_TRUE(sao->isChecked());
        EXPECT_EQ(window->useSAO, sao->isChecked());
        if (target == first) {
            SetSwitch("BSsmartSwitch", false);
            SetSwitch("BSsaoSwitch", false);
            EXPECT_FALSE(window->useSAO);
        }
        BurnFromOptions();
        FinishBurn();
        EXPECT_EQ(window->srcDriveRef, source);
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    }
    const fs::path original = dir.Path() / "original";
    fs::create_directories(original);
    ASSERT_TRUE(ExportMedium(*mixed, original.string(), &error)) << error;
    const fs::path atOnce = Export(second, "at once");
    ExpectSameTracks(atOnce, original);
    ExpectCatalogue(atOnce);
    // The copy written track at once keeps every block of each track.
    const fs::path tao = Export(first, "track at once");
    ExpectCatalogue(tao);
    EXPECT_TRUE(Bytes(tao / "disc.iso", fs::file_size(dir.Path() / "twice.iso")) ==
                Bytes(dir.Path() / "twice.iso"));
}

// An audio CD two of whose blocks its drive cannot read (one a track's last, just before the
// next track), copied directly and through the hard disk: each copy is written, and its result
// names the blocks copied as silence, and the next track's index 0 that could not be looked
// for, instead of "No Errors".
TEST_F(CopyRunTest, AnUnreadableAudioBlockIsNamedInTheResultOnBothRoutes) {
    MixedModeCue(MakeIso("audio"));
    std::string error;
    std::shared_ptr<Medium> audio = MakeAudioMedium(
        {(dir.Path() / "mixed" / "one.wav").string(), (dir.Path() / "mixed" / "two.wav").string()},
        &error);
    ASSERT_TRUE(audio) << error;
    const uint32_t source = Plug(CdRecorderModel(), audio);
    registry->Recorder(IdOf(source))->AddUnreadableBlocks(audio->tracks[1].start + 100, 1);
    // The first track's last block, on a disc without run-out: counted too.
    registry->Recorder(IdOf(source))->AddUnreadableBlocks(audio->tracks[1].start - 1, 1);
    const uint32_t direct = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t throughDisk = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(source);
    for (const uint32_t target : {direct, throughDisk}) {
        ChooseDestination(target);
        SetThroughDisk(target == throughDisk);
        ASSERT_TRUE(window->BSburnDisc(nullptr));
        BurnFromOptions();
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(Text("ASErrorTitleField"), "Source Blocks Unreadable Title") << target;
        // More than one block (the count, first block and track are the format's arguments);
        // no block of track 2's index 0 reads, had it one: the copy has none.
        EXPECT_EQ(Text("ASErrorMsgField"), "Source Blocks Unreadable\nSource Index Lost") << target;
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "window idle");
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
        EXPECT_EQ(TrackLines(Export(target, "copy " + std::to_string(target)) / "disc.cue").size(),
                  3);
    }
}

// An audio CD written at once whose drive cannot read the last two blocks of track 1 (the
// disc is gapless: no run-out can be there, and only a disc written at once has no pause
// between audio tracks) and of track 2 (at the session's end, sound too), copied directly and
// through the hard disk, track at once and at once: the result names them as blocks copied as
// silence, and track 2's index 0, which none of the blocks before its start that read holds,
// as lost; never "No Errors".
TEST_F(CopyRunTest, UnreadLastBlocksAreNamedInTheResultOnEveryRouteAndMode) {
    MixedModeCue(MakeIso("audio"));
    std::string error;
    std::shared_ptr<Medium> audio = MakeAudioMedium(
        {(dir.Path() / "mixed" / "one.wav").string(), (dir.Path() / "mixed" / "two.wav").string()},
        &error);
    ASSERT_TRUE(audio) << error;
    const uint32_t source = Plug(CdRecorderModel(), audio);
    registry->Recorder(IdOf(source))->AddUnreadableBlocks(audio->tracks[1].start - 2, 2);
    registry->Recorder(IdOf(source))->AddUnreadableBlocks(audio->sessions[0].leadOut - 2, 2);
    const std::vector<uint32_t> targets = BlankRecorders(4);
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(source);
    for (size_t i = 0; i < targets.size(); ++i) {
        const bool throughDisk = i >= 2;
        const bool atOnce = i % 2 == 1;
        SCOPED_TRACE(std::string(throughDisk ? "hard disk first" : "direct") +
                     (atOnce ? ", at once" : ", track at once"));
        ChooseDestination(targets[i]);
        SetThroughDisk(throughDisk);
        BurnWithOptions(atOnce);
        Until([&] { return Attached("alertSheet"); }, "result sheet");
        EXPECT_EQ(Text("ASErrorTitleField"), "Source Blocks Unreadable Title");
        EXPECT_EQ(Text("ASErrorMsgField"), "Source Blocks Unreadable\nSource Index Lost");
        Button("ASOkButton")->click();
        Until([&] { return !window->isBusy(); }, "window idle");
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
    }
}

// An audio CD whose track 2 has a second of INDEX 00 pre-gap holding sound, copied with
// "Session at once" unticked directly and through the hard disk: track at once that pre-gap
// would be written as silence and the track moved, so the copy is written at once and the
// pre-gap stays.
TEST_F(CopyRunTest, PreGapsHoldingSoundAreCopiedAtOnceWhateverTheSwitch) {
    MixedModeCue(MakeIso("gaps"));
    const fs::path cue = dir.WriteFile("mixed/gaps.cue",
                                       "FILE \"one.wav\" WAVE\n"
                                       "  TRACK 01 AUDIO\n"
                                       "    INDEX 01 00:00:00\n"
                                       "FILE \"two.wav\" WAVE\n"
                                       "  TRACK 02 AUDIO\n"
                                       "    INDEX 00 00:00:00\n"
                                       "    INDEX 01 00:01:00\n");
    std::string error;
    std::shared_ptr<Medium> gaps = MakeCueSheetMedium(cue.string(), &error);
    ASSERT_TRUE(gaps) << error;
    const Drives drives = NewWindowOverTwoDrives(gaps, MakeBlankMedium(BlankKind::CdR));
    for (const bool throughDisk : {false, true}) {
        const std::string name = throughDisk ? "hard disk first" : "direct";
        SCOPED_TRACE(name);
        SetThroughDisk(throughDisk);
        BurnWithOptions(false);
        FinishBurn();
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
        EXPECT_EQ(LoggedBurnType(drives.target), "SAO/DAO");
        const std::string copied = Bytes(Export(drives.target, name) / "disc.cue");
        const size_t second = copied.find("TRACK 02");
        ASSERT_NE(second, std::string::npos) << copied;
        EXPECT_NE(copied.find("INDEX 00", second), std::string::npos) << copied;
        registry->Eject(IdOf(drives.target));
        ASSERT_TRUE(registry->Insert(IdOf(drives.target), MakeBlankMedium(BlankKind::CdR)));
        WaitForDiscs();
        window->deviceStatusDidChange();
    }
}

// A source a few blocks larger than the blank disc, the overburn agreed: the copy runs onto
// the blocks beyond the disc's stated room and reads back whole.
TEST_F(CopyRunTest, AnAgreedOverburnWritesTheWholeSource) {
    platform::kit::UserDefaults::standard().setObjectForKey(true, gui::PYQOverburnKey);
    const fs::path iso = MakeIso("overburn");
    const uint32_t source = Plug(CdRecorderModel(), DataCd(iso));
    Launch();
    WaitForDiscs();
    const uint32_t used = gui::updatedDeviceList()->DDI_getDiscInfo(source)->usedBlocks;
    std::shared_ptr<Medium> tight = MakeBlankMedium(BlankKind::CdR);
    ASSERT_TRUE(LimitBlankCapacity(*tight, used - 4));
    tight->physicalCapacity = used + 1000;
    const uint32_t target = Plug(CdRecorderModel(), tight);
    Until([&] { return gui::updatedDeviceList()->DDI_getDiscInfo(target) != nullptr; },
          "the tight disc read");
    ASSERT_LT(gui::updatedDeviceList()->DDI_getDiscInfo(target)->freeBlocks, used);
    NewWindow();
    ChooseSource(source);
    ChooseDestination(target);
    if (ToHD()->isChecked())
        ToHD()->click();
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    Until([&] { return Attached("overburnWindow"); }, "question");
    Button("overburnOKButton")->click();
    BurnFromOptions();
    FinishBurn();
    platform::kit::UserDefaults::standard().setObjectForKey(false, gui::PYQOverburnKey);
    ExpectIsoCopied(target, iso, "overburnt");
}

// A compressed disk image stays the source after a copy: a second copy in the same window
// gets its decoded disc again; the decoded disk goes with the window.
TEST_F(CopyRunTest, AUdifImageCopiedTwiceGivesItsDecodedDiskBothTimes) {
    const fs::path iso = MakeIso("udif");
    const fs::path dmg = MakeUdif(iso, "disk.dmg");
    const uint32_t target = NewWindowFromImage(dmg);
    ASSERT_EQ(window->fileImageType, gui::kSourceCheckedDiskImage);
    EXPECT_EQ(window->cdImageReaderPath, QPath(dmg));
    for (const char* copy : {"first", "second"}) {
        ASSERT_TRUE(window->BSburnDisc(nullptr)) << copy;
        BurnFromOptions();
        FinishBurn();
        EXPECT_EQ(TemporaryImages().size(), 1u) << copy;
        ExpectIsoCopied(target, iso, copy);
        registry->Eject(IdOf(target));
        ASSERT_TRUE(registry->Insert(IdOf(target), MakeBlankMedium(BlankKind::CdR)));
        WaitForDiscs();
        window->deviceStatusDidChange();
    }
    ownedWindow.reset();
    window = nullptr;
    EXPECT_TRUE(TemporaryImages().empty());
}

// Without its decoded disk a disk image is refused with the cause; the recorder stays blank.
TEST_F(CopyRunTest, AUdifImageWithoutItsDecodedDiskIsRefused) {
    const uint32_t target = NewWindowFromImage(MakeUdif(MakeIso("lost"), "lost.dmg"));
    ASSERT_EQ(TemporaryImages().size(), 1u);
    fs::remove(TemporaryImages().front());
    ASSERT_TRUE(window->BSburnDisc(nullptr));
    const size_t before = alerts.shown().size();
    BurnFromOptions();
    Until([&] { return alerts.shown().size() > before; }, "refusal");
    EXPECT_EQ(alerts.shown().back().message, "Decoded Disk Missing");
    EXPECT_EQ(DriveStatus(target), gui::kDriveReady);
    EXPECT_EQ(registry->Recorder(IdOf(target))->CurrentMedium()->status, DiscStatus::Blank);
}

// An audio CD whose second track has an index point (cdrdao's INDEX 00:02:10), copied directly
// and through the hard disk: the copy holds the point where the source has it, written at once
// whatever the switch says (no recorder writing track at once can place it).
TEST_F(CopyRunTest, AnIndexPointIsCopiedAtOnceOnBothRoutesWhateverTheSwitch) {
    std::shared_ptr<Medium> audio = AudioCdWithIndexPoint();
    ASSERT_TRUE(audio);
    const uint32_t source = Plug(CdRecorderModel(), audio);
    const struct {
        bool throughDisk, sao;
    } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    const std::vector<uint32_t> targets = BlankRecorders(std::size(cases));
    Launch();
    WaitForDiscs();
    NewWindow();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string name = std::string(c.throughDisk ? "hard disk first" : "direct") +
                                 (c.sao ? " at once" : " track at once");
        ChooseSource(source);
        ChooseDestination(targets[i]);
        SetThroughDisk(c.throughDisk);
        BurnWithOptions(c.sao);
        FinishBurn();
        EXPECT_EQ(LoggedBurnType(targets[i]), "SAO/DAO") << name;
        const QString toc = QString::fromStdString(
            Bytes(Export(targets[i], "copy " + std::to_string(i)) / "disc.toc"));
        EXPECT_TRUE(toc.contains("INDEX 00:02:10")) << name << "\n" << toc.toStdString();
    }
}

// A CD Extra whose data session is CD-ROM XA, laid out at once (no run-out ends its first
// session), copied directly and through the hard disk: every copy is the source again, its
// data session's blocks where the source has them, so the ISO made for that place reads; asked
// track at once, which would move that session, it is written at once.
TEST_F(CopyRunTest, ACdExtraWithAnXaSessionIsTheSourceOnEveryRouteAndMode) {
    fs::path iso;
    std::shared_ptr<Medium> extra = CdExtraXa(&iso);
    ASSERT_TRUE(extra);
    const fs::path original = ExportOf(*extra, "original");
    const uint32_t source = Plug(CdRecorderModel(), extra);
    const struct {
        bool throughDisk, sao;
    } cases[] = {{false, true}, {true, true}, {false, false}, {true, false}};
    const std::vector<uint32_t> targets = BlankRecorders(std::size(cases));
    Launch();
    WaitForDiscs();
    NewWindow();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.throughDisk ? "hard disk first" : "direct") +
                     (c.sao ? ", at once" : ", track at once"));
        ChooseSource(source);
        ASSERT_NE(window->src_discInfo, nullptr);
        EXPECT_EQ(window->src_discInfo->trackCount, 3);
        ChooseDestination(targets[i]);
        SetThroughDisk(c.throughDisk);
        BurnWithOptions(c.sao);
        FinishBurn();
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
        const fs::path copied = Export(targets[i], "copy " + std::to_string(i));
        ExpectSameDisc(copied, original);
        EXPECT_NE(Bytes(copied / "disc.toc").find("CD_ROM_XA"), std::string::npos);
        const std::string data = Bytes(iso);
        const size_t at = size_t{extra->tracks[2].start} * 2048;
        EXPECT_TRUE(Bytes(copied / "disc.iso").compare(at, data.size(), data) == 0)
            << "data session differs";
    }
}

// Cue sheets chosen as the source, one whose tracks 2 and 3 begin with a pre-gap of sound, one
// whose FILE line names a data file of another name than the sheet's (its tracks gapless), and
// one with a catalogue number, ISRCs and a first PREGAP of three seconds: the copy is the
// sheet's disc, its codes and first track's place included, written at once whatever the switch
// says, as track at once the pre-gaps of sound would go silent and the tracks move.
TEST_F(CopyRunTest, CueSheetsAreCopiedAtOnceAndTrackAtOnceOrRefused) {
    const struct {
        const char* name;
        const char* bin;
        bool soundInPreGaps, sao;
        const char* refusal;  // null: copied
        bool coded = false;
    } cases[] = {
        {"pre-gaps at once", "tones.bin", true, true, nullptr},
        {"pre-gaps track at once", "tones.bin", true, false, nullptr},
        {"other name at once", "Other Name.raw", false, true, nullptr},
        {"other name track at once", "Other Name.raw", false, false, nullptr},
        {"codes at once", "tones.bin", false, true, nullptr, true},
        {"codes track at once", "tones.bin", false, false, nullptr, true},
    };
    const std::vector<uint32_t> targets = BlankRecorders(std::size(cases));
    Launch();
    WaitForDiscs();
    NewWindow();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const fs::path cue =
            ToneSheet("sheet " + std::to_string(i), c.bin, c.soundInPreGaps, c.coded);
        std::string error;
        std::shared_ptr<Medium> sheetDisc = MakeCueSheetMedium(cue.string(), &error);
        ASSERT_TRUE(sheetDisc) << error;
        const fs::path original = ExportOf(*sheetDisc, "original " + std::to_string(i));
        ChooseDestination(targets[i]);
        ChooseSource(kImageFileDeviceRef);
        window->openImagePanelDidEndReturnCode(1, QPath(cue));
        Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
        ASSERT_EQ(window->fileImageType, 7u);
        ASSERT_EQ(window->cdImageReaderPath, QPath(cue));
        const size_t alertsBefore = alerts.shown().size();
        BurnWithOptions(c.sao);
        if (c.refusal != nullptr) {
            ExpectRefusedBeforeWriting(alertsBefore, c.refusal, targets[i]);
            continue;
        }
        FinishBurn();
        EXPECT_EQ(LoggedBurnType(targets[i]), "SAO/DAO");
        const fs::path copied = Export(targets[i], "copy " + std::to_string(i));
        if (c.coded) {
            // The emulator lays the sheet out without its codes and its first PREGAP.
            const std::string toc = Bytes(copied / "disc.toc");
            for (const std::string& line : {std::string("CATALOG \"") + kSheetCatalogue + "\"",
                                            std::string("ISRC \"") + kSheetIsrcs[0] + "\"",
                                            std::string("ISRC \"") + kSheetIsrcs[1] + "\""})
                EXPECT_NE(toc.find(line), std::string::npos) << line << "\n" << toc;
            // The first track a second after the disc's own two seconds of pre-gap.
            const auto written = registry->Recorder(IdOf(targets[i]))->CurrentMedium();
            ASSERT_FALSE(written->tracks.empty());
            EXPECT_EQ(written->tracks[0].start, 75u);
        } else {
            ExpectSameDisc(copied, original);
        }
        EXPECT_TRUE(SoundBlocks(copied) == SoundBlocks(original)) << "sound blocks differ";
    }
}

// The program's own image of an audio project, written at once, gapless and with pauses (the
// sound running up to each), chosen as the source and copied with "Session at once" ticked and
// unticked (an image source offers no copy to the hard disk first): each copy is the project
// burnt directly at once, block for block and index for index, with no blocks added after a
// track and no track moved: track at once no track would end in run-out to make room for the
// recorder's.
TEST_F(CopyRunTest, TheOwnImageOfAnAudioProjectIsTheProjectBurntDirectly) {
    const struct {
        const char* name;
        int pauseSeconds;
        bool sao;
    } cases[] = {{"gapless, track at once", 0, false},
                 {"gapless, at once", 0, true},
                 {"with pauses, track at once", 2, false},
                 {"with pauses, at once", 2, true}};
    const std::vector<uint32_t> targets = BlankRecorders(std::size(cases));
    Launch();
    WaitForDiscs();
    NewWindow();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string row = std::to_string(i);
        const std::vector<std::string> project = AudioProject("project " + row, c.pauseSeconds);
        const fs::path image = OwnImageOf(project, "project " + row + ".qrz");
        ChooseDestination(targets[i]);
        ChooseSource(kImageFileDeviceRef);
        window->openImagePanelDidEndReturnCode(1, QPath(image));
        ASSERT_EQ(window->fileImageType, 1u);
        ASSERT_EQ(window->cdImageReaderPath, QPath(image));
        BurnWithOptions(c.sao);
        FinishBurn();
        EXPECT_EQ(LoggedBurnType(targets[i]), "SAO/DAO");
        ExpectSameDisc(Export(targets[i], "copy " + row),
                       BurntDirectly(project, true, "direct " + row));
    }
}

// A project's own image opened as a document (File > Open) and copied on the window's
// defaults (at once) is the project burnt directly, as it was burnt into the image: a CD Extra
// burnt track at once is copied track at once, its data session without the pre-gap a session
// written at once would give it; one burnt at once, and a single session burnt track at once,
// stay at once.
TEST_F(CopyRunTest, AnOwnImageOpenedAsADocumentIsTheProjectBurntDirectly) {
    const struct {
        const char* name;
        bool cdExtra;
        bool sao;            // the project's burns
        const char* logged;  // the copy's writing mode in the burn log
    } cases[] = {{"CD Extra, track at once", true, false, "TAO"},
                 {"CD Extra, at once", true, true, "SAO/DAO"},
                 {"audio with pauses, track at once", false, false, "SAO/DAO"}};
    const std::vector<uint32_t> targets = BlankRecorders(std::size(cases));
    Launch();
    WaitForDiscs();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string row = std::to_string(i);
        std::vector<std::string> project = AudioProject("project " + row, 2);
        if (c.cdExtra) {
            dir.WriteFile("files " + row + "/numbers.txt", std::string(300000, '7'));
            project.insert(project.end(), {"--format", "514", "--xa",
                                           (dir.Path() / ("files " + row)).string(), "--cd-extra"});
        }
        const fs::path image = OwnImageOf(project, "project " + row + ".qrz", c.sao);
        gui::ProjectDocument* document = OpenDocument(QPath(image));
        ASSERT_NE(document, nullptr);
        UseWindowOf(document);
        ASSERT_EQ(window->srcDriveRef, kImageFileDeviceRef);
        ChooseDestination(targets[i]);
        ASSERT_TRUE(window->BSburnDisc(nullptr));
        Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
        BurnFromOptions();
        FinishBurn();
        EXPECT_EQ(LoggedBurnType(targets[i]), c.logged);
        ExpectSameDisc(Export(targets[i], "copy " + row),
                       BurntDirectly(project, c.sao, "direct " + row));
    }
}

// An own image whose track 2 says its pre-gap is longer than the blocks before it, chosen as
// the source: track at once and at once the copy is refused before writing, with that reason.
TEST_F(CopyRunTest, AnOwnImageWhosePreGapCannotFitIsRefusedWithItsReason) {
    const fs::path image = OwnImageWithUnfitPreGap(AudioProject("project", 0), "unfit.qrz");
    const std::vector<uint32_t> targets = BlankRecorders(2);
    Launch();
    WaitForDiscs();
    NewWindow();
    for (const bool sao : {false, true}) {
        SCOPED_TRACE(sao ? "at once" : "track at once");
        const uint32_t target = targets[sao ? 1 : 0];
        ChooseDestination(target);
        ChooseSource(kImageFileDeviceRef);
        window->openImagePanelDidEndReturnCode(1, QPath(image));
        Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
        ASSERT_EQ(window->cdImageReaderPath, QPath(image));
        const size_t before = alerts.shown().size();
        BurnWithOptions(sao);
        ExpectRefusedBeforeWriting(before, "-1142", target);
    }
}

// A CD Extra the program burnt track at once (each audio track ends in its run-out), copied
// directly and through the hard disk, track at once and at once: track at once each copy is
// the source again, run-outs and all; at once it holds the same blocks and tracks, its data
// session's first track then written with the pre-gap a session at once begins with. isoinfo
// reads the data session's file on every copy where the source has it.
TEST_F(CopyRunTest, ACdExtraWrittenTrackAtOnceIsTheSourceOnEveryRouteAndMode) {
    std::shared_ptr<Medium> extra = CdExtraTrackAtOnce();
    ASSERT_TRUE(extra);
    const uint32_t dataSession = extra->tracks[2].start;
    const fs::path original = ExportOf(*extra, "original");
    ASSERT_TRUE(CdExtraFileOf(original, dataSession) == kCdExtraFileBytes);
    const uint32_t source = Plug(CdRecorderModel(), extra);
    const struct {
        bool throughDisk, sao;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    const std::vector<uint32_t> targets = BlankRecorders(std::size(cases));
    Launch();
    WaitForDiscs();
    NewWindow();
    ChooseSource(source);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::string(c.throughDisk ? "hard disk first" : "direct") +
                     (c.sao ? ", at once" : ", track at once"));
        ChooseDestination(targets[i]);
        SetThroughDisk(c.throughDisk);
        BurnWithOptions(c.sao);
        FinishBurn();
        EXPECT_EQ(LoggedBurnType(targets[i]), c.sao ? "SAO/DAO" : "TAO");
        Until([&] { return TemporaryImages().empty(); }, "temporary image deleted");
        const fs::path copied = Export(targets[i], "copy " + std::to_string(i));
        if (c.sao) {
            ExpectSameBlocks(copied, original);
            ExpectSameTracks(copied, original);
        } else {
            ExpectSameDisc(copied, original);
        }
        EXPECT_TRUE(CdExtraFileOf(copied, dataSession) == kCdExtraFileBytes);
    }
}

// ---- Video CDs ----
// Video CDs and Super Video CDs the program wrote track at once and at once and vcdimager's
// Video CD written at once by cdrdao, each in a drive and copied directly and through the hard
// disk with "Session at once" ticked and unticked, and vcdimager's bin/cue chosen as the source
// and copied both ways: every copy ends in "No Errors" and is the source again (cdrdao
// read-toc, every exported block, vcd-info's tracks, entries and extents). vcdimager's data
// track ends in no run-out: track at once its movie would move, so that copy is written at
// once; the program's discs track at once stay so. To a recorder that writes only track at
// once that copy is refused before writing, its alert naming each point that would move, and
// through the hard disk no image is left behind and the drive is the source again. Each source
// disc is written once for the table.
// Fault rows (VideoCdFaultRows): the source's drive cannot read one or both blocks before the
// movie's pre-gap, the session's last block, or 40 over the data track's end; copied directly,
// through the hard disk or through an own image read from the drive. Unread run-out blocks are
// told in the result and every other block is the source's; data blocks that do not read end
// the reading before the blank is touched, the block, its track and the engine's code told.

// The shared rows; vcdimager's bin/cue chosen as the source, which offers no copy to the hard
// disk first; and a disc that track at once would move copied to a recorder that writes only
// track at once: refused as the copy starts, after the hard disk's read pass too; the fault rows.
std::vector<VideoCdRow> VideoCdWindowRows() {
    std::vector<VideoCdRow> rows = VideoCdRows();
    for (const VideoCdRoute& route : {rows[0].route, rows[1].route})
        rows.push_back({{"vcdimager_sheet", nullptr}, route, true});
    constexpr VideoCdRoute kWriteContinue[] = {{"direct_write_continue", false, true},
                                               {"hard_disk_first_write_continue", true, true}};
    for (const auto& source : videocdsources::VideoCdSources())
        for (const VideoCdRoute& route : kWriteContinue)
            if (source.movedTrackAtOnce)
                rows.push_back({source, route, false, "-1140", true});
    for (const VideoCdRow& row : VideoCdFaultRows(true))
        rows.push_back(row);
    return rows;
}

class VideoCdCopyRun : public CopyRunTest, public ::testing::WithParamInterface<VideoCdRow> {
  protected:
    VideoCdCopyRun() { texts.set(QStringLiteral("GUIMsgs"), QByteArray(kUnreadSentences)); }
};
class VideoCdCopyTable : public tooltest::SharingTable<VideoCdRow, VideoCdShelf, VideoCdCopyRun> {};

TEST_P(VideoCdCopyTable, EveryCopyIsTheSourceOrRefusedBeforeWriting) {
    const VideoCdRow& row = GetParam();
    const VideoCdReading* source = row.sheet ? Shared().SheetDisc() : Shared().Disc(row.source);
    ASSERT_NE(source, nullptr);
    const uint32_t target = row.writeContinue
                                ? PlugAsIs(WriteContinueModel(0), MakeBlankMedium(BlankKind::CdR))
                                : Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    uint32_t drive = 0;
    std::vector<uint32_t> unread;
    if (row.sheet) {
        Launch();
        WaitForDiscs();
        NewWindow();
        ChooseDestination(target);
        ChooseSource(kImageFileDeviceRef);
        window->openImagePanelDidEndReturnCode(1, QPath(Shared().Sheet()));
        Until([&] { return !window->diskImageCheckRunning(); }, "check ended");
        ASSERT_EQ(window->fileImageType, 7u);
    } else {
        std::shared_ptr<Medium> disc = Shared().Medium(row.source);
        ASSERT_TRUE(disc);
        drive = Plug(CdRecorderModel(), disc);
        unread = MakeUnreadable(row, *disc, *registry->Recorder(IdOf(drive)));
        Launch();
        WaitForDiscs();
        NewWindow();
        ChooseSource(drive);
        ChooseDestination(target);
        SetThroughDisk(row.route.throughDisk);
    }
    UseTrackAtOncePointStrings();
    // A data block that does not read ends the read before the blank is touched, the block
    // and its track named with the engine's code; a direct copy says the disc is blank still.
    const bool failsRead = FailsRead(unread);
    const auto expectReadFailed = [&](const std::string& told, const char* after) {
        EXPECT_EQ(told, UnreadTold(row, unread) + after);
        EXPECT_EQ(registry->Recorder(IdOf(target))->CurrentMedium()->status, DiscStatus::Blank);
        EXPECT_TRUE(TemporaryImages().empty());
        Until([&] { return !window->isBusy(); }, "window idle");
        EXPECT_EQ(window->srcDriveRef, drive);
    };
    std::string told;
    if (row.route.ownImage) {
        told = ThroughOwnImage();
        if (failsRead)
            return expectReadFailed(told, "");
        ChooseDestination(target);
    }
    if (failsRead && row.route.throughDisk) {
        // The read pass ends in its alert before the options are offered.
        const size_t alertsBefore = alerts.shown().size();
        ASSERT_TRUE(window->BSburnDisc(nullptr));
        Until([&] { return !window->readPassRunning(); }, "read pass ended");
        ASSERT_GT(alerts.shown().size(), alertsBefore);
        return expectReadFailed(alerts.shown().back().title.toStdString() + ": " +
                                    alerts.shown().back().message.toStdString(),
                                "");
    }
    const size_t alertsBefore = alerts.shown().size();
    BurnWithOptions(!row.route.trackAtOnce);
    if (row.refusal != nullptr) {
        ExpectRefusedBeforeWriting(alertsBefore, row.refusal, target);
        // The alert names each point track at once would not keep.
        EXPECT_EQ(alerts.shown().back().message.toStdString(), RefusedVideoCdPoints(row));
        // No image is left behind, and the drive is the source again.
        EXPECT_TRUE(TemporaryImages().empty());
        EXPECT_EQ(window->srcDriveRef, drive);
        return;
    }
    const std::string result = Result(alertsBefore);
    if (failsRead)
        return expectReadFailed(result, "\nThe disc is still blank: it can be burnt again.");
    if (row.route.ownImage)
        EXPECT_EQ(result, "No Errors: ");
    else
        told = result;
    // Unread run-out blocks are told as such, never "No Errors".
    EXPECT_EQ(told, UnreadTold(row, unread));
    const bool atOnce = !row.route.trackAtOnce || row.sheet || row.source.movedTrackAtOnce;
    EXPECT_EQ(LoggedBurnType(target), atOnce ? "SAO/DAO" : "TAO");
    ExpectSameVideoCd(*registry->Recorder(IdOf(target)), *source, unread);
}

INSTANTIATE_TEST_SUITE_P(Sources, VideoCdCopyTable, ::testing::ValuesIn(VideoCdWindowRows()),
                         [](const auto& info) { return ::testing::PrintToString(info.param); });

}  // namespace copyrun
}  // namespace copywindowtest
