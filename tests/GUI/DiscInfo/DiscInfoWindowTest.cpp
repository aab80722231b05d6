// The disc information window over emulated recorders: the facts of audio, CD-Extra, blank
// and busy discs, the track table, CD-Text, eject and the erase dialog it opens.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/CDText/CDTextPacks.h"
#include "Engine/FileTree/FS_List.h"
#include "Engine/FileTree/FS_Node.h"
#include "Engine/Queries/DiscQueries.h"
#include "GUI/DiscInfo/DiscInfoController.h"
#include "GUI/DiscInfo/DiscInfoLayout.h"
#include "GUI/DiscInfo/DiscInfoTexts.h"
#include "GUI/Erase/EraseController.h"
#include "GUI/Erase/EraseMainController.h"
#include "Platform/Emulator/Export/DiscExport.h"
#include "Platform/Emulator/Media/CdText.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/DiscInfo/DiscWindowsFixture.h"
#include "tests/support/HangingTool.h"

namespace gui {
namespace {

using namespace platform::emulator;
using platform::kit::TableView;

// Tests the controller by calling its action methods directly and reading the results back through
// named outlets. Tests that need a drive plug in emulated recorders, launch, then put a window on
// one of them with Show, which later helpers depend on because they read the shared window
// pointer. Expected strings are text keys, not the wording a user would see. Drive reads and
// ejects finish outside the calling code, so tests serve the event loop with Until before checking
// them. A few tests need no recorder and check the formatting functions or the layout by
// themselves.
class DiscInfoWindowTest : public discwindowstest::DiscWindowsFixture {
  protected:
    // The body runs before the base fixture is torn down, so the controllers go while what the
    // base holds still exists. The erase controllers are global and would otherwise outlive the
    // test; the information window is released before them.
    ~DiscInfoWindowTest() override {
        window.reset();
        g_eraseController.reset();
        EraseMainController::releaseAll();
    }
    // Each call builds a new controller and the assignment then destroys the previous one, so
    // references and table views taken from an earlier Show must not be used after it. The popup
    // index comes from the device list's writer order, and the selection must be made before the
    // handler is called. A wrong drive is reported by the EXPECT, but the window is still
    // returned.
    DiscInfoController& Show(uint32_t ref) {
        window = std::make_unique<DiscInfoController>();
        window->showWindow();
        auto* drives = window->outlet<platform::kit::PopUpButton>(QStringLiteral("srcDrive"));
        drives->selectItemAtIndex(updatedDeviceList()->getIndexOfWriterByRef(ref));
        window->changedSrcDrive();
        EXPECT_EQ(window->deviceRef(), ref);
        return *window;
    }
    QString Field(const char* outlet) {
        return window->outlet<QLabel>(QString::fromLatin1(outlet))->text();
    }
    TableView& Tracks() { return *window->outlet<TableView>(QStringLiteral("discInfoLayout")); }
    // Asks the controller for the value as the table's data source rather than reading painted
    // text, so a row need not be scrolled into view.
    QString Cell(const char* column, int row) {
        return window
            ->tableViewObjectValueForTableColumnRow(Tracks(), QString::fromLatin1(column), row)
            .toString();
    }
    bool Enabled(const char* button) {
        return window->outlet<QPushButton>(QString::fromLatin1(button))->isEnabled();
    }
    // Makes one-second stereo tones with the external sox tool, 40 Hz apart: track 0 is 300 Hz and
    // track 11 is 740 Hz. One second is 44100 × 4 = 176400 bytes, exactly 75 blocks of 2352. The
    // function returns a value, so it has to use EXPECT rather than ASSERT; after a failure it may
    // return a null medium.
    std::shared_ptr<Medium> SoxAudioCd(int tracks) {
        std::vector<std::string> paths;
        for (int i = 0; i < tracks; ++i) {
            const auto path = dir.Path() / ("tone" + std::to_string(i) + ".wav");
            const auto made =
                isotest::RunTool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", path.string(),
                                  "synth", "1", "sine", std::to_string(300 + 40 * i)});
            EXPECT_EQ(made.exitCode, 0) << made.errors;
            paths.push_back(path.string());
        }
        std::string error;
        auto medium = MakeAudioMedium(paths, &error);
        EXPECT_TRUE(medium) << error;
        return medium;
    }

    std::unique_ptr<DiscInfoController> window;
};

TEST_F(DiscInfoWindowTest, AnAudioCdOfTwelveTracksAsCdInfoReadsIt) {
    auto medium = SoxAudioCd(12);
    const uint32_t ref = Plug(CdRecorderModel(), medium);
    Launch();
    Show(ref);
    EXPECT_EQ(Field("discType"), QStringLiteral("Audio Disc"));
    EXPECT_EQ(Field("discStatus"), QStringLiteral("Closed Disc"));
    EXPECT_EQ(Field("rewritable"), QStringLiteral("No String"));
    EXPECT_EQ(Field("numSessions"), QStringLiteral("1"));
    EXPECT_EQ(Field("numTracks"), QStringLiteral("12"));
    EXPECT_EQ(Field("driveStatus"), QStringLiteral("Drive Ready"));
    ASSERT_EQ(Tracks().numberOfRows(), 12);
    EXPECT_EQ(Cell("Session", 0), QStringLiteral("1"));
    // The session number stands only on the first row of its session, so the eleven rows after it
    // are blank.
    for (int row = 1; row < 12; ++row)
        EXPECT_TRUE(Cell("Session", row).isEmpty()) << row;
    // Times include the two seconds (150 blocks) that precede block 0 on a CD, so a track at block
    // 0 reads 00:02:00.
    EXPECT_EQ(Cell("StartAdd", 0), QStringLiteral("00:02:00"));
    EXPECT_EQ(Cell("Mode", 0), QStringLiteral("Track Mode CDDA"));
    EXPECT_TRUE(Enabled("cdTextButton"));

    // The start of every track as cd-info reads the exported cue sheet.
    const auto exported = dir.Path() / "export";
    std::filesystem::create_directories(exported);
    std::string error;
    ASSERT_TRUE(ExportMedium(*medium, exported.string(), &error)) << error;
    const auto info = isotest::RunTool({"cd-info", "--no-device-info", "--no-cddb", "--cue-file",
                                        (exported / "disc.cue").string()});
    ASSERT_EQ(info.exitCode, 0) << info.errors;
    // Group 2 is the start time. The trailing "audio" keeps other lines of the listing, such as
    // the lead-out, from being counted, and the multiline option lets ^ match at every line and
    // not just at the start of the output.
    const QRegularExpression line(QStringLiteral(R"(^\s*(\d+):\s+(\d\d:\d\d:\d\d)\s+\d+\s+audio)"),
                                  QRegularExpression::MultilineOption);
    QStringList starts;
    // The iterator advances inside next(), so the loop has no step of its own.
    for (auto it = line.globalMatch(QString::fromStdString(info.output)); it.hasNext();)
        starts << it.next().captured(2);
    // Must be fatal: the loop below indexes starts up to 11.
    ASSERT_EQ(starts.size(), 12) << info.output;
    for (int row = 0; row < 12; ++row)
        EXPECT_EQ(Cell("StartAdd", row), starts[row]) << row;

    // Detailed mode shows block addresses.
    window->outlet<QCheckBox>(QStringLiteral("detailSwitch"))->setChecked(true);
    window->toggleDetailMode();
    // The block address is shown without the 150-block offset, so 00:02:00 becomes 0, and the
    // one-second track becomes a length of 75 blocks.
    EXPECT_EQ(Cell("StartAdd", 0), QStringLiteral("0"));
    EXPECT_EQ(Cell("Length", 0), QStringLiteral("75"));
}

TEST_F(DiscInfoWindowTest, TrackCellsOfAHandMadeRecord) {
    // The track entries follow the record in the same memory, so the buffer holds the record plus
    // three entries. It is aligned for the record because the bytes are reinterpreted as one, and
    // zeroed so fields not set here read as 0.
    alignas(GDT_DiscInfo) uint8_t bytes[sizeof(GDT_DiscInfo) + 3 * sizeof(GDT_OneTrack)] = {};
    auto* info = reinterpret_cast<GDT_DiscInfo*>(bytes);
    info->trackCount = 3;
    // The entries give session, track number and mode first, and start block and length in blocks
    // last.
    info->tracks[0] = {1, 1, 0, 0, 0, 4350};
    info->tracks[1] = {1, 2, 0, 0, 4350, 300};
    info->tracks[2] = {2, 3, 9, 0, 16000, 1000};
    // Start times add 150 blocks: (4350 + 150) / 75 = 60 seconds, hence 01:00:00. Detailed mode
    // gives the plain 4350.
    EXPECT_EQ(trackCellValue(*info, 1, QStringLiteral("StartAdd"), false).toString(),
              QStringLiteral("01:00:00"));
    EXPECT_EQ(trackCellValue(*info, 1, QStringLiteral("StartAdd"), true).toString(),
              QStringLiteral("4350"));
    // A length gets no offset: 4350 / 75 = 58 seconds.
    EXPECT_EQ(trackCellValue(*info, 0, QStringLiteral("Length"), false).toString(),
              QStringLiteral("00:58:00"));
    EXPECT_EQ(trackCellValue(*info, 2, QStringLiteral("Session"), false).toString(),
              QStringLiteral("2"));
    // Mode 9 is named simply as data in the normal view; only detailed mode tells that it is Mode
    // 2.
    EXPECT_EQ(trackCellValue(*info, 2, QStringLiteral("Mode"), false).toString(),
              QStringLiteral("Track Data"));
    EXPECT_EQ(trackCellValue(*info, 2, QStringLiteral("Mode"), true).toString(),
              QStringLiteral("Track Mode 2"));
    // A column the function does not know gives an empty value instead of an error.
    EXPECT_TRUE(trackCellValue(*info, 0, QStringLiteral("Other"), false).toString().isEmpty());
    bool cdText = false;
    info->discType = 0;
    // The kind is worked out from the tracks' modes. Two audio tracks followed by a data track in
    // session 2 make a CD Extra; changing the first track to data (8) makes it Mixed Mode; giving
    // all three mode 9 makes it CDXA. The steps build on each other, so their order matters.
    EXPECT_STREQ(discKindKey(*info, &cdText), "CD Extra Disc");
    info->tracks[0].mode = 8;
    EXPECT_STREQ(discKindKey(*info, &cdText), "Mixed Mode Disc");
    info->tracks[1].mode = 9;
    info->tracks[0].mode = 9;
    EXPECT_STREQ(discKindKey(*info, &cdText), "CDXA Disc");
    EXPECT_FALSE(cdText);
}

TEST_F(DiscInfoWindowTest, SizeTexts) {
    // For CDs the time is blocks at 75 a second with no 150-block offset: 359999 = 4799 × 75 + 74,
    // which is 79:59:74. DVDs show the byte size alone, and zero blocks still give a full text.
    const struct {
        uint32_t blocks;
        bool dvd;
        const char* text;
    } cases[] = {
        {359999, false, "79:59:74 (703.1 MB)"},
        {359849, false, "79:57:74 (702.9 MB)"},
        {2295104, true, "4.4 GB"},
        {0, false, "00:00:00 (0Byte(s))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(discSizeText(c.blocks, 2048, c.dvd), QString::fromLatin1(c.text)) << c.blocks;
}

TEST_F(DiscInfoWindowTest, ACdExtraShowsItsSecondSessionOnTheDataTrack) {
    // 300 blocks are four seconds of audio, and the data file below has the same number of
    // 2048-byte sectors, all zero.
    const auto wav = PatternWav("audio.wav", 300, 1);
    dir.WriteFile("data.iso", std::string(2048 * 300, '\0'));
    // The REM SESSION 02 line puts the tracks after it in a second session, which is what makes
    // this disc a CD Extra and not a mixed-mode disc.
    const auto cue =
        dir.WriteFile("extra.cue",
                      "FILE \"audio.wav\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                      "REM SESSION 02\nFILE \"data.iso\" BINARY\n"
                      "  TRACK 02 MODE1/2048\n    INDEX 01 00:00:00\n");
    std::string error;
    auto medium = MakeCueSheetMedium(cue.string(), &error);
    ASSERT_TRUE(medium) << error;
    const uint32_t ref = Plug(CdRecorderModel(), medium);
    Launch();
    Show(ref);
    EXPECT_EQ(Field("discType"), QStringLiteral("CD Extra Disc"));
    EXPECT_EQ(Field("numSessions"), QStringLiteral("2"));
    ASSERT_EQ(Tracks().numberOfRows(), 2);
    // The second row shows its number because it is the first track of session 2.
    EXPECT_EQ(Cell("Session", 1), QStringLiteral("2"));
    EXPECT_EQ(Cell("Mode", 1), QStringLiteral("Track Data"));
}

// A blank disc is named by its medium: it has no tracks to tell its kind by.
TEST_F(DiscInfoWindowTest, BlankDiscsAndTheirSizes) {
    const uint32_t cd = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t cdrw = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    const uint32_t dvd = Plug(DvdRecorderModel(), MakeBlankMedium(BlankKind::DvdPlusR));
    Launch();
    Show(cd);
    EXPECT_EQ(Field("discStatus"), QStringLiteral("Blank Disc"));
    EXPECT_EQ(Field("discType"), QStringLiteral("CD-R Disc"));
    // The same text as 359849 blocks give in SizeTexts.
    EXPECT_EQ(Field("freeSpace"), QStringLiteral("79:57:74 (702.9 MB)"));
    // Erasing is offered by the kind of medium, not by its contents: a CD-R never gets it, while
    // the CD-RW below does even though it is blank.
    EXPECT_FALSE(Enabled("eraseButton"));
    EXPECT_FALSE(Enabled("cdTextButton"));
    Show(cdrw);
    EXPECT_EQ(Field("discType"), QStringLiteral("CD-RW Disc"));
    EXPECT_TRUE(Enabled("eraseButton"));
    Show(dvd);
    EXPECT_EQ(Field("discStatus"), QStringLiteral("Blank Disc"));
    EXPECT_EQ(Field("discType"), QStringLiteral("DVD+R Disc"));
    // The count is widened before multiplying because a DVD's byte size does not fit in 32 bits:
    // 2295104 × 2048 is 4700372992, above the limit of 4294967295.
    EXPECT_EQ(Field("freeSpace"),
              VYRUtils::bytesToString(
                  uint64_t{updatedDeviceList()->DDI_getDiscInfo(dvd)->freeBlocks} * 2048));
}

TEST_F(DiscInfoWindowTest, ABusyDriveShowsNothingOfItsDisc) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(2));
    DeviceListManager& drives = Launch();
    Show(ref);
    // Selecting a track first enables the extract button, so finding it disabled later shows that
    // the busy state did it, not the lack of a selection.
    Tracks().selectRow(0);
    EXPECT_TRUE(Enabled("extractButton"));
    // No burn is running; the status is set by hand, and the notification and the direct refill of
    // the fields then bring the window up to date.
    drives.updateStatusStatus(ref, kDriveBurning);
    platform::kit::NotificationCenter::defaultCenter().post(PYQ_DeviceStatusChangedNotification);
    window->setupDiscInfoFields();
    EXPECT_EQ(Field("driveStatus"), QStringLiteral("Drive Burning"));
    for (const char* field : {"discType", "discStatus", "rewritable", "usedSpace", "freeSpace",
                              "numSessions", "numTracks"})
        EXPECT_EQ(Field(field), QStringLiteral("Not Available")) << field;
    for (const char* button : {"extractButton", "eraseButton", "ejectButton", "cdTextButton"})
        EXPECT_FALSE(Enabled(button)) << button;
    EXPECT_EQ(Tracks().numberOfRows(), 0);
    // Nothing else in the test would end the made-up burn, so the drive is set back to ready
    // before teardown.
    drives.updateStatusStatus(ref, kDriveReady);
}

// Without a disc record the kind of disc says what the drive is doing, or that its tray is
// open; Refresh reads the drive again, and finds the disc that became ready since. Drive time
// stands until the test moves it.
TEST_F(DiscInfoWindowTest, ADriveWithoutADiscRecordSaysWhyAndRefreshReadsItAgain) {
    const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    DeviceListManager& drives = Launch();
    Show(ref);
    // The clock is held only after the launch and the first showing, so those run on ordinary
    // time. The clock object is declared before the scope that installs it and therefore outlives
    // it.
    testsupport::HeldClock held;
    engine::ScopedClock useHeld(held);
    // The drive stays not ready until a file exists at this path, which lets the test choose the
    // moment the disc becomes ready.
    RecorderOf(ref)->InjectNotReadyUntil((dir.Path() / "spun-up").string());
    // Waits for the drive list to reach the readiness, then checks the window: its status line,
    // the kind of disc, and that facts needing a disc record stay unavailable.
    auto shows = [&](DiscReadiness readiness, const char* status, const char* kind) {
        SCOPED_TRACE(kind);
        Until([&] { return drives.DDI_getReadiness(ref) == readiness; }, "the drive read");
        EXPECT_EQ(Field("driveStatus"), QString::fromLatin1(status));
        EXPECT_EQ(Field("discType"), QString::fromLatin1(kind));
        for (const char* field : {"discStatus", "usedSpace", "numTracks"})
            EXPECT_EQ(Field(field), QStringLiteral("Not Available")) << field;
    };
    window->refreshDriveList();
    shows(DiscReadiness::BecomingReady, "Drive Becoming Ready", "Reading Disc");
    // Advance takes milliseconds. Reaching the limit is enough for the drive to be given up; no
    // refresh is asked for here.
    held.Advance(DeviceListManager::kBecomingReadySeconds * 1000);
    shows(DiscReadiness::NotReady, "Drive Not Ready", "Disc Not Ready");
    dir.WriteFile("spun-up", "");
    window->refreshDriveList();
    // Two waits, because the drive list having read the disc and the window showing it are
    // separate events.
    Until([&] { return drives.DDI_getReadiness(ref) == DiscReadiness::Read; }, "the disc read");
    Until([&] { return Field("discStatus") == QStringLiteral("Blank Disc"); }, "the disc shown");
    RecorderOf(ref)->OpenTray();
    window->refreshDriveList();
    shows(DiscReadiness::TrayOpen, "Drive Tray Open", "Tray Opened");
    // Workers must have ended before the held clock goes out of scope at the end of the test.
    Until([] { return platform::kit::liveWorkers() == 0; }, "the reads end");
}

// One table of recorder states, each told alike by the disc information window (its status
// and its kind of disc) and by the erase dialog (its disc line): a disc spinning up, one
// given up on, an open tray, a disc put in later and found at the next slow question, and an
// empty drive, the only one that says "No Disc". An Eject while the disc spins up opens the
// tray at once. Drive time stands until the test moves it.
TEST_F(DiscInfoWindowTest, EveryWindowTellsEachRecorderStateAlike) {
    const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    DeviceListManager& drives = Launch();
    // Seconds: 3 until a disc spinning up is given up on, then 7 between the slow questions. The
    // advances of 3000 and 7000 ms in the table below match these, so change them together.
    drives.setReadinessPace({3, 7});
    Show(ref);
    EraseController& erase = sharedEraseController();
    erase.setDeviceRef(ref);
    testsupport::HeldClock held;
    engine::ScopedClock useHeld(held);
    const std::string spunUp = (dir.Path() / "spun-up").string();
    RecorderOf(ref)->InjectNotReadyUntil(spunUp);
    // One step of the sequence. `make` acts on the state the previous step left, so the cases
    // cannot be reordered or run alone. A null `disc` marks the step where the disc is really read
    // and both windows show its facts.
    struct Case {
        const char* what;
        std::function<void()> make;
        DiscReadiness readiness;
        const char* status;
        const char* disc;  // the kind of disc and the erase dialog's line
    };
    const Case cases[] = {
        {"spinning up", [&] { window->refreshDriveList(); }, DiscReadiness::BecomingReady,
         "Drive Becoming Ready", "Reading Disc"},
        {"given up", [&] { held.Advance(3000); }, DiscReadiness::NotReady, "Drive Not Ready",
         "Disc Not Ready"},
        {"ready later",
         [&] {
             // No refresh here: once the file exists, the drive list's own slow question has to
             // find the disc after 7 seconds.
             dir.WriteFile("spun-up", "");
             held.Advance(7000);
         },
         DiscReadiness::Read, "Drive Ready", nullptr},
        {"tray open",
         [&] {
             RecorderOf(ref)->OpenTray();
             window->refreshDriveList();
         },
         DiscReadiness::TrayOpen, "Drive Tray Open", "Tray Opened"},
        {"empty",
         [&] {
             // The disc is taken out before the tray closes; closing it first would load the disc
             // again. An empty drive counts as read, just with no disc record.
             RecorderOf(ref)->Remove();
             RecorderOf(ref)->CloseTray();
             window->refreshDriveList();
         },
         DiscReadiness::Read, "Drive Ready", "No Disc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Readiness alone is not enough. A refresh may still be pending, and a readable disc must
        // also have its record. Waiting for no pending refreshes while the drive spins up would
        // never end, so that state is excused.
        Until(
            [&] {
                // A drive spinning up is read again and again; every other read ends.
                const bool settled =
                    c.readiness == DiscReadiness::BecomingReady || drives.pendingRefreshes() == 0;
                return drives.DDI_getReadiness(ref) == c.readiness && settled &&
                       (c.disc != nullptr || drives.DDI_getDiscInfo(ref) != nullptr);
            },
            "the drive read");
        // The dialog is told of the change by hand, so its line is current when read below.
        erase.sourceDriveStatusChange();
        EXPECT_EQ(Field("driveStatus"), QString::fromLatin1(c.status));
        const QString line = erase.outlet<QLabel>(QStringLiteral("discStatusField"))->text();
        if (c.disc == nullptr) {
            EXPECT_EQ(Field("discStatus"), QStringLiteral("Blank Disc"));
            EXPECT_TRUE(line.startsWith(QStringLiteral("Disc Is Rewritable Disc")))
                << line.toStdString();
            continue;
        }
        const QString expected = QString::fromLatin1(c.disc);
        // The one state the two windows word differently: for an empty drive the information
        // window has "Not Available" as the kind of disc, while the erase dialog says "No Disc".
        EXPECT_EQ(Field("discType"), expected == QStringLiteral("No Disc")
                                         ? QStringLiteral("Not Available")
                                         : expected);
        EXPECT_EQ(line, expected);
        EXPECT_FALSE(erase.outlet<QPushButton>(QStringLiteral("startEraseButton"))->isEnabled());
    }

    // A new disc spins up; Eject opens the tray at once instead of waiting for it.
    RecorderOf(ref)->Insert(MakeBlankMedium(BlankKind::CdRw));
    // The file from the earlier step would make the new disc ready at once, so it is removed
    // before the drive is told to wait for it again.
    std::remove(spunUp.c_str());
    RecorderOf(ref)->InjectNotReadyUntil(spunUp);
    window->refreshDriveList();
    Until([&] { return drives.DDI_getReadiness(ref) == DiscReadiness::BecomingReady; },
          "the new disc spinning up");
    EXPECT_TRUE(Enabled("ejectButton"));
    // The file is not written and the held clock is not advanced from here on, so an eject that
    // waited for the disc would never open the tray and the wait below would fail.
    window->ejectDisc();
    Until([&] { return RecorderOf(ref)->TrayOpen(); }, "the tray opened");
    Until([&] { return drives.DDI_getReadiness(ref) == DiscReadiness::TrayOpen; },
          "the open tray told");
    EXPECT_EQ(Field("discType"), QStringLiteral("Tray Opened"));
    Until([] { return platform::kit::liveWorkers() == 0; }, "the reads end");
}

// Disc Information asked from a project window opens on that window's recorder.
TEST_F(DiscInfoWindowTest, ItOpensOnTheRecorderItIsAskedFor) {
    const uint32_t first = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    const uint32_t second = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    Launch();
    // 0 names no recorder, and the panel is then expected on the first one.
    for (const uint32_t ref : {second, first, uint32_t{0}}) {
        showDiscInfoPanel(ref);
        EXPECT_EQ(g_discInfoController->deviceRef(), ref != 0 ? ref : first) << ref;
    }
    // The panel is a global, not the fixture's window, so the destructor does not release it.
    g_discInfoController.reset();
}

// "Save Track..." is offered only with a track selected: never over an empty table.
TEST_F(DiscInfoWindowTest, SaveTrackNeedsASelectedTrack) {
    const uint32_t blank = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    // A null medium is a recorder with no disc in it.
    const uint32_t empty = Plug(CdRecorderModel(), nullptr);
    const uint32_t audio = Plug(CdRecorderModel(), AudioCd(2));
    Launch();
    for (const uint32_t ref : {blank, empty}) {
        Show(ref);
        EXPECT_EQ(Tracks().numberOfRows(), 0) << ref;
        EXPECT_FALSE(Enabled("extractButton")) << ref;
    }
    Show(audio);
    EXPECT_EQ(Tracks().numberOfRows(), 2);
    EXPECT_FALSE(Enabled("extractButton"));
    Tracks().selectRow(1);
    EXPECT_TRUE(Enabled("extractButton"));
    Tracks().clearSelection();
    EXPECT_FALSE(Enabled("extractButton"));
    // The selection belongs to the window Show is about to replace; the new one, on the blank
    // disc, starts with the button disabled.
    Tracks().selectRow(0);
    Show(blank);
    EXPECT_FALSE(Enabled("extractButton"));
}

TEST_F(DiscInfoWindowTest, CdTextOfTenTracksAndADiscWithout) {
    // Ten seconds of silence, one for each track. Track i starts at second i - 1, and the time is
    // built with a single digit after "00:0", so ten tracks are the most this loop can write.
    dir.WriteFile("songs.bin", std::string(2352 * 75 * 10, '\0'));
    std::string toc =
        "CD_DA\nCD_TEXT {\n  LANGUAGE_MAP { 0 : EN }\n"
        "  LANGUAGE 0 { TITLE \"Ten Songs\" PERFORMER \"The Band\" }\n}\n";
    for (int i = 1; i <= 10; ++i) {
        toc += "TRACK AUDIO\nCD_TEXT { LANGUAGE 0 { TITLE \"Song " + std::to_string(i) +
               "\" PERFORMER \"The Band\" } }\n" + "FILE \"songs.bin\" 00:0" +
               std::to_string(i - 1) + ":00 00:01:00\n";
    }
    const auto tocPath = dir.WriteFile("ten.toc", toc);
    std::string error;
    auto medium = MakeTocMedium(tocPath.string(), &error);
    ASSERT_TRUE(medium) << error << "\n" << toc;
    const uint32_t withText = Plug(CdRecorderModel(), medium);
    const uint32_t without = Plug(CdRecorderModel(), AudioCd(2));
    Launch();
    Show(withText);
    window->displayCDText();
    auto& view = *window->outlet<TableView>(QStringLiteral("cdTextDisplayView"));
    // Row 0 is the disc itself and row n is track n, so ten tracks make eleven rows.
    ASSERT_EQ(view.numberOfRows(), 11);
    auto cell = [&](const char* column, int row) {
        return window->tableViewObjectValueForTableColumnRow(view, QString::fromLatin1(column), row)
            .toString();
    };
    EXPECT_EQ(cell("CDTextTrack", 0), QStringLiteral("Disc"));
    EXPECT_EQ(cell("CDTextTitle", 0), QStringLiteral("Ten Songs"));
    EXPECT_EQ(cell("CDTextTrack", 10), QStringLiteral("10"));
    EXPECT_EQ(cell("CDTextTitle", 10), QStringLiteral("Song 10"));
    EXPECT_EQ(cell("CDTextPerformer", 3), QStringLiteral("The Band"));
    EXPECT_NE(window->window()->attachedSheet(), nullptr);
    window->closeCDTextDisplay();
    EXPECT_EQ(window->window()->attachedSheet(), nullptr);

    Show(without);
    window->displayCDText();
    // The missing text is told by an alert that may come after the call returns, so it is waited
    // for before its texts are read.
    Until([&] { return !alerts.shown().empty(); }, "the alert");
    EXPECT_EQ(alerts.shown().back().title, QStringLiteral("No CD-Text"));
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("No CD-Text Available!"));
}

// The lead-in's packs of one track's title, as the program writes them: plain ASCII stays
// ISO 646, anything else is written in ISO 8859-1.
std::vector<uint8_t> WrittenPacks(const std::string& title) {
    FS_List list;
    // Zeroed memory leaves the other texts empty and, since at most size - 1 bytes are copied,
    // keeps the title terminated however long it is. It comes from calloc because the node is
    // given std::free to release it.
    auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
    std::strncpy(info->cdTextTitle, title.c_str(), sizeof info->cdTextTitle - 1);
    auto* node = new FS_Node("t", nullptr, false);
    node->SetUserData(info, std::free);
    list.Append(node);
    const std::vector<uint8_t> raw = CreateCDTextData(9, &list, "Disc", "", "", "", "", 0);
    list.Clear(true);
    return platform::emulator::cdtext::PacksFromSubchannel(raw);
}

// A double-byte block as another program writes it: the title's bytes end in a zero pair,
// and the size information names the character code.
std::vector<uint8_t> DoubleBytePacks(const std::string& title, uint8_t characterCode) {
    namespace emulated = platform::emulator::cdtext;
    // Built by count because a std::string made from the literal "\0" would be empty. The disc
    // title is just the zero pair; the track's title follows as the second text.
    const std::string zero(1, '\0');  // the second of each text's terminating pair
    std::vector<uint8_t> packs =
        emulated::PacksFromTexts({{emulated::kTitle, {zero, title + zero}}});
    // The size information pack: type 0x8F, its sequence number, the character code, and first and
    // last track, both 1. Its number is the count of packs before it, so after two title packs (36
    // bytes) it is 2. The bytes not listed are zero.
    const uint8_t size[emulated::kPackBytes] = {
        0x8F, 0, static_cast<uint8_t>(packs.size() / emulated::kPackBytes), 0, characterCode, 1, 1};
    packs.insert(packs.end(), size, size + sizeof size);
    for (uint8_t* pack = packs.data(); pack < packs.data() + packs.size();
         pack += emulated::kPackBytes) {
        // The flag is the top bit of byte 3 and goes on the title packs only. It has to be set
        // before the checksum is computed, since the checksum covers it; the result is stored high
        // byte first in the last two bytes.
        pack[3] |= pack[0] == emulated::kTitle ? 0x80 : 0;  // double-byte characters
        const uint16_t crc = emulated::PackCrc(pack);
        pack[16] = static_cast<uint8_t>(crc >> 8);
        pack[17] = static_cast<uint8_t>(crc);
    }
    return packs;
}

// Each block's text is read by its character code and shown as written.
TEST_F(DiscInfoWindowTest, CdTextOfEachCharacterCodeIsShownAsWritten) {
    // The MS-JIS bytes 83 65, 83 58 and 83 67 are the three katakana expected after the ASCII
    // part. With a code that has no converter the title is shown empty rather than as wrong
    // characters.
    const struct {
        const char* what;
        std::vector<uint8_t> packs;
        QString shown;
    } cases[] = {
        {"ASCII", WrittenPacks("Tone 1 Plain"), QStringLiteral("Tone 1 Plain")},
        {"ISO 8859-1", WrittenPacks("Tone 1 \u00dcn\u00ef"),
         QStringLiteral("Tone 1 \u00dcn\u00ef")},
        {"MS-JIS", DoubleBytePacks("Tone 1 \x83\x65\x83\x58\x83\x67", 0x80),
         QStringLiteral("Tone 1 \u30c6\u30b9\u30c8")},
        {"a code without a converter (Korean)", DoubleBytePacks("\xb0\xa1", 0x81), QString()},
    };
    // Filled in the order of the cases, so drives[i] holds the disc of cases[i].
    std::vector<uint32_t> drives;
    for (const auto& c : cases) {
        ASSERT_FALSE(c.packs.empty()) << c.what;
        auto medium = AudioCd(1);
        medium->cdText = c.packs;
        drives.push_back(Plug(CdRecorderModel(), medium));
    }
    Launch();
    for (size_t i = 0; i < drives.size(); ++i) {
        Show(drives[i]);
        window->displayCDText();
        auto& view = *window->outlet<TableView>(QStringLiteral("cdTextDisplayView"));
        // Disc and one track. The count holds for the unconvertible code too: its rows appear,
        // only the title is empty.
        ASSERT_EQ(view.numberOfRows(), 2) << cases[i].what;
        EXPECT_EQ(
            window->tableViewObjectValueForTableColumnRow(view, QStringLiteral("CDTextTitle"), 1)
                .toString(),
            cases[i].shown)
            << cases[i].what;
        window->closeCDTextDisplay();
    }
}

TEST_F(DiscInfoWindowTest, EjectWithTheTrayOpenClosesIt) {
    const uint32_t ref = Plug(CdRecorderModel(), AudioCd(1));
    Launch();
    Show(ref);
    // Opened on the recorder itself with no refresh, so the eject has to act on the tray's real
    // state.
    RecorderOf(ref)->OpenTray();
    window->ejectDisc();
    // Checked without waiting: closing is done by the time the call returns, unlike the opening
    // further down.
    EXPECT_FALSE(RecorderOf(ref)->TrayOpen());
    // The disc is loaded again and has to be read before the next eject.
    WaitForDiscs();
    window->ejectDisc();
    // The tray moves off the main thread.
    Until([&] { return RecorderOf(ref)->TrayOpen(); }, "the disc ejected");
    Until([] { return platform::kit::liveWorkers() == 0; }, "the eject's worker ends");
}

TEST_F(DiscInfoWindowTest, TheEraseDialogHangsThirtyPointsBelowTheTopCentred) {
    const uint32_t ref = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdRw));
    Launch();
    Show(ref);
    // A fixed place and size, so the dialog's position can be worked out from the window's frame.
    window->window()->setGeometry(200, 150, 640, 520);
    window->eraseDisc();
    ASSERT_NE(g_eraseController, nullptr);
    EXPECT_EQ(g_eraseController->deviceRef(), ref);
    const QRect info = window->window()->frameGeometry();
    const QRect erase = g_eraseController->window()->frameGeometry();
    EXPECT_TRUE(g_eraseController->window()->isVisible());
    EXPECT_EQ(erase.top(), info.top() + 30);
    // Halving odd and even widths can put the two centres a pixel or so apart, hence the
    // tolerance.
    EXPECT_LE(std::abs(erase.center().x() - info.center().x()), 2);
}

TEST_F(DiscInfoWindowTest, TheLayoutHasEveryOutlet) {
    // No DiscInfoController is made in this test, so the layout is registered by hand before a
    // plain window controller builds a window from it.
    registerDiscInfoLayout();
    platform::kit::WindowController owner(kDiscInfoLayout);
    EXPECT_TRUE(platform::kit::LayoutRegistry::shared()
                    .missingOutlets(kDiscInfoLayout, *owner.window())
                    .isEmpty());
}

}  // namespace
}  // namespace gui
