// The checks before a burn: the space and limit rule as a table, the link check with its
// missing-files sheet, and the size pass's refusals, each ending with the drive ready and the
// layout editable again.

#include <gtest/gtest.h>

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <thread>

#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/SourceLinks.h"
#include "GUI/ProjectWindow/SpaceCheck.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/ProjectWindow/BurningWindows.h"

namespace projectwindowtest {
namespace burnchecks {

using gui::SizePassKind;
using gui::SpaceFigures;
using gui::SpaceVerdict;
using namespace platform::emulator;

// ---- the space and limit rule ----

SpaceFigures Recorder(uint32_t needed, uint32_t free) {
    // Tests what is decided between the Burn button and the burn itself. The first part puts
    // figures straight into checkSpace, the second runs the searches for missing files on a
    // thread, and the third goes through the sequence in a window. There startBurnChecks looks for
    // missing files, then measures the job, and ends in the options sheet, a question or an alert.
    // The window tests fill a source folder, set the destination, start the checks, wait for that
    // sheet or alert, and use ExpectIdle to see that everything was released.
    SpaceFigures job;
    job.blocksNeeded = needed;
    job.hasDisc = true;
    job.freeBlocks = free;
    job.overburnSwitch = true;
    job.driveOverburns = true;
    job.overburnBlocks = 2250;
    job.formatType = 2;
    return job;
}

// Format 2 stays clear of both the HFS and the ISO 9660 limit, so free space decides unless a case
// changes the format or the pass.
SpaceFigures Image(uint64_t bytes, uint64_t free, SizePassKind pass = SizePassKind::Data) {
    SpaceFigures job;
    job.pass = pass;
    job.imageDestination = true;
    job.imageBytes = bytes;
    job.freeBytes = free;
    job.formatType = 2;
    return job;
}

// The cases stand on both sides of a limit, one unit apart. In the video pass the margin is
// 20,971,520 bytes, twice that of the data pass, and it counts toward the limit of 734,003,200 as
// well. The biggest image that passes is therefore 713,031,680 bytes, and one byte more is too
// big.
TEST(SpaceCheck, EveryEdgeOfTheRule) {
    struct Case {
        const char* what;
        SpaceFigures job;
        SpaceVerdict verdict;
    };
    // An image plus its margin of 10,485,760 bytes must stay below the free space: 1000 bytes with
    // 10,486,760 free is refused, 999 fits. Blocks on a disc may be equal: 1000 of 1000 fits. With
    // the allowance of 2250 blocks, 3250 leads to the question and 3251 is refused.
    std::vector<Case> cases = {
        {"image + margin equal to free", Image(1000, 1000 + 10'485'760),
         SpaceVerdict::NotEnoughSpace},
        {"image + margin one below free", Image(999, 1000 + 10'485'760), SpaceVerdict::Fits},
        {"free space unreadable", Image(1, 0), SpaceVerdict::NotEnoughSpace},
        {"blocks equal to free", Recorder(1000, 1000), SpaceVerdict::Fits},
        {"free + allowance", Recorder(3250, 1000), SpaceVerdict::FitsByOverburning},
        {"one past the allowance", Recorder(3251, 1000), SpaceVerdict::NotEnoughSpace},
        {"no disc", [] {
             // One block would easily fit in 1000, so the missing disc alone causes the refusal.
             SpaceFigures job = Recorder(1, 1000);
             job.hasDisc = false;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"overburn switched off", [] {
             // One block too many is well within the allowance of 2250, so the switch alone turns
             // the question into a refusal. The next case does the same with the drive's ability.
             SpaceFigures job = Recorder(1001, 1000);
             job.overburnSwitch = false;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"drive cannot overburn", [] {
             SpaceFigures job = Recorder(1001, 1000);
             job.driveOverburns = false;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"negative allowance counts 0", [] {
             // Turned into an unsigned number, -500 would be a huge allowance and the job would
             // pass as an overburn.
             SpaceFigures job = Recorder(1001, 1000);
             job.overburnBlocks = -500;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"DVD in the audio pass: no question", [] {
             // The figures are those that lead to the question in the data pass below. In the
             // audio and video passes a DVD is refused outright.
             SpaceFigures job = Recorder(1001, 1000);
             job.pass = SizePassKind::Audio;
             job.discIsDvd = true;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"DVD in the video pass: no question", [] {
             SpaceFigures job = Recorder(1001, 1000);
             job.pass = SizePassKind::Video;
             job.discIsDvd = true;
             return job;
         }(),
         SpaceVerdict::NotEnoughSpace},
        {"DVD in the data pass: the question", [] {
             SpaceFigures job = Recorder(1001, 1000);
             job.discIsDvd = true;
             return job;
         }(),
         SpaceVerdict::FitsByOverburning},
        {"HFS at the limit", [] {
             // This is the same limit as in the block cases below: 344,880 blocks of 2048 bytes
             // are 706,314,240 bytes. The largest possible free space keeps the other rule out of
             // the result.
             SpaceFigures job = Image(706'314'240, UINT64_MAX);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::Fits},
        {"HFS one byte more", [] {
             SpaceFigures job = Image(706'314'241, UINT64_MAX);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::HfsLimit},
        {"HFS blocks at the limit", [] {
             // With 400,000 blocks free, space is no obstacle and only the HFS limit can refuse.
             SpaceFigures job = Recorder(344'880, 400'000);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::Fits},
        {"HFS blocks one more", [] {
             SpaceFigures job = Recorder(344'881, 400'000);
             job.formatType = 1;
             return job;
         }(),
         SpaceVerdict::HfsLimit},
        {"video image at its limit", Image(734'003'200 - 20'971'520, UINT64_MAX, SizePassKind::Video),
         SpaceVerdict::Fits},
        {"video image one byte more", Image(734'003'200 - 20'971'519, UINT64_MAX, SizePassKind::Video),
         SpaceVerdict::ImageTooBig},
        {"video image needs more free than it is",
         Image(100, 100 + 20'971'520, SizePassKind::Video), SpaceVerdict::NotEnoughSpace},
    };
    // The fork limit: formats with ISO 9660 or Joliet, never UDF (8) or HFS alone (1).
    for (const uint32_t format : {0x200u, 0x100u, 0x202u, 8u, 1u, 2u}) {
        // The first size is the largest number that 32 bits hold, the second is one byte more.
        for (const uint64_t fork : {uint64_t{4'294'967'295}, uint64_t{4'294'967'296}}) {
            // Ten blocks of a million fit under the space rule and the HFS limit, so the fork's
            // size alone can change the verdict.
            SpaceFigures job = Recorder(10, 1'000'000);
            job.formatType = format;
            job.biggestForkBytes = fork;
            // The mask picks out 0x100, 0x200 and 0x202. The formats 8, 1 and 2 have none of these
            // bits and pass with the bigger fork too.
            const bool iso = (format & 0xF00) != 0;
            cases.push_back({"fork limit", job,
                             iso && fork > 4'294'967'295 ? SpaceVerdict::Iso9660Limit
                                                         : SpaceVerdict::Fits});
        }
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fork cases share one name, so the format is what tells them apart in a failure.
        SCOPED_TRACE(c.job.formatType);
        EXPECT_EQ(gui::checkSpace(c.job), c.verdict);
    }
    // The arguments are minutes, seconds and blocks, at 75 blocks a second: 30 seconds are 2250
    // blocks, and a minute is 4500. A total below zero gives 0.
    EXPECT_EQ(gui::overburnAllowanceBlocks(0, 30, 0), 2250u);
    EXPECT_EQ(gui::overburnAllowanceBlocks(-1, 0, 0), 0u);
    EXPECT_EQ(gui::overburnAllowanceBlocks(1, 2, 3), 4500u + 150u + 3u);
}

// ---- the walks, on a worker as in the windows ----

class SourceLinksTest : public ::testing::Test {
  protected:
    // The node is made without a parent, because AddTreeNode does the linking. The title is the
    // last part of the path.
    FS_Node* Add(const std::filesystem::path& path, FS_Node* parent = nullptr) {
        FS_Node* node = initNode(path.c_str(), path.filename().c_str(), nullptr, false);
        AddTreeNode(tree, node, parent);
        return node;
    }
    std::filesystem::path File(const char* name) {
        return dir.WriteFile(name, "x");
    }
    testsupport::TempDir dir;
    FS_Tree* tree = initTree(initNode(nullptr, "Root", nullptr, false));
    ~SourceLinksTest() override { termTree(tree); }
};

// A symbolic link whose target is gone still exists as an entry itself. The tree walk is content
// with that, while the search in a track list wants the file behind it, so the same link is
// missing there.
TEST_F(SourceLinksTest, GoneFilesAreFoundButDanglingLinksOfATreeAreNot) {
    Add(File("kept.txt"));
    const std::filesystem::path gone = File("gone.txt");
    FS_Node* goneNode = Add(gone);
    const std::filesystem::path link = dir.Path() / "link";
    std::filesystem::create_symlink(dir.Path() / "nowhere", link);
    Add(link);
    // The file is removed after its node was added, so the tree still names a path that has since
    // gone.
    std::filesystem::remove(gone);

    std::vector<FS_Node*> missing;
    std::atomic<bool> cancel{false};
    std::thread worker([&] { gui::findMissingInTree(tree, missing, cancel, nullptr); });
    // The vector has no lock of its own, so it is read only after the join.
    worker.join();
    EXPECT_EQ(missing, std::vector<FS_Node*>{goneNode});

    // A track whose path is such a link is missing.
    FS_List* list = initList();
    // This track goes into a list and not into the tree, so the fixture's destructor does not
    // reach it, and the test clears the list itself.
    FS_Node* track = initNode(link.c_str(), "link", nullptr, false);
    AppendItem(list, track);
    std::vector<FS_Node*> tracks;
    gui::findMissingInList(list, tracks);
    EXPECT_EQ(tracks, std::vector<FS_Node*>{track});
    ClearList(list, true);
    termList(list);
}

// Progress is told after every 50 files examined. Cancel is raised at 100 of 200, and as no report
// of 150 follows, the walk stopped before that.
TEST_F(SourceLinksTest, ACancelStopsAWalkThatShowsProgress) {
    for (int i = 0; i < 200; ++i)
        Add(File(("f" + std::to_string(i)).c_str()));
    std::vector<FS_Node*> missing;
    std::atomic<bool> cancel{false};
    std::vector<uint32_t> told;
    gui::LinkCheckProgress progress = [&](uint32_t examined, const char*) {
        told.push_back(examined);
        // The callback runs on the worker, inside the walk, so the cancel comes at a known file
        // and not at a moment that depends on timing.
        if (examined == 100)
            cancel = true;
    };
    std::thread worker([&] { gui::findMissingInTree(tree, missing, cancel, &progress); });
    worker.join();
    EXPECT_EQ(told, (std::vector<uint32_t>{50, 100}));
    // The total is counted over the tree by itself, and a cancelled walk does not reduce it.
    EXPECT_EQ(gui::countTreeFiles(tree), 200u);
}

// ---- the checks in a window ----

// The titles the process sheet had each time it appeared.
class ShowRecorder final : public QObject {
  public:
    // An event filter needs no change to the sheet. Qt drops the filter when this object is
    // destroyed, so the recorder may go before the sheet.
    ShowRecorder(QDialog* sheet, QLabel* title) : title_(title) { sheet->installEventFilter(this); }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        // The title is read at the moment of the show event. A new title on a sheet that is
        // already up adds no entry, which is how one showing with two steps is told from two
        // showings.
        if (event->type() == QEvent::Show)
            titles << title_->text();
        // False lets the event go on to the sheet, which would otherwise not see it.
        return false;
    }
    QStringList titles;

  private:
    QLabel* title_;
};

class BurnChecksTest : public ProjectWindowFixture {
  protected:
    // The drive is plugged in before the launch, and the disc is waited for before the window
    // opens, so that Burn finds disc information to fetch. Format 0x200 is one of those under the
    // ISO 9660 fork limit.
    BurnChecksTest() {
        recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        Launch();
        WaitForDiscs();
        window = OpenWindow<BurningDataWindow>();
        window->formatType = 0x200;
        source = dir.Path() / "source";
        std::filesystem::create_directories(source);
    }
    // The window and the folder are destroyed after this body, so no worker may still be using
    // them then.
    ~BurnChecksTest() override {
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    }
    void Fill(int files) {
        for (int i = 0; i < files; ++i)
            dir.WriteFile("source/f" + std::to_string(i) + ".txt", std::to_string(i));
        // This reads the folder and not the count, so files a test wrote there beforehand come
        // into the tree as well.
        window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
    }
    // What a subclass's Burn does once the common checks passed.
    void Burn() {
        // The checks read both fields, so they are set first. They are set anew at each call, so a
        // test that wants another destination or other disc figures calls startBurnChecks itself.
        window->dstDriveRef = recorder;
        window->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        window->startBurnChecks();
    }
    QDialog* Sheet(const char* name) { return window->outlet<QDialog>(QString::fromLatin1(name)); }
    bool Attached(const char* name) { return platform::kit::Sheet::isAttached(Sheet(name)); }
    QPushButton* Button(const char* name) {
        return window->outlet<QPushButton>(QString::fromLatin1(name));
    }
    uint16_t Status() { return gui::updatedDeviceList()->statusOfDevice(recorder); }
    // Cancel of the options sheet, as its button does.
    void CancelOptions() {
        // The sheet is ended first, and abandonBurn then gives back the drive and the layout that
        // the checks had claimed.
        platform::kit::Sheet::end(Sheet("burnOptionSheet"), 1);
        window->abandonBurn();
    }
    // The end of every refusal: drive ready, pop-up enabled, layout editable, nothing busy.
    void ExpectIdle() {
        // The release can come a little after a sheet or alert has closed, so the other values are
        // checked once the window is no longer busy.
        Until([&] { return !window->isBusy(); }, "window idle");
        EXPECT_EQ(Status(), gui::kDriveReady);
        EXPECT_FALSE(window->dataTree()->record.busy);
        EXPECT_FALSE(window->layoutsLockedForBurn());
        EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("dataLayoutView"))->isEnabled());
        EXPECT_TRUE(window->outlet<QWidget>(QStringLiteral("layoutDstDriveButton"))->isEnabled());
        EXPECT_EQ(window->waitForThreadTimer, nullptr);
    }

    uint32_t recorder = 0;
    std::filesystem::path source;
    std::unique_ptr<BurningDataWindow> window;
};

TEST_F(BurnChecksTest, AtMost3000FilesShowNoSheetAndOneMoreShowsBothSteps) {
    // The recorder is in place before the burn starts, as a showing before that would be missed.
    ShowRecorder shown(Sheet("PSWindow"), window->outlet<QLabel>(QStringLiteral("PSTitleField")));
    Fill(3000);
    Burn();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // With 3000 files the sheet did not even appear briefly, which looking at the end state alone
    // would not reveal.
    EXPECT_EQ(shown.titles, QStringList{});
    EXPECT_TRUE(window->dataTree()->record.busy) << "locked until the progress sheet is up";
    CancelOptions();
    ExpectIdle();

    dir.WriteFile("source/one-more.txt", "x");
    // A new tree replaces the old one. Reading the folder into the old tree again would add the
    // first 3000 files a second time.
    window->dataTree()->setTreeData(initTree(initNode(nullptr, "Untitled", nullptr, false)));
    window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
    Burn();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // One sheet: shown as "Verifying Files", retitled "Processing Data", ended once.
    EXPECT_EQ(shown.titles, QStringList{QStringLiteral("Verifying Files")});
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("PSTitleField"))->text(),
              QStringLiteral("Processing Data"));
    // The sheet serves both steps, so it is ended once, by the last of them, and not between them.
    EXPECT_EQ(window->endedSheets.count(QStringLiteral("PSWindow")), 1);
    CancelOptions();
    ExpectIdle();
}

// Relinking the one missing row empties the list, and the checks then go on by themselves without
// another click.
TEST_F(BurnChecksTest, AMissingFileIsRelinkedAndTheBurnGoesOn) {
    Fill(3);
    const std::filesystem::path spare = dir.WriteFile("elsewhere/new.txt", "new");
    // The replacement has the name of a file that is still in the layout, so the node cannot take
    // over its title.
    dir.WriteFile("elsewhere/f1.txt", "clash");
    std::filesystem::remove(source / "f0.txt");
    Burn();
    Until([&] { return Attached("missingFilesSheet"); }, "missing-files sheet");
    auto* table = window->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"));
    ASSERT_EQ(table->numberOfRows(), 1);
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*table, QStringLiteral("FileName"), 0),
              QVariant());  // the window's own tables answer for the others
    // The column shows the full path although its identifier is FileName, which tells files of one
    // name in different folders apart.
    EXPECT_EQ(window->missingFilesObjectValue(QStringLiteral("FileName"), 0).toString(),
              QString::fromStdString((source / "f0.txt").string()));
    EXPECT_EQ(Button("missingFilesCancelButton")->text(), QStringLiteral("Cancel"));
    table->selectRow(0);
    EXPECT_TRUE(Button("missingFilesBrowseButton")->isEnabled());
    // The node is picked up before the click, since the row leaves the array once it is relinked.
    FS_Node* node = window->missingFilesArray[0];

    // A clashing name keeps the old title but takes the file.
    platform::kit::PanelResponder open(
        {{platform::kit::kOKButton,
          {QString::fromStdString((dir.Path() / "elsewhere/f1.txt").string())}}});
    Button("missingFilesBrowseButton")->click();
    Until([&] { return Attached("burnOptionSheet"); }, "size pass after the relink");
    EXPECT_STREQ(GetTitleNode(node), "f0.txt");
    EXPECT_STREQ(GetFullPathNameNode(node), (dir.Path() / "elsewhere/f1.txt").c_str());
    CancelOptions();
    ExpectIdle();
    (void)spare;
}

// Unlike a relink, deleting the last row leaves the sheet open, and the checks go on when the
// button, now named OK, is pressed.
TEST_F(BurnChecksTest, DeletingEveryRowTurnsTheButtonIntoOKWhichGoesOn) {
    Fill(4);
    std::filesystem::remove(source / "f1.txt");
    std::filesystem::remove(source / "f2.txt");
    Burn();
    Until([&] { return Attached("missingFilesSheet"); }, "missing-files sheet");
    auto* table = window->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"));
    table->selectRow(0);
    table->selectRow(1, true);
    Button("missingFilesDeleteButton")->click();
    EXPECT_EQ(table->numberOfRows(), 0);
    // Deleting takes the nodes out of the layout too: four files less two leave 2, and the root is
    // not counted.
    EXPECT_EQ(NumNodes(window->dataTree()->treeData()), 2u);
    EXPECT_EQ(Button("missingFilesCancelButton")->text(), QStringLiteral("OK"));
    EXPECT_TRUE(Attached("missingFilesSheet"));
    Button("missingFilesCancelButton")->click();
    Until([&] { return Attached("burnOptionSheet"); }, "size pass");
    CancelOptions();
    ExpectIdle();
}

TEST_F(BurnChecksTest, CancelWithRowsLeftAbandonsTheBurn) {
    Fill(2);
    std::filesystem::remove(source / "f1.txt");
    // Burn would set the recorder as destination, so the image file is set by hand and the checks
    // are started directly.
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "x.iso").string());
    window->startBurnChecks();
    // The timer stands as soon as the call returns, while the search is still going on. ExpectIdle
    // later wants it gone.
    EXPECT_NE(window->waitForThreadTimer, nullptr);
    Until([&] { return Attached("missingFilesSheet"); }, "missing-files sheet");
    EXPECT_TRUE(window->isBusy());
    // With a row left, the button still means Cancel: it empties the list and gives the burn up.
    Button("missingFilesCancelButton")->click();
    EXPECT_TRUE(window->missingFilesArray.empty());
    ExpectIdle();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.iso"));
}

TEST_F(BurnChecksTest, ImportedItemsAndFoldersAreNeverListed) {
    // This node is built from a title without a path on this computer, so a search for its file
    // would find nothing. It must be passed over and not be reported as missing.
    FS_Node* imported = new FS_Node("from disc", nullptr, 20u, 0u);
    AddTreeNode(window->dataTree()->treeData(), imported, nullptr);
    Fill(1);
    Burn();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_FALSE(Attached("missingFilesSheet"));
    CancelOptions();
    ExpectIdle();
}

// A BP_Burn that does not start: the start's failure helper leaves the window idle.
TEST_F(BurnChecksTest, ABurnThatDoesNotStartEndsInItsAlertAndAnIdleWindow) {
    Fill(1);
    // The start is made to fail with this code, and the alert's title is expected to be the same
    // number as text.
    window->failStartWith = -1123;
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "x.iso").string());
    window->startBurnChecks();
    // Both conditions are waited for together, since the alert can be there while the window is
    // still being released.
    Until([&] { return alerts.shown().size() == 1 && !window->isBusy(); }, "alert");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("-1123"));
    // One start shows that the checks passed and the failure came from the start itself. What the
    // start may have set up, the burn's reference, the small window, the timer and the progress
    // sheet, must be undone.
    EXPECT_EQ(window->starts, 1);
    EXPECT_EQ(window->BPRef, 0u);
    EXPECT_FALSE(window->windowIsSmall);
    EXPECT_EQ(window->burnTimer, nullptr);
    EXPECT_FALSE(platform::kit::Sheet::isAttached(Sheet("progressSheet")));
    ExpectIdle();
}

// The engine's refusal of the job is shown by its code, before anything is written.
TEST_F(BurnChecksTest, TheEnginesRefusalOfTheJobIsItsAlert) {
    Fill(1);
    window->dstDriveRef = kIsoWriterDeviceRef;  // with no image path
    window->startBurnChecks();
    Until([&] { return alerts.shown().size() == 1 && !window->isBusy(); }, "alert");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("-1122"));
    // No start was tried, so the refusal came during the checks.
    EXPECT_EQ(window->starts, 0);
    ExpectIdle();
}

TEST_F(BurnChecksTest, TooLittleFreeSpaceForTheImageIsRefusedWithItsReason) {
    Fill(2);
    // A thousand free bytes are less than the margin of 10,485,760 alone, so even two tiny files
    // are refused. The former provider is kept and put back below, because the setting is shared
    // beyond this test.
    const auto previous = VYRUtils::setFreeSpaceProvider([](const QString&) { return 1000; });
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "x.iso").string());
    window->startBurnChecks();
    Until([&] { return alerts.shown().size() == 1; }, "alert");
    ASSERT_EQ(alerts.shown().size(), 1u);
    VYRUtils::setFreeSpaceProvider(previous);
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("Not Enough Space"));
    ExpectIdle();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.iso"));
}

TEST_F(BurnChecksTest, AForkTooBigForIso9660IsRefusedBeforeTheEngineSpeaks) {
    {
        // The inner scope closes the file before its size is changed.
        std::ofstream big(source / "big.bin", std::ios::binary);
    }
    // This is one byte more than the limit of 4,294,967,295. The file is grown before the folder
    // is read, so the layout meets it at its full size.
    std::filesystem::resize_file(source / "big.bin", 4'294'967'296);  // sparse
    window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
    Burn();
    Until([&] { return alerts.shown().size() == 1; }, "alert");
    // The file is far too big for a CD as well, about two million blocks, but the alert names the
    // ISO 9660 limit. That limit is therefore judged before the free space.
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("ISO9660 Size Limitation"));
    ExpectIdle();
}

TEST_F(BurnChecksTest, TheOverburnQuestionWaitsForItsAnswer) {
    Fill(1);
    auto& defaults = platform::kit::UserDefaults::standard();
    // Without this setting the job would be refused for lack of space and no question would
    // appear.
    defaults.setObjectForKey(true, gui::PYQOverburnKey);
    // A disc whose free blocks the job exceeds by less than the allowance.
    window->dstDriveRef = recorder;
    // The disc information is copied, so the changed figure stays out of the record the device
    // list holds.
    auto disc = std::make_shared<GDT_DiscInfo>(*gui::updatedDeviceList()->DDI_getDiscInfo(recorder));
    // Ten blocks are too few even for one small file, while the excess stays within the allowance.
    disc->freeBlocks = 10;
    window->discInfo = disc;
    // A drive that cannot overburn would end in a refusal, so this is made sure of before the
    // question is waited for.
    ASSERT_TRUE(gui::updatedDeviceList()->driveSupportOverburn(
        gui::updatedDeviceList()->getIndexOfDeviceByRef(recorder)));
    // Burn would fetch the disc information again and lose the ten free blocks, so the checks are
    // started directly, and a second time below.
    window->startBurnChecks();
    Until([&] { return Attached("overburnWindow"); }, "question");
    EXPECT_TRUE(window->isBusy());
    Button("overburnCancelButton")->click();
    // Cancel at the question ends as quietly as giving up at the options sheet: everything is
    // released and no alert comes.
    ExpectIdle();
    EXPECT_TRUE(alerts.shown().empty());

    window->startBurnChecks();
    Until([&] { return Attached("overburnWindow"); }, "question again");
    Button("overburnOKButton")->click();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // The answer is kept in an atomic flag, and the checks go on to the options sheet.
    EXPECT_TRUE(window->continueOverburn.load());
    CancelOptions();
    ExpectIdle();
    // The defaults store is shared, so the switch is turned off again for the tests that follow.
    defaults.setObjectForKey(false, gui::PYQOverburnKey);
}

}  // namespace burnchecks
}  // namespace projectwindowtest
