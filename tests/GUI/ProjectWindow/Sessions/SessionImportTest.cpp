// Previous sessions of the destination disc: listed on a worker into the session tab, imported
// into the data layout (into a folder or merged), removed again, offered after a drop, and
// dragged from the session table to the data outline.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDataStream>
#include <QProcess>
#include <QPushButton>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/Burn/BurnHandle.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Sessions/SessionImport.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Emulator/State/MediumState.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/DragDrop/Pasteboard.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/Engine/DPMs/ISO9660/ExternalTool.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace sessionimporttest {

using namespace platform::emulator;
using platform::kit::TableView;

// Tests build on one chain: PlugDiscWithOneSession burns a disc and opens a window on it,
// ShowSessionTab lists its sessions, Import runs the import, and Root, Titles and Child read the
// resulting layout. Listing and importing run on workers, so each helper that starts one pumps
// events until sessionWorkRunning() is false again before the test looks at the tree.
class SessionImportTest : public ProjectWindowFixture {
  protected:
    // This body runs before the members are destroyed, so the workers have ended while the window
    // still exists.
    ~SessionImportTest() override {
        EXPECT_TRUE(testsupport::pumpUntil([] { return platform::kit::liveWorkers() == 0; }));
    }

    // A recorder holding a first session of "VOL": a.txt and Docs/x.txt.
    void PlugDiscWithOneSession(BlankKind kind = BlankKind::CdR, bool close = false) {
        auto medium = MakeBlankMedium(kind);
        drive = Plug(medium->IsDvd() ? DvdRecorderModel() : CdRecorderModel(), std::move(medium));
        Launch();
        // Long enough for the session's descriptors to be read as one piece (a CD track holds
        // at least 32 blocks then).
        dir.WriteFile("first/a.txt", std::string(80000, 'a'));
        // The file of 80000 bytes above takes 40 blocks of 2048 bytes, more than the 32 named
        // there. This small one gives the session a folder, which the merge test needs.
        dir.WriteFile("first/Docs/x.txt", "x of the first session\n");
        // The name given here comes back as the session's title: the table shows "VOL" and the
        // import folder's name begins with it.
        FS_Tree* tree = TreeOfFolder(dir.Path() / "first", "VOL");
        DataBurnSettings settings;
        // Left open, the disc can take a second session; closed, it offers nothing to import.
        settings.closeDisc = close;
        const DataBurn burn = BurnTree(tree, drive, settings);
        EXPECT_EQ(burn.error, 0);
        // The burn handle is deleted before the tree it was made from.
        BP_Delete(burn.ref);
        termTree(tree);
        // The drive list reads the disc as written.
        gui::updatedDeviceList()->checkDiskStatusProgressRefresh(drive, true);
        // The refresh asked for above ends later, so events are pumped until none is pending; only
        // then can the disc's info be expected.
        Until([] { return gui::updatedDeviceList()->pendingRefreshes() == 0; }, "the disc was read");
        ASSERT_NE(gui::updatedDeviceList()->DDI_getDiscInfo(drive), nullptr);
        window = OpenWindow<ReferenceDataWinCtlr>(false);
        // The destination is set directly, without going through the window's controls, so that
        // the session work looks at this drive.
        window->dstDriveRef = drive;
    }
    TableView* Sessions() const {
        return window->outlet<TableView>(QStringLiteral("ISO9660_sessionLayout"));
    }
    // Opens the options drawer on the session tab and waits for the listing.
    void ShowSessionTab() {
        // The drawer is opened before the tab is selected.
        window->outlet<platform::kit::Drawer>(QStringLiteral("optionsDrawer"))->open();
        auto* tabs = window->outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"));
        // Selecting the tab is expected to start the listing. If the selection fails or another
        // tab ends up selected, the listing is started directly, so callers get one either way.
        if (!tabs->selectTabViewItemWithIdentifier(gui::kSessionTabIdentifier) ||
            tabs->identifierOfSelectedItem() != gui::kSessionTabIdentifier)
            window->updateISO9660SessionInfo();
        // This is also true at once when no worker was started, so it says that nothing is
        // running, not that sessions were found.
        Until([this] { return !window->sessionWorkRunning(); }, "the listing ended");
    }
    // Imports the first listed session the way the button does: the row is selected first, then
    // the action is called and its worker waited for. Whether it goes into a folder or is merged
    // depends on the window's importToFolder.
    void Import() {
        Sessions()->selectRow(0);
        window->ISO9660_ImportSession(nullptr);
        Until([this] { return !window->sessionWorkRunning(); }, "the import ended");
    }
    // The root is asked for anew on each call, because setTreeData gives the window another tree.
    FS_Node* Root() const { return GetRootTreeNode(window->dataTree()->treeData()); }
    // Lists the direct children only, in the order the tree holds them, so a comparison with a
    // list checks the order as well as the names.
    QStringList Titles(FS_Node* folder) const {
        QStringList titles;
        for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
            titles << QString::fromUtf8(GetTitleNode(GetChildNodeAtIndex(folder, i)));
        return titles;
    }
    // Finds a direct child whose title matches byte for byte and returns the first one, or nullptr
    // when there is none.
    FS_Node* Child(FS_Node* folder, const char* title) const {
        for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
            if (std::strcmp(GetTitleNode(GetChildNodeAtIndex(folder, i)), title) == 0)
                return GetChildNodeAtIndex(folder, i);
        return nullptr;
    }
    QPushButton* Button(const char* name) const {
        return window->outlet<QPushButton>(QString::fromLatin1(name));
    }
    // Hands the window `count` sessions of its own making, as a listing leaves them.
    void FakeSessions(uint16_t count) {
        // calloc matches the free() below, which releases whatever array the window held before.
        // It also zeroes every field not set here, the creation date among them.
        auto* sessions =
            static_cast<TNC_ISO9660Session*>(std::calloc(count, sizeof(TNC_ISO9660Session)));
        for (uint16_t i = 0; i < count; ++i) {
            // Session numbers start at 1 while rows start at 0: row 0 is session 1 with the name
            // "S1". The number is cast to eight bits, so a count above 255 would wrap.
            sessions[i].sessionNumber = static_cast<uint8_t>(i + 1);
            std::snprintf(sessions[i].volumeName, sizeof sessions[i].volumeName, "S%d", i + 1);
        }
        // The old listing goes first, or it would leak; free() accepts the null pointer of a
        // window that has listed nothing.
        std::free(window->ISO9660SessionInfo);
        window->ISO9660SessionInfo = sessions;
        window->numSessions = count;
        // The reload comes last, once the array and its count agree, because the table asks the
        // window for its rows.
        Sessions()->reloadData();
    }

    // Stays 0 until a test plugs a recorder.
    uint32_t drive = 0;
    // Being a member of the derived class, the window is destroyed before the base fixture and
    // what that holds.
    std::unique_ptr<ReferenceDataWinCtlr> window;
};

TEST_F(SessionImportTest, TheSessionTabListsTheDiscsSessionsAndImportsIntoNumberedFolders) {
    PlugDiscWithOneSession();
    // Nothing is listed or selected yet, so there is nothing the button could import.
    EXPECT_FALSE(Button("ISO9660_importButton")->isEnabled());
    ShowSessionTab();
    ASSERT_EQ(window->numSessions, 1);
    ASSERT_EQ(Sessions()->numberOfRows(), 1);
    // The column shows the session's number, not the row: row 0 reads 1.
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*Sessions(), QStringLiteral("Session"), 0),
              QVariant(1));
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*Sessions(), QStringLiteral("Title"), 0),
              QVariant(QStringLiteral("VOL")));
    Sessions()->selectRow(0);
    EXPECT_TRUE(Button("ISO9660_importButton")->isEnabled());

    // The same session is imported twice on purpose. The second folder would clash with the first,
    // so it gets a "1" appended straight after the closing bracket.
    Import();
    Import();
    EXPECT_EQ(Titles(Root()), (QStringList{QStringLiteral("VOL (Imported String)"),
                                           QStringLiteral("VOL (Imported String)1")}));
    FS_Node* folder = Child(Root(), "VOL (Imported String)");
    EXPECT_EQ(Titles(folder), (QStringList{QStringLiteral("a.txt"), QStringLiteral("Docs")}));
    // The import mark sits on the single node and is nonzero for a file that came from a session;
    // a file of the layout itself gives 0.
    EXPECT_NE(IsISO9660ImportItem(Child(folder, "a.txt")), 0u);
    EXPECT_TRUE(window->hasImportedData);
    EXPECT_TRUE(Button("ISO9660_removeImportButton")->isEnabled());

    // Both numbered folders hold nothing but imported data, so removing the import takes the
    // folders too and leaves the root empty.
    window->ISO9660_RemoveImport(nullptr);
    EXPECT_TRUE(Titles(Root()).isEmpty());
    EXPECT_FALSE(window->hasImportedData);
    EXPECT_FALSE(Button("ISO9660_removeImportButton")->isEnabled());
}

// An import changes the tree the burn's workers read: Burn waits until it has ended, and no
// import begins once the burn's checks have locked the layout.
TEST_F(SessionImportTest, BurnIsRefusedWhileAnImportRunsAndNoImportBeginsDuringItsChecks) {
    PlugDiscWithOneSession();
    ShowSessionTab();
    Sessions()->selectRow(0);
    // The action is called directly because Import() would wait for the end. No events are pumped
    // before the burn is asked for, so the import is still running then.
    window->ISO9660_ImportSession(nullptr);
    ASSERT_TRUE(window->sessionWorkRunning());
    // The refusal has two signs: the return value is false and the last alert shown names the
    // reason.
    EXPECT_FALSE(window->BSburnDisc(nullptr));
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().message, QStringLiteral("Session Work Running"));
    Until([this] { return !window->sessionWorkRunning(); }, "the import ended");
    // The refused burn did not disturb the import, which still delivered its folder.
    EXPECT_EQ(Titles(Root()), QStringList{QStringLiteral("VOL (Imported String)")});

    // The lock is set by hand to put the window in the state it has during a burn's checks. The
    // import must then return without starting a worker, which shows at once in
    // sessionWorkRunning().
    window->setLayoutsLockedForBurn(true);
    window->ISO9660_ImportSession(nullptr);
    EXPECT_FALSE(window->sessionWorkRunning());
    window->setLayoutsLockedForBurn(false);
    // With the lock lifted and no session work running, the same call that was refused above is
    // accepted.
    EXPECT_TRUE(window->BSburnDisc(nullptr));
    // There is still a single folder: had the locked import run, a second one ending in "1" would
    // stand beside it.
    EXPECT_EQ(Titles(Root()), QStringList{QStringLiteral("VOL (Imported String)")});
}

// The layout and the session share the file name a.txt and the folder name Docs. The file clash is
// settled for the layout, while the folders are joined: the session's x.txt joins the layout's
// y.txt inside one Docs.
TEST_F(SessionImportTest, AMergeFillsTheLayoutsFoldersAndLeavesClashingFilesOut) {
    PlugDiscWithOneSession();
    dir.WriteFile("layout/a.txt", "the layout's own a.txt\n");
    dir.WriteFile("layout/Docs/y.txt", "y of the layout\n");
    window->dataTree()->setTreeData(TreeOfFolder(dir.Path() / "layout", "LAYOUT"));
    auto* toFolder = window->outlet<QCheckBox>(QStringLiteral("ISO9660_importToSwitch"));
    // The switch starts on, so one click turns importing into a folder off and makes the import a
    // merge. This has to happen before Import().
    toFolder->click();
    EXPECT_FALSE(window->importToFolder);
    ShowSessionTab();
    Import();
    EXPECT_EQ(Titles(Root()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("Docs")}));
    // Titles alone cannot tell which a.txt won; the missing import mark shows that it is the
    // layout's.
    EXPECT_EQ(IsISO9660ImportItem(Child(Root(), "a.txt")), 0u) << "the layout's a.txt stays";
    FS_Node* docs = Child(Root(), "Docs");
    // The imported x.txt stands before y.txt, though y.txt was there first.
    EXPECT_EQ(Titles(docs), (QStringList{QStringLiteral("x.txt"), QStringLiteral("y.txt")}));
    EXPECT_NE(IsISO9660ImportItem(Child(docs, "x.txt")), 0u);
    EXPECT_TRUE(window->hasImportedData);

    window->ISO9660_RemoveImport(nullptr);
    // Removal goes by the marks inside shared folders: x.txt leaves, while Docs stays because it
    // was the layout's own and still holds y.txt.
    EXPECT_EQ(Titles(Child(Root(), "Docs")), QStringList{QStringLiteral("y.txt")});
    EXPECT_FALSE(window->hasImportedData);
}

// Checks that the window's flag and the answer found by searching the tree agree when the import
// comes from the drop question and not from the session tab.
TEST_F(SessionImportTest, ImportedDataIsKnownFromTheTreeWhicheverWayItCame) {
    PlugDiscWithOneSession();
    EXPECT_FALSE(window->layoutHoldsImportedData());
    // The question after a drop: OK imports the first session.
    window->didDropFileEndSheetReturnCodeContextInfo(nullptr, 1, nullptr);
    // Return code 1 stands for OK here and 0 for Cancel.
    Until([this] { return !window->sessionWorkRunning(); }, "the import ended");
    EXPECT_EQ(Titles(Root()), QStringList{QStringLiteral("VOL (Imported String)")});
    EXPECT_TRUE(window->hasImportedData);
    EXPECT_TRUE(window->layoutHoldsImportedData());
    // The session tab was never opened, so this count shows that the drop path fetched the listing
    // itself.
    EXPECT_EQ(window->numSessions, 1);
    // Cancel imports nothing.
    window->didDropFileEndSheetReturnCodeContextInfo(nullptr, 0, nullptr);
    // Checked without pumping events: Cancel must not even start a worker.
    EXPECT_FALSE(window->sessionWorkRunning());
}

// A DVD+RW is overwritten in place, unlike the CD-R of the other tests, yet its volume must still
// be offered as a session and give the same tree.
TEST_F(SessionImportTest, TheDropQuestionImportsTheSessionOfADvdPlusRw) {
    PlugDiscWithOneSession(BlankKind::DvdPlusRw);
    window->didDropFileEndSheetReturnCodeContextInfo(nullptr, 1, nullptr);
    Until([this] { return !window->sessionWorkRunning(); }, "the import ended");
    ASSERT_EQ(Titles(Root()), QStringList{QStringLiteral("VOL (Imported String)")});
    EXPECT_EQ(Titles(Child(Root(), "VOL (Imported String)")),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("Docs")}));
}

// Files dropped on a layout for a DVD+RW holding a session: OK to the question imports it.
TEST_F(SessionImportTest, OkToTheQuestionAfterADropImportsTheSession) {
    PlugDiscWithOneSession(BlankKind::DvdPlusRw);
    window->formatType = 512;
    // The responder has to exist before the notification is handed over, since it answers the
    // alert with the first button while the events are pumped.
    platform::kit::AlertResponder ok({platform::kit::kAlertFirstButtonReturn});
    // The handler is called directly with a notification that carries no sender and no details, so
    // the window must decide from its own state whether to ask.
    window->filesDroppedInLayout(
        platform::kit::Notification{gui::PYQ_FilesDroppedNotification, nullptr, {}});
    // The question is not expected to be up when the handler returns, so the test waits for it.
    Until([&ok] { return !ok.shown().empty(); }, "the question was asked");
    EXPECT_EQ(ok.shown().front().title, QStringLiteral("Import Previous Session Title"));
    // Waiting for sessionWorkRunning() to be false could end at once, before the answer has
    // started any work. The folder in the tree is a sign that only a finished import gives.
    Until([this] { return Titles(Root()) == QStringList{QStringLiteral("VOL (Imported String)")}; },
          "the session was imported");
    EXPECT_TRUE(window->hasImportedData);
}

TEST_F(SessionImportTest, AClosedDiscOffersNoImport) {
    PlugDiscWithOneSession(BlankKind::CdR, true);
    // The listing ends without rows and leaves no session array behind.
    ShowSessionTab();
    EXPECT_EQ(Sessions()->numberOfRows(), 0);
    EXPECT_EQ(window->ISO9660SessionInfo, nullptr);
    EXPECT_FALSE(Button("ISO9660_importButton")->isEnabled());
    // A made-up session is listed and selected to show that the button does not go by the
    // selection alone: with a closed disc in the drive it stays off.
    FakeSessions(1);
    Sessions()->selectRow(0);
    EXPECT_FALSE(Button("ISO9660_importButton")->isEnabled());
}

// xorriso through the interposer over one drive (`drive` lines of the description file).
isotest::ToolResult Xorriso(const std::string& drive, const std::filesystem::path& dir,
                            const std::vector<std::string>& arguments) {
    // Each call writes the description anew under the same name, so calls sharing a folder must
    // follow one another.
    const auto description = dir / "drives.txt";
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before the tool starts.
    std::ofstream(description) << drive;
    // The script takes the description file first; what follows the "--" is the command it runs.
    std::vector<std::string> argv{
        (testsupport::SourceDir() / "scripts/with-emulated-drives").string(), description.string(),
        "--", "xorriso"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return isotest::RunTool(argv);
}
const std::string kEmulatedDrive = "mmc:/dev/sr-emu0";

// The search goes on one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa". An empty `what` would match at every position, giving the text's length plus
// one.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Takes the whole way round: the first session is merged into a new layout, the result is burnt as
// a second session, and xorriso, an independent reader, has to find the files of both.
TEST_F(SessionImportTest, ASecondSessionHoldsTheImportedFilesBesideTheNewOnes) {
    PlugDiscWithOneSession();
    dir.WriteFile("second/new.txt", std::string(80000, 'n'));  // a session readers can look into
    window->dataTree()->setTreeData(TreeOfFolder(dir.Path() / "second", "VOL"));
    // Merging puts the old files at the root beside new.txt, where the paths looked for at the end
    // expect them.
    window->outlet<QCheckBox>(QStringLiteral("ISO9660_importToSwitch"))->click();
    ShowSessionTab();
    Import();
    ASSERT_EQ(Titles(Root()), (QStringList{QStringLiteral("a.txt"), QStringLiteral("Docs"),
                                           QStringLiteral("new.txt")}));
    // The first burn left the disc open, so this one on the same drive appends to it. The tree
    // holds imported nodes next to a file read from disk.
    const DataBurn second = BurnTree(window->dataTree()->treeData(), drive, DataBurnSettings{});
    EXPECT_EQ(second.error, 0);
    BP_Delete(second.ref);

    const auto state = dir.Path() / "disc.state";
    auto recorder = registry->Recorder(IdOf(drive));
    // xorriso runs in another process and cannot see this recorder. Its state is saved to a file,
    // whose path has to be set before the save, and the description names that file.
    recorder->SetStateFile(state.string());
    std::string error;
    ASSERT_TRUE(recorder->SaveState(&error)) << error;
    const std::string described = "drive cd-recorder\nstate " + state.string() + "\n";
    const isotest::ToolResult toc = Xorriso(described, dir.Path(), {"-indev", kEmulatedDrive, "-toc"});
    ASSERT_EQ(toc.exitCode, 0) << toc.errors;
    // Output and errors are searched together, so it does not matter on which of the two xorriso
    // prints its table. Each session found gives one such line.
    EXPECT_EQ(Count(toc.output + toc.errors, "ISO session  :"), 2) << toc.output << toc.errors;
    // By default xorriso loads the newest session, so finding the old files here means that the
    // second session's own directory lists them.
    const isotest::ToolResult found =
        Xorriso(described, dir.Path(), {"-indev", kEmulatedDrive, "-find", "/", "-type", "f"});
    ASSERT_EQ(found.exitCode, 0) << found.errors;
    // The quotes are part of the search. As the opening quote stands right before the slash,
    // '/a.txt' matches only a file at the root and not one in a folder.
    for (const char* file : {"'/a.txt'", "'/Docs/x.txt'", "'/new.txt'"})
        EXPECT_NE(found.output.find(file), std::string::npos) << file << "\n" << found.output;
}

TEST_F(SessionImportTest, ADateSetByXorrisoShowsInTheSessionTable) {
    // A session that xorriso writes to an emulated CD-R, left open.
    dir.WriteFile("dated/file.txt", std::string(80000, 'd'));
    const auto state = dir.Path() / "dated.state";
    // The description starts from a blank CD-R and names the file that keeps its state after the
    // run. The "c" date is the volume's creation time, written as year, month, day and time: 2004
    // 03 05, then 12:00:00.00. With "-close off" the disc stays appendable, which the import
    // needs.
    const isotest::ToolResult made =
        Xorriso("drive cd-recorder\nmedium blank cd-r\nstate " + state.string() + "\n", dir.Path(),
                {"-outdev", kEmulatedDrive, "-volid", "DATED", "-volume_date", "c",
                 "2004030512000000", "-map", (dir.Path() / "dated").string(), "/", "-close",
                 "off", "-commit"});
    ASSERT_EQ(made.exitCode, 0) << made.errors;
    std::string error;
    // The disc goes from xorriso's process into this one through the state file, and is then
    // plugged like any other medium.
    auto medium = LoadMediumState(state.string(), &error);
    ASSERT_NE(medium, nullptr) << error;
    drive = Plug(CdRecorderModel(), std::move(medium));
    Launch();
    window = OpenWindow<ReferenceDataWinCtlr>(false);
    window->dstDriveRef = drive;
    ShowSessionTab();
    ASSERT_EQ(Sessions()->numberOfRows(), 1);
    // Title and date both come from the descriptors xorriso wrote, so this also checks reading a
    // volume that the program did not burn itself.
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*Sessions(), QStringLiteral("Title"), 0),
              QVariant(QStringLiteral("DATED")));
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*Sessions(), QStringLiteral("Date"), 0),
              QVariant(QStringLiteral("Mar 05, 2004")));
}

TEST_F(SessionImportTest, ASessionDateShowsInTheCLocalesForm) {
    Launch();
    window = OpenWindow<ReferenceDataWinCtlr>(false);
    FakeSessions(1);
    // The reference points into the array FakeSessions made, so the changes below reach the
    // table's data without another reload.
    struct tm& date = window->ISO9660SessionInfo[0].creationDate;
    // struct tm counts years from 1900 and months from 0: 104 is 2004 and 2 is March.
    date.tm_year = 104;
    date.tm_mon = 2;
    date.tm_mday = 5;
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*Sessions(), QStringLiteral("Date"), 0),
              QVariant(QStringLiteral("Mar 05, 2004")));
    // 98000 plus 1900 gives 99900, one digit more than a usual year.
    date.tm_year = 98000;  // a five-digit year still fits
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*Sessions(), QStringLiteral("Date"), 0),
              QVariant(QStringLiteral("Mar 05, 99900")));
    // Only row 0 exists, so row 1 lies past the end and must give an empty value.
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*Sessions(), QStringLiteral("Date"), 1),
              QVariant());
}

TEST_F(SessionImportTest, SessionRowsDragOnlyToTheirOwnWindowsOutline) {
    const uint32_t recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
    Launch();
    window = OpenWindow<ReferenceDataWinCtlr>(false);
    window->dstDriveRef = recorder;
    FakeSessions(3);
    auto* outline = window->outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView"));

    // Row 1 is selected while rows 0 and 2 are dragged, so the test can tell that the payload
    // follows the rows passed in and not the selection.
    Sessions()->selectRow(1);
    platform::kit::Pasteboard pasteboard;
    ASSERT_TRUE(window->tableViewWriteRowsToPasteboard(*Sessions(), {0, 2}, pasteboard));
    EXPECT_EQ(Sessions()->numberOfSelectedRows(), 0) << "the drag clears the selection";
    // The drive comes first in the list and the row indexes follow it.
    EXPECT_EQ(pasteboard.items(gui::PYQ_SessionImportTableViewPboardType),
              (QVariantList{static_cast<qulonglong>(recorder), 0, 2}));
    // The owner is this window's outline; the drop side uses it to tell its own drag from another
    // window's.
    EXPECT_EQ(pasteboard.owner(gui::PYQ_SessionImportTableViewPboardType), outline);
    const std::unique_ptr<QMimeData> data = pasteboard.mimeData();

    // This is the one accepted case. Each refusal below changes a single thing about it: the
    // outline, the process, the drive or the drag's life.
    const std::optional<gui::SessionDrag> drag =
        gui::sessionDragFor(platform::kit::DraggingInfo(*data), outline);
    ASSERT_TRUE(drag.has_value());
    EXPECT_EQ(drag->drive, recorder);
    EXPECT_EQ(drag->rows, (QList<int>{0, 2}));

    // Another window's outline refuses it.
    auto other = OpenWindow<ReferenceDataWinCtlr>(false);
    EXPECT_FALSE(gui::sessionDragFor(platform::kit::DraggingInfo(*data),
                                     other->outlet<platform::kit::OutlineView>(
                                         QStringLiteral("dataLayoutView")))
                     .has_value());
    // A payload another process wrote.
    QMimeData foreign;
    QByteArray payload;
    // The payload is a process id followed by a number. Adding 1 to this process's own id makes it
    // come from elsewhere.
    QDataStream(&payload, QIODevice::WriteOnly)
        << static_cast<qint64>(QCoreApplication::applicationPid() + 1) << quint64{1};
    foreign.setData(platform::kit::Pasteboard::mimeTypeOf(gui::PYQ_SessionImportTableViewPboardType),
                    payload);
    EXPECT_FALSE(
        gui::sessionDragFor(platform::kit::DraggingInfo(foreign), outline).has_value());
    // A drive the drive list does not hold.
    window->dstDriveRef = 4242;
    platform::kit::Pasteboard unknown;
    window->tableViewWriteRowsToPasteboard(*Sessions(), {0}, unknown);
    EXPECT_FALSE(
        gui::sessionDragFor(platform::kit::DraggingInfo(*unknown.mimeData()), outline).has_value());
    // A drag that is no longer live.
    platform::kit::Pasteboard::clearDrags();
    // The very data accepted earlier is now refused, so the bytes alone do not make a drag: it
    // must still be registered in this process.
    EXPECT_FALSE(gui::sessionDragFor(platform::kit::DraggingInfo(*data), outline).has_value());
}

}  // namespace sessionimporttest
}  // namespace projectwindowtest

namespace projectwindowtest {
namespace sessionimporttest {

// An audio window that remembers which CD-Text tab it was asked to keep.
class CDTextWindow : public ReferenceAudioWinCtlr {
  public:
    // Recording replaces the storing, so the test sees which tab was named and in what order, and
    // no texts are written back into the track records.
    void CDTstoreCDText(const QString& tab) override { stored << tab; }
    QStringList stored;
};

TEST_F(SessionImportTest, TheCDTextTabsKeepTheTrackAndShowItsTexts) {
    Launch();
    auto audio = OpenWindow<CDTextWindow>(false);
    for (const char* title : {"One", "Two"}) {
        // Four bytes are no playable sound; the track only needs a file with that path.
        const auto path = dir.WriteFile(std::string(title) + ".wav", "RIFF");
        FS_Node* node =
            audio->audioList()->appendTrack(QString::fromStdString(path.string()), title);
        // The texts are written straight into the record attached to the node, which is where the
        // tab reads them from.
        auto* info = static_cast<AudioTrackInfo*>(UsrData(node));
        std::snprintf(info->cdTextTitle, sizeof info->cdTextTitle, "%s", title);
        // The field is filled to its last byte, so a reader that looks for a terminating zero
        // would run past it. The check for exactly 160 letters below covers this.
        std::memset(info->cdTextArranger, 'a', sizeof info->cdTextArranger);  // no zero byte
    }
    auto* tracks = audio->outlet<TableView>(QStringLiteral("audioLayoutView"));
    tracks->selectRow(1);
    // The call tells the window which tab was just selected. It keeps the texts of the one being
    // left, so going to DiscTab stores TrackTab.
    audio->tabViewDidSelectTabViewItem(QStringLiteral("DiscTab"));
    // The row is remembered in lastTrack before the selection is cleared, which lets the track tab
    // bring it back.
    EXPECT_EQ(audio->lastTrack, 1);
    EXPECT_EQ(tracks->numberOfSelectedRows(), 0);
    // The disc tab behaves as the place before the first track: there is a next one but no
    // previous one.
    EXPECT_FALSE(audio->outlet<QPushButton>(QStringLiteral("CDTPreviousTrackButton"))->isEnabled());
    EXPECT_TRUE(audio->outlet<QPushButton>(QStringLiteral("CDTNextTrackButton"))->isEnabled());

    audio->tabViewDidSelectTabViewItem(QStringLiteral("TrackTab"));
    // Row 1 is selected again from lastTrack, and from the second track there is a way back.
    EXPECT_EQ(tracks->selectedRow(), 1);
    EXPECT_TRUE(audio->outlet<QPushButton>(QStringLiteral("CDTPreviousTrackButton"))->isEnabled());
    EXPECT_EQ(audio->stored, (QStringList{QStringLiteral("TrackTab"), QStringLiteral("DiscTab")}));
    auto field = [&](const char* name) {
        return audio->outlet<platform::kit::TextField>(QString::fromLatin1(name))->stringValue();
    };
    EXPECT_EQ(field("CDTTrackTitleField"), QStringLiteral("Two"));
    EXPECT_EQ(field("CDTTrackArrangerField"), QString(160, QLatin1Char('a')));
    // An identifier that is neither of the two tabs stores nothing, so the count stays at 2.
    audio->tabViewDidSelectTabViewItem(QStringLiteral("something else"));
    EXPECT_EQ(audio->stored.size(), 2);
}

}  // namespace sessionimporttest
}  // namespace projectwindowtest
