// Saving a track of the disc in a recorder to a file from the disc information window: WAV
// files of audio tracks, images of data tracks (Mode 2 made plain), space checks, cancel.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <cerrno>
#include <fstream>
#include <map>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/DiscInfo/DiscInfoController.h"
#include "GUI/DiscInfo/ExtractedFile.h"
#include "GUI/Shell/AppController.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/DiscInfo/DiscWindowsFixture.h"
#include "tests/GUI/support/FakeFreeSpace.h"
#include "tests/support/Pattern.h"

namespace gui {
namespace {

using namespace platform::emulator;
using platform::kit::kOKButton;
using platform::kit::PanelAnswer;
using platform::kit::PanelResponder;
using platform::kit::TableView;

// One tebibyte, given to the free space fake wherever the space check has to pass, so that a test
// about something else cannot end in the alert for a full volume.
constexpr uint64_t kPlenty = uint64_t{1} << 40;

// A file that cannot be opened reads as an empty string, not as an error. Binary mode and the
// stream buffer iterators keep line ends and whitespace as they are, which the byte comparisons
// below depend on.
std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Mode 2 sectors without sync and header: subheader twice, 2048 bytes of user data, 280 of
// error correction. Block `form2` (when any) is a Form 2 sector.
std::string Mode2Blocks(uint32_t blocks, const std::string& userData, int form2 = -1) {
    // `userData` must hold at least `blocks` times 2048 bytes: substr throws once its start lies
    // past the end, and a short last piece would make a block of less than 2336 bytes. The default
    // of -1 equals no index, so the disc is then Form 1 throughout.
    std::string bin;
    for (uint32_t i = 0; i < blocks; ++i) {
        // Bit 0x20 of the submode marks Form 2, bit 0x08 marks data. The sizes stay the same for
        // both kinds here, so this one byte is all that tells the mixed disc from the plain one.
        const char submode = static_cast<int>(i) == form2 ? 0x28 : 0x08;
        const char sub[4] = {0, 0, submode, 0};
        bin.append(sub, 4).append(sub, 4);
        bin += userData.substr(size_t{i} * 2048, 2048);
        // 4 + 4 + 2048 + 280 gives 2336 bytes a block. The filler is no real error correction; a
        // plain image that still held it would differ from the user data in size and content.
        bin.append(280, '\x5A');
    }
    return bin;
}

// Drives one disc information window through an extraction. A test plugs its drives, calls Show,
// then either lets Extract go through the save panel or calls savePanelDidEnd itself when it has
// to act while the worker is still reading.
class TrackExtractionTest : public discwindowstest::DiscWindowsFixture {
  protected:
    // The worker reports to the window, so it has to end before the window goes. Both have to be
    // gone before the base class takes the drives and the temporary directory down.
    ~TrackExtractionTest() override {
        Until([] { return platform::kit::liveWorkers() == 0; }, "the worker to end");
        window.reset();
    }
    // The window picks the drive it opens on. The check that this is `ref` makes sure the rows a
    // test selects belong to the disc it made, also when two drives are plugged.
    DiscInfoController& Show(uint32_t ref) {
        Launch();
        window = std::make_unique<DiscInfoController>();
        window->showWindow();
        EXPECT_EQ(window->deviceRef(), ref);
        return *window;
    }
    TableView& Tracks() { return *window->outlet<TableView>(QStringLiteral("discInfoLayout")); }
    // Picks `row`, answers the save panel with `path` and waits for the extraction to end.
    void Extract(int row, const std::filesystem::path& path) {
        // The answer is prepared before extractTrack asks for a name, and the responder has to
        // stay in scope until the panel has been shown.
        PanelResponder panels({PanelAnswer{kOKButton, {testsupport::Q(path)}}});
        Tracks().selectRow(row);
        window->extractTrack();
        Until([&] { return !panels.shown().empty(); }, "the save panel");
        // Alerts add up over a test, so a refusal is recognised by a growing count. The second
        // Extract of the first test, for example, begins with the alert of the first one already
        // in the list.
        const size_t before = alerts.shown().size();
        // A refused extraction may end here with an alert and no worker. The flag is then false
        // already and the next wait ends on its first look.
        Until([&] { return window->extractionRunning() || alerts.shown().size() > before; },
              "the extraction to start or an alert");
        // The window serves its events while the worker reads: the elapsed time moves.
        auto* time = window->outlet<QLabel>(QStringLiteral("extractTimeField"));
        // Seeded with the text at the start, so that back() below is valid and a length of two or
        // more means the display changed at least once.
        timesShown = {time->text()};
        Until(
            [&] {
                // The condition doubles as a sampler: each time Until asks, a text that differs
                // from the last one is kept, before the answer is given.
                if (timesShown.back() != time->text())
                    timesShown << time->text();
                return !window->extractionRunning();
            },
            "the extraction to end");
        // The window's flag and the thread's end are separate events. Waiting for both lets the
        // caller look at the file and the drive with nothing running behind it.
        Until([] { return platform::kit::liveWorkers() == 0; }, "the worker to end");
    }
    // Searches all alerts of the test, not just those of the last extraction. A check that a title
    // did not appear therefore has to come before the step that provokes it.
    bool AlertShown(const QString& title) const {
        for (const auto& alert : alerts.shown())
            if (alert.title == title)
                return true;
        return false;
    }
    // The sheet names its data files without a directory, so they are written to the test
    // directory before this is called. A bad sheet is reported with EXPECT, because ASSERT cannot
    // be used in a function that returns a value.
    std::shared_ptr<Medium> CueDisc(const std::string& cue) {
        std::string error;
        auto medium = MakeCueSheetMedium(dir.WriteFile("disc.cue", cue).string(), &error);
        EXPECT_TRUE(medium) << error;
        return medium;
    }

    std::unique_ptr<DiscInfoController> window;
    // The distinct elapsed time texts seen during the last Extract, in order.
    QStringList timesShown;
};

TEST_F(TrackExtractionTest, AnAudioTrackBecomesAWavFileWhenThereIsRoomForIt) {
    const auto source = PatternWav("source.wav", 10000, 7);
    std::string error;
    const uint32_t ref = Plug(CdRecorderModel(), MakeAudioMedium({source.string()}, &error));
    Show(ref);
    const auto out = dir.Path() / "saved" / "Track01.wav";
    std::filesystem::create_directories(out.parent_path());

    // 10000 sectors of 2352 bytes are 23,520,000 bytes of PCM. One byte less than that is refused
    // and exactly that much is accepted below, which pins the limit from both sides.
    testsupport::FakeFreeSpace space(23'520'000 - 1);
    Extract(0, out);
    // The volume is asked once for the extraction, and the refusal comes before the file is
    // created.
    EXPECT_EQ(space.questions(), 1);
    EXPECT_TRUE(AlertShown(QStringLiteral("Not Enough Space")));
    EXPECT_FALSE(std::filesystem::exists(out));

    space.setDefault(23'520'000);
    Extract(0, out);
    ASSERT_TRUE(std::filesystem::exists(out));
    // The PCM plus the 44 bytes of the WAV header.
    EXPECT_EQ(std::filesystem::file_size(out), 23'520'044u);
    for (const auto& [option, value] :
         {std::pair{"-r", "44100"}, std::pair{"-b", "16"}, std::pair{"-c", "2"}}) {
        const auto soxi = isotest::RunTool({"soxi", option, out.string()});
        EXPECT_EQ(soxi.output, std::string(value) + "\n") << option;
    }
    // Both files are compared from byte 44 on, so that a difference between the two headers does
    // not count.
    EXPECT_EQ(Slurp(out).substr(44), Slurp(source).substr(44)) << "the PCM as on the disc";
    EXPECT_GE(timesShown.size(), 2) << timesShown.join(u' ').toStdString();
    // A finished extraction gives the drive back in both senses: the device list calls it ready
    // and the exclusive hold is released. The selection is cleared too, so Extract has to pick its
    // row anew on each call.
    EXPECT_EQ(updatedDeviceList()->statusOfDevice(ref), kDriveReady);
    EXPECT_FALSE(RecorderOf(ref)->HeldExclusively());
    EXPECT_EQ(Tracks().selectedRow(), -1);
}

// A name ending in ".aif" or ".aiff" (in any case) asks for AIFF: sox reads it as such, with
// the samples as on the disc.
TEST_F(TrackExtractionTest, AnAudioTrackIsSavedInTheFormatItsNameAsksFor) {
    const auto source = PatternWav("source.wav", 1000, 7);
    std::string error;
    const uint32_t ref = Plug(CdRecorderModel(), MakeAudioMedium({source.string()}, &error));
    Show(ref);
    // Decodes any of the formats to raw signed 16-bit little-endian samples. AIFF stores them
    // big-endian, so comparing the files' own bytes would fail although the sound is the same.
    const auto pcm = [&](const std::filesystem::path& file) {
        return isotest::RunTool({"sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16",
                                 "-L", "-"})
            .output;
    };
    const std::string onDisc = pcm(source);
    // Without this, a sox that fails to run would give empty output for both sides and the
    // comparisons below would pass.
    ASSERT_FALSE(onDisc.empty());
    for (const char* name : {"Track01.aiff", "Track01.AIF", "Track01.wav"}) {
        SCOPED_TRACE(name);
        const auto out = dir.Path() / "saved" / name;
        std::filesystem::create_directories(out.parent_path());
        Extract(0, out);
        ASSERT_TRUE(std::filesystem::exists(out));
        const bool aiff = std::string(name).find(".wav") == std::string::npos;
        // Two independent readers name the container. The format follows from the name's ending
        // alone, since the source disc is the same in each round.
        EXPECT_EQ(isotest::RunTool({"soxi", "-t", out.string()}).output,
                  aiff ? "aiff\n" : "wav\n");
        EXPECT_EQ(isotest::RunTool({"ffprobe", "-v", "error", "-show_entries", "format=format_name",
                                    "-of", "default=nw=1:nk=1", out.string()})
                      .output,
                  aiff ? "aiff\n" : "wav\n");
        EXPECT_EQ(pcm(out), onDisc);
    }
    // A name asking for a kind the window does not write is refused before anything is: WAV
    // data under it would pass for what it is not.
    for (const char* name : {"Track01.flac", "Track01.mp3", "Track01.WAV.ogg"}) {
        // The last name carries ".WAV" in the middle: the final extension decides, so it is
        // refused like the other two.
        SCOPED_TRACE(name);
        const auto out = dir.Path() / "saved" / name;
        const size_t before = alerts.shown().size();
        Extract(0, out);
        EXPECT_FALSE(std::filesystem::exists(out));
        // Exactly one new alert, asserted rather than expected because the next line reads the
        // last element.
        ASSERT_EQ(alerts.shown().size(), before + 1);
        EXPECT_EQ(alerts.shown().back().title, "Audio Track Name Title");
        EXPECT_EQ(updatedDeviceList()->statusOfDevice(ref), kDriveReady);
    }
}

TEST_F(TrackExtractionTest, AModeOneTrackIsReadInPiecesOfAMebibyte) {
    dir.WriteFile("tree/file.txt", "data track contents\n");
    const auto iso = dir.Path() / "disc.iso";
    const auto made = isotest::RunTool(
        {"genisoimage", "-quiet", "-o", iso.string(), (dir.Path() / "tree").string()});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    // A fixed length makes the pieces predictable: 1100 blocks are 512 + 512 + 76, where 512
    // blocks of 2048 bytes are one mebibyte.
    std::filesystem::resize_file(iso, 1100 * 2048);
    std::string error;
    RecorderModel model = CdRecorderModel();
    // The drive would take two mebibytes at once, so pieces of 512 blocks show the extraction's
    // own limit and not the drive's.
    model.maxTransferBytes = 2 * 1024 * 1024;
    const uint32_t ref = Plug(model, MakePressedMedium(iso.string(), PressedKind::CdRom, &error));
    Show(ref);
    testsupport::FakeFreeSpace space(kPlenty);
    // Opening the window has read the disc already. Those commands are dropped, so the log holds
    // what the extraction sends.
    RecorderOf(ref)->ClearCommandLog();
    const auto out = dir.Path() / "Track01.iso";
    Extract(0, out);
    std::vector<uint32_t> pieces;
    // READ(10) carries its block count in bytes 7 and 8, READ CD in bytes 6 to 8. Either command
    // may be used to read the track, so both are collected.
    for (const auto& cdb : Commands(ref, 0x28))
        pieces.push_back(uint32_t{cdb[7]} << 8 | cdb[8]);
    for (const auto& cdb : Commands(ref, 0xBE))
        pieces.push_back(uint32_t{cdb[6]} << 16 | uint32_t{cdb[7]} << 8 | cdb[8]);
    // Single-block reads are probes of the disc's content and not pieces of the copy, so they are
    // left out of the comparison.
    std::vector<uint32_t> large;
    for (uint32_t n : pieces)
        if (n > 1)
            large.push_back(n);
    // The first piece is read twice: the producer spins the disc up with it.
    EXPECT_EQ(large, (std::vector<uint32_t>{512, 512, 512, 76}));
    EXPECT_EQ(Slurp(out), Slurp(iso));
    EXPECT_EQ(isotest::RunTool({"isoinfo", "-d", "-i", out.string()}).exitCode, 0);
    EXPECT_TRUE(alerts.shown().empty());
}

TEST_F(TrackExtractionTest, AModeTwoTrackIsMadePlainUnlessItHoldsFormTwoBlocks) {
    const std::string user = testsupport::Pattern(1000 * 2048, 3);
    // The two discs hold the same user data and differ in the submode of block 500 alone, so any
    // difference in the outcome comes from that one block.
    dir.WriteFile("form1.bin", Mode2Blocks(1000, user));
    dir.WriteFile("mixed.bin", Mode2Blocks(1000, user, 500));
    std::map<bool, uint32_t> drives;
    // Both drives are plugged before Show, which opens the window on the first. The loop below
    // switches to the second one through the pop-up.
    for (const bool withForm2 : {false, true}) {
        const std::string bin = withForm2 ? "mixed.bin" : "form1.bin";
        drives[withForm2] = Plug(CdRecorderModel(), CueDisc("FILE \"" + bin +
                                                            "\" BINARY\n  TRACK 01 MODE2/2336\n"
                                                            "    INDEX 01 00:00:00\n"));
    }
    Show(drives[false]);
    for (const bool withForm2 : {false, true}) {
        SCOPED_TRACE(withForm2);
        const std::string bin = withForm2 ? "mixed.bin" : "form1.bin";
        auto* popUp = window->outlet<platform::kit::PopUpButton>(QStringLiteral("srcDrive"));
        // The pop-up counts positions among the writers while the test knows references, hence the
        // lookup. The handler is called explicitly after the selection, and the assertion confirms
        // that the window followed.
        popUp->selectItemAtIndex(updatedDeviceList()->getIndexOfWriterByRef(drives[withForm2]));
        window->changedSrcDrive();
        ASSERT_EQ(window->deviceRef(), drives[withForm2]);
        testsupport::FakeFreeSpace space(kPlenty);
        const auto out = dir.Path() / (bin + ".iso");
        Extract(0, out);
        // The Form 1 disc goes first because AlertShown looks back over the whole test. 1000
        // blocks shrink from 2336 to 2048 bytes each, which gives 2,048,000 bytes.
        if (!withForm2) {
            EXPECT_EQ(std::filesystem::file_size(out), 2'048'000u);
            EXPECT_EQ(Slurp(out), user);
            EXPECT_FALSE(AlertShown(QStringLiteral("Invalid ISO")));
        } else {
            // One Form 2 block keeps the whole track as read, 1000 times 2336 bytes, and the alert
            // says that the result is no plain image.
            EXPECT_EQ(std::filesystem::file_size(out), 2'336'000u);
            EXPECT_TRUE(AlertShown(QStringLiteral("Invalid ISO")));
        }
    }
}

TEST_F(TrackExtractionTest, ASecondTrackHoldingIso9660IsNotAnImageOfItsOwn) {
    dir.WriteFile("tree/file.txt", "second session\n");
    const auto iso = dir.Path() / "second.iso";
    ASSERT_EQ(isotest::RunTool(
                  {"genisoimage", "-quiet", "-o", iso.string(), (dir.Path() / "tree").string()})
                  .exitCode,
              0);
    dir.WriteFile("first.iso", std::string(300 * 2048, '\x11'));
    const uint32_t ref =
        Plug(CdRecorderModel(), CueDisc("FILE \"first.iso\" BINARY\n  TRACK 01 MODE1/2048\n"
                                        "    INDEX 01 00:00:00\nREM SESSION 02\n"
                                        "FILE \"second.iso\" BINARY\n  TRACK 02 MODE1/2048\n"
                                        "    INDEX 01 00:00:00\n"));
    Show(ref);
    testsupport::FakeFreeSpace space(kPlenty);
    const auto out = dir.Path() / "Track02.iso";
    // Rows count from 0, so row 1 is track 2. The alert is a warning here, not a refusal: the file
    // stays, with the track's bytes unchanged.
    Extract(1, out);
    EXPECT_TRUE(AlertShown(QStringLiteral("Invalid ISO")));
    EXPECT_EQ(Slurp(out), Slurp(iso)) << "kept as read";
}

TEST_F(TrackExtractionTest, CancellingAfterTheFirstPieceKeepsWhatWasReadAndGivesTheDriveBack) {
    // 3000 sectors need seven pieces of at most 445, so a cancel during the first one leaves
    // plenty unread.
    const auto source = PatternWav("long.wav", 3000, 9);
    std::string error;
    const uint32_t ref = Plug(CdRecorderModel(), MakeAudioMedium({source.string()}, &error));
    Show(ref);
    testsupport::FakeFreeSpace space(kPlenty);
    const auto out = dir.Path() / "cancelled.wav";
    Tracks().selectRow(0);
    AppController app;
    // Stands for the end of the save panel. No events are served between this call and the click,
    // so none of the worker's reports can reach the window first.
    window->savePanelDidEnd(kOKButton, testsupport::Q(out));
    // At once, while the first piece is being read.
    window->outlet<QPushButton>(QStringLiteral("extractCancel"))->click();
    // Cancelling is a request: the piece under way is still finished, and the extraction counts as
    // running until the worker has reported its end.
    ASSERT_TRUE(window->extractionRunning());
    // The application looks for a running extraction through this global, so the window is lent to
    // it for the question. It has to come back before the waits below, which use `window`.
    g_discInfoController = std::move(window);
    EXPECT_EQ(app.applicationShouldTerminate(), platform::kit::AppDelegate::TerminateReply::Cancel)
        << "no quitting while a worker reports to the window";
    window = std::move(g_discInfoController);
    Until([&] { return !window->extractionRunning(); }, "the extraction to end");
    Until([] { return platform::kit::liveWorkers() == 0; }, "the worker to end");
    const std::string saved = Slurp(out);
    // 445 sectors of 2352 bytes are 1,046,640 bytes, the most whole sectors that fit into a
    // mebibyte; 446 would be 1,048,992.
    ASSERT_EQ(saved.size(), 44u + 445u * 2352u);
    // The header's place is reserved with zeros at the start and filled in at the end of a
    // complete extraction, so a cancelled file still has the zeros.
    EXPECT_EQ(saved.substr(0, 44), std::string(44, '\0'));
    EXPECT_EQ(saved.substr(44), Slurp(source).substr(44, 445u * 2352u));
    EXPECT_EQ(updatedDeviceList()->statusOfDevice(ref), kDriveReady);
    // A second opening of the drive can take the exclusive hold only if the extraction has let go
    // of its own.
    auto other = RecorderOf(ref)->Open();
    EXPECT_EQ(other->TakeExclusive(), platform::drive::HoldResult::Taken);
    other->ReleaseExclusive();
}

TEST_F(TrackExtractionTest, AFailedWriteRemovesThePartialFile) {
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const auto source = PatternWav("short.wav", 600, 5);
    std::string error;
    const uint32_t ref = Plug(CdRecorderModel(), MakeAudioMedium({source.string()}, &error));
    Show(ref);
    // With the check before the extraction satisfied, the alert expected below has to come from
    // the failed write itself.
    testsupport::FakeFreeSpace space(kPlenty);
    // A destination whose every write fails for want of space.
    const auto out = dir.Path() / "full.wav";
    std::filesystem::create_symlink("/dev/full", out);
    Extract(0, out);
    EXPECT_TRUE(AlertShown(QStringLiteral("Not Enough Space")));
    // symlink_status looks at the link and not at its target, so this tells whether the link was
    // removed. The device behind it stays.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(out)));
    EXPECT_EQ(updatedDeviceList()->statusOfDevice(ref), kDriveReady);
}

// The drive read is the one marked busy and ready again, whichever drive the window shows
// by the end: a drive that another job marked burning meanwhile keeps its status.
TEST_F(TrackExtractionTest, TheEndMarksTheDriveThatWasReadReady) {
    const auto source = PatternWav("long.wav", 3000, 9);
    std::string error;
    const uint32_t read = Plug(CdRecorderModel(), MakeAudioMedium({source.string()}, &error));
    const uint32_t other = Plug(CdRecorderModel(), AudioCd(1));
    Show(read);
    testsupport::FakeFreeSpace space(kPlenty);
    Tracks().selectRow(0);
    window->savePanelDidEnd(kOKButton, testsupport::Q(dir.Path() / "read.wav"));
    ASSERT_TRUE(window->extractionRunning());
    // Before any of the worker's reports reach the window, it shows the other drive, which
    // another window then burns on.
    auto* popUp = window->outlet<platform::kit::PopUpButton>(QStringLiteral("srcDrive"));
    // No events are served between the start and this switch, which makes the order certain: the
    // worker's end is handled while the window shows `other`.
    popUp->selectItemAtIndex(updatedDeviceList()->getIndexOfWriterByRef(other));
    window->changedSrcDrive();
    ASSERT_EQ(window->deviceRef(), other);
    updatedDeviceList()->updateStatusStatus(other, kDriveBurning);
    Until([&] { return !window->extractionRunning(); }, "the extraction to end");
    Until([] { return platform::kit::liveWorkers() == 0; }, "the worker to end");
    EXPECT_EQ(updatedDeviceList()->statusOfDevice(read), kDriveReady);
    EXPECT_EQ(updatedDeviceList()->statusOfDevice(other), kDriveBurning);
    // Undoes the status this test set by hand, since no burn exists that would end and reset it.
    updatedDeviceList()->updateStatusStatus(other, kDriveReady);
}

// A file that cannot be written is reported with its cause, and nothing is left behind.
TEST_F(TrackExtractionTest, AWriteFailureShowsItsCause) {
    const auto source = PatternWav("short.wav", 600, 5);
    std::string error;
    const uint32_t ref = Plug(CdRecorderModel(), MakeAudioMedium({source.string()}, &error));
    Show(ref);
    testsupport::FakeFreeSpace space(kPlenty);
    // The folder "gone" is not created, so opening the file fails with ENOENT, the cause that the
    // table further down maps to this message.
    const auto missing = dir.Path() / "gone" / "Track01.wav";
    Extract(0, missing);
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, "Track Not Saved");
    EXPECT_EQ(alerts.shown().back().message, "Track Not Saved Folder Missing");
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_EQ(updatedDeviceList()->statusOfDevice(ref), kDriveReady);
}

// Maps errno values to the keys of the alert's texts. A quota used up and a file grown beyond the
// allowed size count as lack of space, like ENOSPC; the others share a title and differ in the
// message.
TEST(SaveFailureKeys, EachCauseHasItsMessage) {
    const struct {
        int error;
        const char* title;
        const char* message;
    } cases[] = {
        {ENOSPC, "Not Enough Space", "Not Enough Space In Destination"},
        {EDQUOT, "Not Enough Space", "Not Enough Space In Destination"},
        {EFBIG, "Not Enough Space", "Not Enough Space In Destination"},
        {EACCES, "Track Not Saved", "Track Not Saved No Permission"},
        {EPERM, "Track Not Saved", "Track Not Saved No Permission"},
        {EROFS, "Track Not Saved", "Track Not Saved Read Only"},
        {ENOENT, "Track Not Saved", "Track Not Saved Folder Missing"},
        {ENOTDIR, "Track Not Saved", "Track Not Saved Folder Missing"},
        {EIO, "Track Not Saved", "Track Not Saved Write Error"},
    };
    for (const auto& c : cases) {
        const SaveFailureKeys keys = saveFailureKeys(c.error);
        EXPECT_STREQ(keys.title, c.title) << c.error;
        EXPECT_STREQ(keys.message, c.message) << c.error;
    }
}

TEST_F(TrackExtractionTest, ATrackThatIsGoneOrADriveThatIsBusyMakesNoFile) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(2));
    Show(ref);
    testsupport::FakeFreeSpace space(kPlenty);
    const auto out = dir.Path() / "none.wav";
    // The disc went while the panel was up.
    Tracks().selectRow(1);
    // Row 1 holds track 2. The selection is made while the disc is present, so the later call
    // starts from a choice that was valid.
    ASSERT_EQ(window->selectedTrack(), 2);
    GDT_Eject(ref, nullptr, false);
    // The device list learns of the eject with a delay. Answering the panel earlier would test a
    // disc that still counts as present.
    Until([&] { return updatedDeviceList()->DDI_getTracks(ref) == 0; }, "the disc to go");
    window->savePanelDidEnd(kOKButton, testsupport::Q(out));
    EXPECT_FALSE(window->extractionRunning());
    EXPECT_FALSE(std::filesystem::exists(out));
    // Another window started burning on the drive.
    RecorderOf(ref)->CloseTray();
    Until([&] { return updatedDeviceList()->DDI_getTracks(ref) == 2; }, "the disc again");
    // Fills the table again from the returned disc, so that row 0 exists before it is selected.
    window->setupDiscInfoFields();
    Tracks().selectRow(0);
    updatedDeviceList()->updateStatusStatus(ref, kDriveBurning);
    window->savePanelDidEnd(kOKButton, testsupport::Q(out));
    EXPECT_FALSE(window->extractionRunning());
    EXPECT_FALSE(std::filesystem::exists(out));
    updatedDeviceList()->updateStatusStatus(ref, kDriveReady);
}

TEST(ExtractedFileChecks, HeadersAndForm2Blocks) {
    // A block of 2336 bytes begins with eight bytes of subheader, so its user data starts at byte
    // 8. The HFS+ signature sits 1024 bytes into the user data, at byte 1032 here.
    std::vector<uint8_t> block(2336, 0);
    EXPECT_FALSE(hasHFSBaseHeader(block.data(), 2336, 1, 2336));
    block[8 + 1024] = 'H';
    block[8 + 1025] = '+';
    EXPECT_TRUE(hasHFSBaseHeader(block.data(), 2336, 1, 2336));
    // The same bytes taken as a 2048-byte block are searched at 1024 instead of 1032, where there
    // are zeros.
    EXPECT_FALSE(hasHFSBaseHeader(block.data(), 2048, 1, 2336)) << "user data at byte 0";
    std::vector<uint8_t> plain(2048, 0);
    // "ER" at the very start opens a disk's driver descriptor, the other mark that is accepted,
    // and it needs no offset of 1024.
    plain[0] = 'E';
    plain[1] = 'R';
    EXPECT_TRUE(hasHFSBaseHeader(plain.data(), 2048, 1, 2048));
    EXPECT_FALSE(hasHFSBaseHeader(nullptr, 2048, 1, 0));
    std::vector<uint8_t> blocks(3 * 2336, 0);
    EXPECT_FALSE(hasMode2Form2Blocks(blocks.data(), 3));
    // Byte 2 of the third block is its submode, at 2 * 2336 + 2 = 4674. The last check passes a
    // count of two and shows that blocks beyond the count are not looked at.
    blocks[2 * 2336 + 2] = 0x20;
    EXPECT_TRUE(hasMode2Form2Blocks(blocks.data(), 3));
    EXPECT_FALSE(hasMode2Form2Blocks(blocks.data(), 2));
}

}  // namespace
}  // namespace gui
