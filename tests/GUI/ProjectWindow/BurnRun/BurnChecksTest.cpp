// The checks before a burn: the space and limit rule as a table, the link check with its
// missing-files sheet, and the size pass's refusals, each ending with the drive ready and the
// layout editable again.

#include <gtest/gtest.h>

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/MPEG/VideoTrackInfo.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"
#include "GUI/ProjectWindow/BurnRun/SourceLinks.h"
#include "GUI/ProjectWindow/BurnRun/SpaceCheck.h"
#include "GUI/Services/VYRUtils.h"
#include "Platform/Emulator/EmulatedRecorder.h"
#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/support/BurningWindows.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/support/OrdinaryUser.h"

namespace projectwindowtest {
namespace burnchecks {

using namespace platform::emulator;

// ---- the checks in a window ----

// The titles the process sheet had each time it appeared.
class ShowRecorder final : public QObject {
  public:
    ShowRecorder(QDialog* sheet, QLabel* title) : title_(title) { sheet->installEventFilter(this); }
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Show)
            titles << title_->text();
        return false;
    }
    QStringList titles;

  private:
    QLabel* title_;
};

class BurnChecksTest : public ProjectWindowFixture {
  protected:
    BurnChecksTest() {
        recorder = Plug(CdRecorderModel(), MakeBlankMedium(BlankKind::CdR));
        Launch();
        WaitForDiscs();
        window = OpenWindow<BurningDataWindow>();
        window->formatType = 0x200;
        source = dir.Path() / "source";
        std::filesystem::create_directories(source);
    }
    ~BurnChecksTest() override {
        Until([] { return platform::kit::liveWorkers() == 0; }, "workers ended");
    }
    void Fill(int files) {
        for (int i = 0; i < files; ++i)
            dir.WriteFile("source/f" + std::to_string(i) + ".txt", std::to_string(i));
        window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
    }
    // What a subclass's Burn does once the common checks passed.
    void Burn() {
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
    // Cancel of the options sheet.
    void CancelOptions() { Button("BScancelBurnOptionsButton")->click(); }
    // The end of every refusal: drive ready, pop-up enabled, layout editable, nothing busy.
    void ExpectIdle() {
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
    ShowRecorder shown(Sheet("PSWindow"), window->outlet<QLabel>(QStringLiteral("PSTitleField")));
    Fill(3000);
    Burn();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_EQ(shown.titles, QStringList{});
    EXPECT_TRUE(window->dataTree()->record.busy) << "locked until the progress sheet is up";
    EXPECT_FALSE(window->outlet<QWidget>(QStringLiteral("dataLayoutView"))->isEnabled());
    EXPECT_FALSE(window->outlet<QWidget>(QStringLiteral("removeDataTrackButton"))->isEnabled());
    CancelOptions();
    ExpectIdle();

    dir.WriteFile("source/one-more.txt", "x");
    window->dataTree()->setTreeData(initTree(initNode(nullptr, "Untitled", nullptr, false)));
    window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
    Burn();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    // One sheet: shown as "Verifying Files", retitled "Processing Data", ended once.
    EXPECT_EQ(shown.titles, QStringList{QStringLiteral("Verifying Files")});
    EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("PSTitleField"))->text(),
              QStringLiteral("Processing Data"));
    EXPECT_EQ(window->endedSheets.count(QStringLiteral("PSWindow")), 1);
    CancelOptions();
    ExpectIdle();
}

TEST_F(BurnChecksTest, AMissingFileIsRelinkedAndTheBurnGoesOn) {
    Fill(3);
    const std::filesystem::path spare = dir.WriteFile("elsewhere/new.txt", "new");
    dir.WriteFile("elsewhere/f1.txt", "clash");
    std::filesystem::remove(source / "f0.txt");
    Burn();
    Until([&] { return Attached("missingFilesSheet"); }, "missing-files sheet");
    auto* table = window->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"));
    ASSERT_EQ(table->numberOfRows(), 1);
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*table, QStringLiteral("FileName"), 0),
              QVariant());  // the window's own tables answer for the others
    EXPECT_EQ(window->missingFilesObjectValue(QStringLiteral("FileName"), 0).toString(),
              QString::fromStdString((source / "f0.txt").string()));
    EXPECT_EQ(Button("missingFilesCancelButton")->text(), QStringLiteral("Cancel"));
    table->selectRow(0);
    EXPECT_TRUE(Button("missingFilesBrowseButton")->isEnabled());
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
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "x.iso").string());
    window->startBurnChecks();
    EXPECT_NE(window->waitForThreadTimer, nullptr);
    Until([&] { return Attached("missingFilesSheet"); }, "missing-files sheet");
    EXPECT_TRUE(window->isBusy());
    Button("missingFilesCancelButton")->click();
    EXPECT_TRUE(window->missingFilesArray.empty());
    ExpectIdle();
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.iso"));
}

TEST_F(BurnChecksTest, ImportedItemsAndFoldersAreNeverListed) {
    FS_Node* imported = new FS_Node("from disc", nullptr, 20u, 0u);
    AddTreeNode(window->dataTree()->treeData(), imported, nullptr);
    Fill(1);
    Burn();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_FALSE(Attached("missingFilesSheet"));
    CancelOptions();
    ExpectIdle();
}

// Items that are there but no disc can hold, as a project file read from disk may bring
// them (an add leaves them out), are listed before anything is written, each saying why (a
// link to a folder that holds it leads back into itself); once deleted the burn goes on
// without them.
TEST_F(BurnChecksTest, PipesDevicesAndLinksToThemOrToFoldersAreListedWithWhy) {
    Fill(1);
    const std::filesystem::path pipe = source / "pipe", zero = source / "zero",
                                root = source / "root";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    std::filesystem::create_symlink("/", root);
    FS_Tree* tree = window->dataTree()->treeData();
    AddTreeNode(tree, initNode(pipe.c_str(), "pipe", nullptr, false), nullptr);
    for (const auto& link : {zero, root}) {
        // As a project file holds a link the link rule does not follow: the link itself.
        const FSRef ref{link.string(), true};
        FS_Node* node = initNodeByFSRef(&ref, link.filename().c_str(), nullptr, nullptr);
        setSymbolic(node, true);
        AddTreeNode(tree, node, nullptr);
    }
    Burn();
    Until([&] { return Attached("missingFilesSheet"); }, "missing-files sheet");
    auto* table = window->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"));
    ASSERT_EQ(table->numberOfRows(), 3);
    QStringList rows;
    for (int row = 0; row < 3; ++row)
        rows << window->missingFilesObjectValue(QStringLiteral("FileName"), row).toString();
    rows.sort();
    const QString why = QStringLiteral(" (Not A Regular File)");
    EXPECT_EQ(rows, (QStringList{QString::fromStdString(pipe.string()) + why,
                                 QString::fromStdString(root.string()) + " (Link Loop)",
                                 QString::fromStdString(zero.string()) + why}));
    for (int row = 0; row < 3; ++row)
        table->selectRow(row, row != 0);
    Button("missingFilesDeleteButton")->click();
    EXPECT_EQ(NumNodes(tree), 1u);
    Button("missingFilesCancelButton")->click();
    Until([&] { return Attached("burnOptionSheet"); }, "size pass");
    CancelOptions();
    ExpectIdle();
}

// Delete on an MP3 disc takes the node out of the play list and the encode queue before it
// goes: the play list shows nothing freed (ASan would stop at a freed one).
TEST_F(BurnChecksTest, DeletingAMissingMp3TakesItOutOfThePlayListAndTheEncodeQueue) {
    auto mp3 = OpenWindow<BurningMp3Window>();
    const std::filesystem::path kept = dir.WriteFile("songs/kept.mp3", "x");
    const std::filesystem::path gone = dir.WriteFile("songs/gone.wav", "x");
    gui::Mp3LayoutModel& model = *mp3->mp3Tree();
    FS_Node* keptNode = initNode(kept.c_str(), "kept.mp3", nullptr, false);
    FS_Node* goneNode = initNode(gone.c_str(), "gone.mp3", nullptr, false);
    for (FS_Node* node : {keptNode, goneNode}) {
        AddTreeNode(model.treeData(), node, nullptr);
        AppendItem(model.listRef(), node);
    }
    model.encodeNodeDict()[goneNode] = QString();
    model.nodesToEncodeArray().push_back(goneNode);
    std::filesystem::remove(gone);
    mp3->dstDriveRef = recorder;
    mp3->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
    mp3->startBurnChecks();
    auto attached = [&](const char* name) {
        return platform::kit::Sheet::isAttached(mp3->outlet<QDialog>(QString::fromLatin1(name)));
    };
    Until([&] { return attached("missingFilesSheet"); }, "missing-files sheet");
    mp3->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"))->selectRow(0);
    mp3->outlet<QPushButton>(QStringLiteral("missingFilesDeleteButton"))->click();
    ASSERT_EQ(SizeOfList(model.listRef()), 1u);
    EXPECT_STREQ(GetTitleNode(NodeAtIndex(model.listRef(), 0)), "kept.mp3");
    EXPECT_TRUE(model.encodeNodeDict().empty());
    EXPECT_TRUE(model.nodesToEncodeArray().empty());
    mp3->outlet<QPushButton>(QStringLiteral("missingFilesCancelButton"))->click();
    Until([&] { return attached("burnOptionSheet"); }, "size pass");
    platform::kit::Sheet::end(mp3->outlet<QDialog>(QStringLiteral("burnOptionSheet")), 1);
    mp3->abandonBurn();
}

// A BP_Burn that does not start: the start's failure helper leaves the window idle.
TEST_F(BurnChecksTest, ABurnThatDoesNotStartEndsInItsAlertAndAnIdleWindow) {
    Fill(1);
    window->failStartWith = -1123;
    window->dstDriveRef = kIsoWriterDeviceRef;
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "x.iso").string());
    window->startBurnChecks();
    Until([&] { return alerts.shown().size() == 1 && !window->isBusy(); }, "alert");
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("-1123"));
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
    EXPECT_EQ(window->starts, 0);
    ExpectIdle();
}

TEST_F(BurnChecksTest, TooLittleFreeSpaceForTheImageIsRefusedWithItsReason) {
    Fill(2);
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

// A layout larger than the blank CD-R is refused with the space reason and its figures,
// whether the engine or the window's own check finds it: just past the disc, and far past
// the last address a CD can have. The words name the blank that would hold it.
TEST_F(BurnChecksTest, ALayoutPastTheDiscIsRefusedWithItsFigures) {
    texts.set(QStringLiteral("GUIMsgs"), R"strings(
"Layout Does Not Fit" = "needs %@ (%@) room %@ (%@) over %@ (%@)";
"Blank Holds CD" = "a CD";
"Blank Holds DVD" = "a DVD";
"Blank Holds DVD DL" = "a DVD DL";
"Blank Holds None" = "none";
)strings");
    const uint32_t free = gui::updatedDeviceList()->DDI_getDiscInfo(recorder)->freeBlocks;
    ASSERT_EQ(free, 359'849u);
    // Each case adds a sparse file to the layout.
    const struct {
        const char* what;
        uint64_t bytes;
    } cases[] = {
        {"just past", uint64_t{free} * 2048},
        {"far past a CD's last address", 2'100'000'000},
    };
    uint64_t total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = source / c.what;
        { std::ofstream(file, std::ios::binary).put('b'); }
        std::filesystem::resize_file(file, c.bytes);  // sparse
        total += c.bytes;
        window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
        const size_t before = alerts.shown().size();
        Burn();
        Until([&] { return alerts.shown().size() == before + 1; }, "alert");
        const auto& alert = alerts.shown().back();
        EXPECT_EQ(alert.title, QStringLiteral("Not Enough Space"));
        const QRegularExpressionMatch figures =
            QRegularExpression(QStringLiteral("^needs (\\d+) \\(.+\\) room (\\d+) \\(.+\\) "
                                              "over (\\d+) \\(.+\\) (.+)$"))
                .match(alert.message);
        ASSERT_TRUE(figures.hasMatch()) << alert.message.toStdString();
        const uint64_t needed = figures.captured(1).toULongLong();
        EXPECT_GE(needed, total / 2048);
        EXPECT_EQ(figures.captured(2).toULongLong(), free);
        EXPECT_EQ(figures.captured(3).toULongLong(), needed - free);
        EXPECT_EQ(figures.captured(4), QStringLiteral("a DVD"));
        ExpectIdle();
        EXPECT_EQ(window->starts, 0);
    }
}

TEST_F(BurnChecksTest, AForkTooBigForIso9660IsRefusedBeforeTheEngineSpeaks) {
    { std::ofstream big(source / "big.bin", std::ios::binary); }
    std::filesystem::resize_file(source / "big.bin", 4'294'967'296);  // sparse
    window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
    Burn();
    Until([&] { return alerts.shown().size() == 1; }, "alert");
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("ISO9660 Size Limitation"));
    ExpectIdle();
}

// Each format's refusal of a 5 GB file names the file and the limit of the file system that
// cannot hold it: the ISO 9660 alert for ISO 9660 and Joliet, the engine's for HFS (also the
// smaller limit of an ISO 9660 + HFS disc); HFS+ and UDF hold it.
TEST_F(BurnChecksTest, AFileTooLargeForTheFormatIsRefusedByName) {
    const std::filesystem::path big = source / "big.bin";
    { std::ofstream file(big, std::ios::binary); }
    std::filesystem::resize_file(big, 5'000'000'000);  // sparse
    window->dataTree()->CCIterateFolderParentNode(FSRef{source.string()}, nullptr);
    const QString named =
        QString::fromStdString("'" + big.string() + "' holds 5,000,000,000 bytes; ");
    struct Case {
        uint32_t format;
        QString title;
        QString limit;
    } cases[] = {
        {0x200, QStringLiteral("ISO9660 Size Limitation"),
         QStringLiteral("ISO 9660 holds files of at most 4,294,967,295 bytes.")},
        {0x100, QStringLiteral("ISO9660 Size Limitation"),
         QStringLiteral("ISO 9660 holds files of at most 4,294,967,295 bytes.")},
        {1, QStringLiteral("-1220"),
         QStringLiteral("HFS holds files of at most 2,147,483,647 bytes.")},
        {0x101, QStringLiteral("-1220"),
         QStringLiteral("HFS holds files of at most 2,147,483,647 bytes.")},
    };
    for (const Case& c : cases) {
        window->formatType = c.format;
        const size_t before = alerts.shown().size();
        Burn();
        Until([&] { return alerts.shown().size() == before + 1; }, "alert");
        const auto& alert = alerts.shown().back();
        EXPECT_EQ(alert.title, c.title) << c.format;
        EXPECT_TRUE(alert.message.startsWith(named + c.limit)) << alert.message.toStdString();
        ExpectIdle();
    }
}

TEST_F(BurnChecksTest, TheOverburnQuestionWaitsForItsAnswer) {
    Fill(1);
    auto& defaults = platform::kit::UserDefaults::standard();
    defaults.setObjectForKey(true, gui::PYQOverburnKey);
    // A disc whose free blocks the job exceeds by less than the allowance.
    window->dstDriveRef = recorder;
    auto disc =
        std::make_shared<GDT_DiscInfo>(*gui::updatedDeviceList()->DDI_getDiscInfo(recorder));
    disc->freeBlocks = 10;
    window->discInfo = disc;
    ASSERT_TRUE(gui::updatedDeviceList()->driveSupportOverburn(
        gui::updatedDeviceList()->getIndexOfDeviceByRef(recorder)));
    window->startBurnChecks();
    Until([&] { return Attached("overburnWindow"); }, "question");
    EXPECT_TRUE(window->isBusy());
    Button("overburnCancelButton")->click();
    ExpectIdle();
    EXPECT_TRUE(alerts.shown().empty());

    window->startBurnChecks();
    Until([&] { return Attached("overburnWindow"); }, "question again");
    Button("overburnOKButton")->click();
    Until([&] { return Attached("burnOptionSheet"); }, "options sheet");
    EXPECT_TRUE(window->continueOverburn.load());
    // Overburning is written session-at-once and closes the disc.
    EXPECT_TRUE(window->useSAO);
    EXPECT_FALSE(Button("BSburnSessionButton")->isEnabled());
    EXPECT_TRUE(Button("BSburnDiscButton")->isEnabled());
    CancelOptions();
    ExpectIdle();
    defaults.setObjectForKey(false, gui::PYQOverburnKey);
}

// A long measure shows its Cancel, and that Cancel or a quit gives it up; a quit at the
// missing-files sheet, the overburn question or the options sheet ends the burn there too.
// Each leaves the window idle without an alert, and the quit goes on once nothing is at work.
TEST_F(BurnChecksTest, TheChecksAreGivenUpByTheMeasuresCancelOrByAQuit) {
    enum class Stage { kOptions, kMeasure, kMissingFiles, kOverburn };
    struct Case {
        const char* name;
        Stage stage;
        bool byQuit;
        const char* sheet;  // what the checks wait at
    };
    const Case cases[] = {
        {"quit at the options sheet", Stage::kOptions, true, "burnOptionSheet"},
        {"Cancel while measuring", Stage::kMeasure, false, "PSWindow"},
        {"quit while measuring", Stage::kMeasure, true, "PSWindow"},
        {"quit at the missing-files sheet", Stage::kMissingFiles, true, "missingFilesSheet"},
        {"quit at the overburn question", Stage::kOverburn, true, "overburnWindow"},
    };
    Fill(3001);
    auto& defaults = platform::kit::UserDefaults::standard();
    uint32_t blocks = 0;  // what the job needs, from the first case's measure
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->cancelConvert = false;
        window->holdMeasure = c.stage == Stage::kMeasure;
        if (c.stage == Stage::kMissingFiles)
            std::filesystem::remove(source / "f0.txt");
        defaults.setObjectForKey(c.stage == Stage::kOverburn, gui::PYQOverburnKey);
        Burn();
        if (c.stage == Stage::kOverburn) {
            // The job fits only by overburning.
            auto disc = std::make_shared<GDT_DiscInfo>(*window->discInfo);
            disc->freeBlocks = blocks - 10;
            window->discInfo = disc;
        }
        Until([&] { return Attached(c.sheet); }, c.sheet);
        if (c.stage == Stage::kOptions)
            blocks = window->sizedBlocks;
        if (c.stage == Stage::kMeasure) {
            Until([&] { return window->measureHeld.load(); }, "the measure held");
            EXPECT_EQ(window->outlet<QLabel>(QStringLiteral("PSTitleField"))->text(),
                      QStringLiteral("Processing Data"));
            EXPECT_FALSE(Button("PSImageCancelButton")->isHidden());
        }
        std::optional<bool> proceed;
        if (c.byQuit)
            platform::kit::DocumentController::shared().reviewUnsavedDocuments(
                [&](bool mayQuit) { proceed = mayQuit; });
        else
            Button("PSImageCancelButton")->click();
        EXPECT_FALSE(Attached(c.sheet)) << "given up at once";
        if (c.stage == Stage::kMeasure) {
            // The measure ends on its worker; until then the window is at work.
            EXPECT_TRUE(window->isBusy());
            EXPECT_FALSE(proceed.has_value());
            window->holdMeasure = false;
        }
        ExpectIdle();
        if (c.byQuit) {
            Until([&] { return proceed.has_value(); }, "the quit goes on");
            EXPECT_TRUE(proceed.value_or(false));
        }
        EXPECT_FALSE(Attached("burnOptionSheet"));
        EXPECT_TRUE(alerts.shown().empty());
        if (c.stage == Stage::kMissingFiles)
            dir.WriteFile("source/f0.txt", "0");
        window->measureHeld = false;
    }
    defaults.setObjectForKey(false, gui::PYQOverburnKey);
}

// The measure's Cancel and a quit stop the engine's plan partway: held inside the plan until a
// stop reaches its handle, the plan gives up, the window goes idle and the quit goes on
// without waiting for the rest of it.
TEST_F(BurnChecksTest, TheMeasuresCancelOrAQuitStopsItsPlanPartway) {
    Fill(3001);
    for (const bool byQuit : {false, true}) {
        SCOPED_TRACE(byQuit ? "quit" : "Cancel");
        window->cancelConvert = false;
        window->planHeld = false;
        window->planStopped = false;
        window->holdPlan = true;
        Burn();
        Until([&] { return window->planHeld.load(); }, "the plan held inside the engine");
        EXPECT_TRUE(Attached("PSWindow"));
        std::optional<bool> proceed;
        if (byQuit)
            platform::kit::DocumentController::shared().reviewUnsavedDocuments(
                [&](bool mayQuit) { proceed = mayQuit; });
        else
            Button("PSImageCancelButton")->click();
        Until([&] { return window->planStopped.load(); }, "the stop reached the held plan");
        window->holdPlan = false;
        ExpectIdle();
        EXPECT_EQ(window->planResult.load(), engine_error::kPrepareStopped);
        if (byQuit) {
            Until([&] { return proceed.has_value(); }, "the quit goes on");
            EXPECT_TRUE(proceed.value_or(false));
        }
        EXPECT_FALSE(Attached("burnOptionSheet"));
        EXPECT_TRUE(alerts.shown().empty());
    }
}

// A second of CD audio as a WAV file: 44.1 kHz, 16 bit, stereo, a quiet ramp.
std::string Wav(uint32_t frames = 44100) {
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const uint32_t data = frames * 4;
    std::string wav = "RIFF";
    le(wav, 36 + data, 4);
    wav += "WAVEfmt ";
    le(wav, 16, 4);
    le(wav, 1, 2);
    le(wav, 2, 2);
    le(wav, 44100, 4);
    le(wav, 44100 * 4, 4);
    le(wav, 4, 2);
    le(wav, 16, 2);
    wav += "data";
    le(wav, data, 4);
    for (uint32_t i = 0; i < frames * 2; ++i)
        le(wav, (i % 200) * 10, 2);
    return wav;
}

class AudioBurnChecksTest : public BurnChecksTest {
  protected:
    AudioBurnChecksTest() {
        audio = OpenWindow<BurningAudioWindow>();
        audio->volumeBalance = true;
        first = audio->audioList()->appendTrack(
            QString::fromStdString(dir.WriteFile("one.wav", Wav()).string()),
            QStringLiteral("one"));
        second = audio->audioList()->appendTrack(
            QString::fromStdString(dir.WriteFile("two.wav", Wav()).string()),
            QStringLiteral("two"));
    }
    void BurnAudio() {
        audio->dstDriveRef = recorder;
        audio->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        audio->startBurnChecks();
    }
    bool AudioAttached(const char* name) {
        return platform::kit::Sheet::isAttached(audio->outlet<QDialog>(QString::fromLatin1(name)));
    }
    std::unique_ptr<BurningAudioWindow> audio;
    FS_Node* first = nullptr;
    FS_Node* second = nullptr;
};

TEST_F(AudioBurnChecksTest, TheAudioPassBalancesOnceOnAWorkerAndChangesNoGainByDefault) {
    BurnAudio();
    Until([&] { return AudioAttached("burnOptionSheet"); }, "options sheet");
    EXPECT_EQ(audio->balancings, 1);
    EXPECT_FALSE(audio->balancedOnMain.load());
    for (FS_Node* node : {first, second})
        EXPECT_EQ(static_cast<AudioTrackInfo*>(UsrData(node))->gain, 1.0f);
    platform::kit::Sheet::end(audio->outlet<QDialog>(QStringLiteral("burnOptionSheet")), 1);
    audio->abandonBurn();
}

// Continued from the missing-files sheet the audio pass runs on a worker, so the overburn
// question and the balancing cannot block the window.
TEST_F(AudioBurnChecksTest, DeletingAMissingTrackPostsForTheAudioTableAndGoesOnOffTheMainThread) {
    std::filesystem::remove(dir.Path() / "two.wav");
    std::vector<const void*> changed;
    platform::kit::NotificationCenter::defaultCenter().addObserver(
        this, gui::PYQ_LayoutChangedNotification, nullptr,
        [&](const platform::kit::Notification& n) { changed.push_back(n.object); });
    BurnAudio();
    Until([&] { return AudioAttached("missingFilesSheet"); }, "missing-files sheet");
    auto* table = audio->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"));
    table->selectRow(0);
    audio->outlet<QPushButton>(QStringLiteral("missingFilesDeleteButton"))->click();
    platform::kit::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(changed, std::vector<const void*>{audio->audioList()->view()});
    EXPECT_EQ(SizeOfList(audio->audioList()->listData()), 1u);
    audio->outlet<QPushButton>(QStringLiteral("missingFilesCancelButton"))->click();
    Until([&] { return AudioAttached("burnOptionSheet"); }, "options sheet");
    EXPECT_EQ(audio->balancings, 0) << "one track is not balanced";
    platform::kit::Sheet::end(audio->outlet<QDialog>(QStringLiteral("burnOptionSheet")), 1);
    audio->abandonBurn();
}

// The file chosen for a missing track is measured on a worker before the track takes it.
TEST_F(AudioBurnChecksTest, ARelinkedTrackIsMeasuredOffTheMainThread) {
    std::filesystem::remove(dir.Path() / "two.wav");
    const QString chosen = QString::fromStdString(dir.WriteFile("new.wav", Wav()).string());
    BurnAudio();
    Until([&] { return AudioAttached("missingFilesSheet"); }, "missing-files sheet");
    audio->outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"))->selectRow(0);
    std::atomic<int> onMain{0};
    std::vector<QString> onWorkers;
    std::mutex mutex;
    gui::setAudioMeasureWatch([&](const QString& path) {
        if (platform::kit::isMainThread()) {
            ++onMain;
            return;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        onWorkers.push_back(path);
    });
    platform::kit::PanelResponder open({{platform::kit::kOKButton, {chosen}}});
    audio->outlet<QPushButton>(QStringLiteral("missingFilesBrowseButton"))->click();
    Until([&] { return AudioAttached("burnOptionSheet"); }, "options sheet after the relink");
    gui::setAudioMeasureWatch({});
    EXPECT_EQ(onMain.load(), 0);
    // The burn's own audio pass measures on its worker after the relink.
    ASSERT_FALSE(onWorkers.empty());
    EXPECT_EQ(onWorkers.front(), chosen);
    EXPECT_EQ(QString::fromUtf8(GetFullPathNameNode(second)), chosen);
    platform::kit::Sheet::end(audio->outlet<QDialog>(QStringLiteral("burnOptionSheet")), 1);
    audio->abandonBurn();
}

TEST_F(BurnChecksTest, ARefusedMp3DiscTakesBackItsSourceFiles) {
    auto mp3 = OpenWindow<BurningMp3Window>();
    const std::filesystem::path song = dir.WriteFile("songs/a.mp3", "not really");
    FS_Node* node = initNode(song.c_str(), "a.mp3", nullptr, false);
    AddTreeNode(mp3->mp3Tree()->treeData(), node, nullptr);
    mp3->mp3Tree()->encodeNodeDict()[node] =
        QString::fromStdString(dir.WriteFile("tmp/a-encoded.mp3", "x").string());
    mp3->mp3Tree()->autorun = true;
    const auto previous = VYRUtils::setFreeSpaceProvider([](const QString&) { return 1; });
    mp3->dstDriveRef = kIsoWriterDeviceRef;
    mp3->ISOImageWriterPath = QString::fromStdString((dir.Path() / "mp3.iso").string());
    mp3->startBurnChecks();
    Until([&] { return !mp3->isBusy(); }, "refused");
    VYRUtils::setFreeSpaceProvider(previous);
    EXPECT_EQ(mp3->mp3Tree()->swaps, 1);
    EXPECT_FALSE(mp3->mp3Tree()->autorun);
}

// Video tracks whose records show `bytes` of stream not parsed yet (the files hold no
// program stream, so the parse finds no packs and sets no flag).
class VideoBurnChecksTest : public BurnChecksTest {
  protected:
    VideoBurnChecksTest() { video = OpenWindow<BurningVideoWindow>(); }
    FS_Node* Track(const char* name, uint32_t bytes, bool badPacks = false) {
        const std::filesystem::path path = dir.WriteFile(name, "");
        std::filesystem::resize_file(path, bytes);
        FS_Node* node = initNode(path.c_str(), name, nullptr, false);
        AppendItem(video->videoList()->listData(), node);
        video->videoList()->setupNodeInfo(node);
        auto* record = static_cast<VideoTrackInfo*>(UsrData(node));
        record->mpegInfo.fileSize = bytes;
        record->mpegInfo.badPacks = badPacks ? 1 : 0;
        return node;
    }
    // The end of the pass: the options sheet, or a refusal.
    void BurnVideo() {
        video->dstDriveRef = recorder;
        video->discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        video->startBurnChecks();
        QDialog* options = video->outlet<QDialog>(QStringLiteral("burnOptionSheet"));
        Until([&] { return platform::kit::Sheet::isAttached(options) || !video->isBusy(); },
              "pass end");
        platform::kit::Sheet::end(options, 1);
    }
    std::unique_ptr<BurningVideoWindow> video;
};

TEST_F(VideoBurnChecksTest, UnparsedStreamsAbove500000BytesAreParsedUnderTheSheet) {
    ShowRecorder shown(video->outlet<QDialog>(QStringLiteral("PSWindow")),
                       video->outlet<QLabel>(QStringLiteral("PSTitleField")));
    Track("a.mpg", 300'000);
    Track("b.mpg", 200'000);
    BurnVideo();
    EXPECT_TRUE(shown.titles.isEmpty());
    video->abandonBurn();

    Track("c.mpg", 1);
    BurnVideo();
    EXPECT_EQ(shown.titles, QStringList{QStringLiteral("Verifying Video Files")});
    EXPECT_TRUE(alerts.shown().empty());
    video->abandonBurn();
    Until([&] { return !video->isBusy(); }, "idle");
}

TEST_F(VideoBurnChecksTest, ATrackWithBadPacksIsRefusedByName) {
    Track("good.mpg", 1000);
    Track("bad.mpg", 1000, true);
    BurnVideo();
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().title, QStringLiteral("Invalid Video Track(s)"));
    EXPECT_FALSE(video->videoList()->record.busy);
    EXPECT_EQ(Status(), gui::kDriveReady);
}

// ---- a file the user may not read, in every window that burns files ----

// Root reads every file: the suite runs as an ordinary user, in a process of its own.
class UnreadableSourceBurnChecksTest : public BurnChecksTest {
  protected:
    struct Case {
        const char* what;
        std::unique_ptr<ReferenceWinCtlr> window;
        std::filesystem::path secret;
    };
    std::filesystem::path Secret(const char* name, const std::string& bytes = "secret") {
        return dir.WriteFile(std::string("unreadable/") + name, bytes);
    }
    // A window of kind T holding the file `name` as a data item.
    template <class T>
    Case DataItem(const char* what, const char* name, bool mp3 = false) {
        auto burning = OpenWindow<Burning<T>>();
        const std::filesystem::path path = Secret(name);
        FS_Node* node = initNode(path.c_str(), name, nullptr, false);
        if (mp3) {
            AddTreeNode(burning->mp3Tree()->treeData(), node, nullptr);
            AppendItem(burning->mp3Tree()->listRef(), node);
        } else {
            AddTreeNode(burning->dataTree()->treeData(), node, nullptr);
        }
        return {what, std::move(burning), path};
    }
    // A window of kind T holding the file `name` as a sound track.
    template <class T>
    Case SoundTrack(const char* what, const char* name) {
        auto burning = OpenWindow<Burning<T>>();
        const std::filesystem::path path = Secret(name, Wav());
        burning->audioList()->appendTrack(QString::fromStdString(path.string()),
                                          QStringLiteral("secret"));
        return {what, std::move(burning), path};
    }
    // A window of kind T holding the file `name` as a movie.
    template <class T>
    Case Movie(const char* what, const char* name) {
        auto burning = OpenWindow<Burning<T>>();
        const std::filesystem::path path = Secret(name);
        FS_Node* node = initNode(path.c_str(), name, nullptr, false);
        AppendItem(burning->videoList()->listData(), node);
        burning->videoList()->setupNodeInfo(node);
        return {what, std::move(burning), path};
    }
};

// Burn in any window whose layout holds a file the user may not read lists that file with why
// before anything is written, as it lists a missing one; the window is idle again after
// Cancel and the blank disc stays blank.
TEST_F(UnreadableSourceBurnChecksTest, EveryBurningWindowNamesItBeforeAnythingIsWritten) {
    std::vector<Case> cases;
    cases.push_back(DataItem<ReferenceDataWinCtlr>("data", "data.txt"));
    cases.push_back(DataItem<ReferencePictureWinCtlr>("picture", "picture.jpg"));
    cases.push_back(DataItem<ReferenceMp3WinCtlr>("MP3", "song.mp3", true));
    cases.push_back(DataItem<ReferenceCDExtraWinCtlr>("CD Extra's data", "extra.txt"));
    cases.push_back(SoundTrack<ReferenceAudioWinCtlr>("audio", "track.wav"));
    cases.push_back(SoundTrack<ReferenceMixedModeWinCtlr>("mixed mode's track", "mixed.wav"));
    cases.push_back(Movie<ReferenceVCDWinCtlr>("Video CD", "movie.mpg"));
    cases.push_back(Movie<ReferenceSVCDWinCtlr>("Super Video CD", "movie2.mpg"));
    testsupport::OpenToEveryone(dir.Path());
    for (const Case& c : cases)
        std::filesystem::permissions(c.secret, std::filesystem::perms::none);
    ASSERT_TRUE(testsupport::BecomeOrdinaryUser());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReferenceWinCtlr& w = *c.window;
        w.dstDriveRef = recorder;
        w.discInfo = gui::updatedDeviceList()->DDI_getDiscInfo(recorder);
        w.startBurnChecks();
        auto* sheet = w.outlet<QDialog>(QStringLiteral("missingFilesSheet"));
        Until([&] { return platform::kit::Sheet::isAttached(sheet); }, "missing-files sheet");
        auto* table = w.outlet<platform::kit::TableView>(QStringLiteral("missingFilesView"));
        ASSERT_EQ(table->numberOfRows(), 1);
        EXPECT_EQ(w.missingFilesObjectValue(QStringLiteral("FileName"), 0).toString(),
                  QString::fromStdString(c.secret.string()) +
                      QStringLiteral(" (Left Out No Read Permission)"));
        w.outlet<QPushButton>(QStringLiteral("missingFilesCancelButton"))->click();
        Until([&] { return !w.isBusy(); }, "window idle");
        EXPECT_EQ(Status(), gui::kDriveReady);
    }
    EXPECT_TRUE(registry->Recorder(IdOf(recorder))->CurrentMedium()->sessions.empty())
        << "nothing was written";
}

// Keeping a copy's temporary image: moved where the user says on a worker, the window busy
// (it may not close) until the move ended; kept (and said) when it cannot be, removed on
// Cancel only from the temporary folder.
TEST_F(BurnChecksTest, ATemporaryImageIsMovedOrKeptAndRemovedOnlyFromTheTemporaryFolder) {
    using Work = gui::BaseLayoutWinCtlr::Work;
    auto copy = OpenWindow<BurningCopyWindow>();
    const std::filesystem::path image = dir.WriteFile("scratch/copy.qrz", "image bytes");
    const std::filesystem::path kept = dir.Path() / "kept.qrz";
    copy->saveTempImagePanelDidEndReturnCodeContextInfo(1, QString::fromStdString(kept.string()),
                                                        QString::fromStdString(image.string()));
    EXPECT_TRUE(copy->isWorking(Work::KeepImage));
    EXPECT_FALSE(copy->canClose());
    Until([&] { return !copy->isWorking(Work::KeepImage); }, "the image kept");
    EXPECT_EQ(testsupport::ReadFile(kept), "image bytes");
    EXPECT_FALSE(std::filesystem::exists(image));

    const std::filesystem::path again = dir.WriteFile("scratch/again.qrz", "more");
    copy->saveTempImagePanelDidEndReturnCodeContextInfo(
        1, QString::fromStdString((dir.Path() / "no/such/folder/x.qrz").string()),
        QString::fromStdString(again.string()));
    Until([&] { return !copy->isWorking(Work::KeepImage); }, "the move failed");
    EXPECT_TRUE(std::filesystem::exists(again)) << "kept where it was";
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown().front().message, QStringLiteral("Temporary Image Not Moved"));

    // Cancel: an image outside the temporary folder stays.
    copy->saveTempImagePanelDidEndReturnCodeContextInfo(0, QString(),
                                                        QString::fromStdString(again.string()));
    EXPECT_TRUE(std::filesystem::exists(again));
}

// A move that fails says where to and why, and offers another folder: the image, still in the
// temporary folder that goes at quit, is not lost without a choice.
TEST_F(BurnChecksTest, ATemporaryImageThatCannotBeMovedSaysWhyAndOffersAnotherFolder) {
    using Work = gui::BaseLayoutWinCtlr::Work;
    texts.set(QStringLiteral("GUIMsgs"),
              QByteArray::fromStdString(testsupport::ReadFile(
                  testsupport::SourceDir() / "Resources/Strings/en/GUIMsgs.strings")));
    auto copy = OpenWindow<BurningCopyWindow>();
    const std::filesystem::path image = dir.WriteFile("scratch/copy.qrz", "image bytes");
    const QString chosen = QString::fromStdString((dir.Path() / "gone/x.qrz").string());
    const size_t panelsBefore = panels.shown().size();
    copy->saveTempImagePanelDidEndReturnCodeContextInfo(1, chosen,
                                                        QString::fromStdString(image.string()));
    Until([&] { return !copy->isWorking(Work::KeepImage); }, "the move failed");
    ASSERT_EQ(alerts.shown().size(), 1u);
    const auto& alert = alerts.shown().front();
    EXPECT_TRUE(alert.message.startsWith(QStringLiteral("The image could not be moved to ") +
                                         chosen + QStringLiteral(": ")))
        << alert.message.toStdString();
    EXPECT_TRUE(alert.message.contains(QStringLiteral("No such file or directory")))
        << alert.message.toStdString();
    EXPECT_EQ(alert.buttons, (QStringList{QStringLiteral("Choose Another Folder..."),
                                          QStringLiteral("Leave It")}));
    // The first button was the answer: the save panel is offered again for the same image.
    Until([&] { return panels.shown().size() == panelsBefore + 1; }, "the save panel again");
    EXPECT_TRUE(std::filesystem::exists(image));
}

}  // namespace burnchecks
}  // namespace projectwindowtest
