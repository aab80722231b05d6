// The spanning controls of the data window: the switch and the disc sizes against the largest
// file, the warning sheet for drops and for the Burn, the pop-ups' items while spanning is
// on, a project reopened with spanning on, and the log file's bytes.

#include <gtest/gtest.h>

#include <QPushButton>

#include <filesystem>

#include "Engine/FileTree/FS_Node.h"
#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "GUI/DriveList/DeviceCallbacks.h"
#include "GUI/Project/LayoutFileIO.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/DataSpanning/DataSpanningFixture.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"
#include "tests/support/TempDir.h"

namespace dataspanningtest {
namespace spanningcontrols {

using namespace platform::emulator;

// Turns the block counts the tests reason in into the byte lengths SparseFile is given. It is 64
// bits wide because the largest case, 4,171,713 blocks, comes to 8,543,668,224 bytes.
constexpr uint64_t kBlock = 2048;

// The tests share one pattern: Prepare sets up the drive, disc and window, a tree is loaded or
// files are dropped, and the spanning switch is turned. The results are then read from the
// controls or the layout tree. A file's size matters only against two limits, the size chosen in
// the pop-up and the blocks of the disc in the drive. Block counts just over one of them pick the
// path under test.
class DataSpanningControlsTest : public DataSpanningFixture {
  protected:
    // A recorder with a blank CD-R of 94,720 blocks, and a window on "layout".
    void Prepare() {
        // The recorder comes before the window, and the folder is written before it is loaded.
        // Format 512 is one that may span, so the switch can be used once this returns. Tests that
        // add files to "layout" later must call LoadFolder again.
        recorder = PlugAndLaunch(CdRecorderModel(), ShortCdR(kSmallDisc));
        dir.WriteFile("layout/small.txt", "small\n");
        NewWindow();
        LoadFolder("layout");
        ChooseFormat(512);
        ChooseDestination(recorder);
    }
    // Item states are worked out when the menu is about to open, so flags read without posting the
    // notification first could be those of an earlier state.
    bool Enabled(platform::kit::PopUpButton* popUp, int index) {
        // As the pop-up does when it opens.
        platform::kit::NotificationCenter::defaultCenter().post(
            platform::kit::kPopUpButtonWillPopUpNotification, popUp);
        return popUp->model()->flags(popUp->model()->index(index, 0)) & Qt::ItemIsEnabled;
    }
    // The window's project saved with spanning on, opened in a new window.
    void ReopenWithSpanning() {
        // The flag is set on the saved record and not through the switch, so a project can claim
        // spanning even where the window would refuse it. The new controller gets its own copy of
        // the record before its window is asked for. Widgets and nodes fetched from the old window
        // must be fetched again afterwards.
        LayoutFileIO record;
        window->saveLayout(record);
        record.SetDiscSpan(true);
        auto reopened = std::make_unique<gui::DataWinCtlr>();
        reopened->setLayoutFile(std::make_shared<LayoutFileIO>(record));
        window = std::move(reopened);
        window->window();
    }
    // Asks the controller, which supplies the table's rows, so the count does not depend on what
    // the table has drawn.
    int WarningRows() {
        auto* table = window->outlet<platform::kit::TableView>(QStringLiteral("warningFileList"));
        return window->numberOfRowsInTableView(*table);
    }

    // Stays 0 in a test that does not call Prepare.
    uint32_t recorder = 0;
};

TEST_F(DataSpanningControlsTest, TheSwitchPicksTheFirstSizeThatHoldsTheLargestFile) {
    Prepare();
    struct Case {
        const char* what;
        uint64_t blocks;
        bool on;
        int size;  // the size chosen afterwards
    };
    // 94,720 blocks still fit the first size, so the limit is inclusive; 94,721 move the choice on
    // to 333,000. The last file fits no size, so the switch must fall back to off and leave the
    // chosen size as it was.
    const Case cases[] = {
        {"exactly the smallest size", kSmallDisc, true, 94'720},
        {"one block more", kSmallDisc + 1ull, true, 333'000},
        {"larger than a double-layer DVD", 4'171'713ull, false, 94'720},
    };
    for (const Case& c : cases) {
        const std::string name = "case/" + std::to_string(c.blocks) + ".bin";
        SparseFile(name, c.blocks * kBlock);
        window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "case", "C"));
        // Each case starts from the smallest size. Without this the 333,000 picked by the second
        // case would still be selected in the third, which expects 94,720.
        Sizes()->selectItemAtIndex(0);
        TurnSpanning(true);
        EXPECT_EQ(Switch()->isChecked(), c.on) << c.what;
        EXPECT_EQ(Sizes()->tagOfSelectedItem(), c.size) << c.what;
        EXPECT_EQ(Sizes()->isEnabled(), c.on) << c.what;
        EXPECT_EQ(WarningUp(), !c.on) << c.what;
        if (!c.on) {
            // No size can hold the file, so there is nothing to continue with and OK is the only
            // button.
            EXPECT_EQ(WarningMessage(), "Files won't fit");
            EXPECT_TRUE(Button("warningOKButton")->isVisible());
            EXPECT_FALSE(Button("warningCancelButton")->isVisible());
            EXPECT_FALSE(Button("warningContinueButton")->isVisible());
            Button("warningOKButton")->click();
            EXPECT_FALSE(WarningUp());
            EXPECT_EQ(Text("discSpanNumber"), "");
        } else {
            EXPECT_EQ(Text("discSpanNumber"), "1");
            EXPECT_EQ(Text("discSpanText"), "Disc(s)");
            TurnSpanning(false);
        }
        // The tree is built from the whole folder, so the file has to go for the next case to hold
        // its own file alone.
        std::filesystem::remove(dir.Path() / name);
    }
}

// The same three items are dropped twice to compare the two answers: Cancel takes back the whole
// drop, even the items that fit, while Continue removes only the file that is too large.
TEST_F(DataSpanningControlsTest, ADropWithATooLargeFileIsUndoneOrTrimmed) {
    Prepare();
    TurnSpanning(true);
    ASSERT_TRUE(Switch()->isChecked());
    // With only small.txt in the layout the switch picks 94,720 blocks, so this file is one block
    // over the limit.
    SparseFile("drop/huge.bin", (kSmallDisc + 1) * kBlock);
    dir.WriteFile("drop/keep.txt", "keep\n");
    dir.WriteFile("drop/Folder/inner.txt", "inner\n");
    const QStringList drop{"drop/huge.bin", "drop/keep.txt", "drop/Folder"};

    ASSERT_TRUE(DropFiles(drop));
    ASSERT_TRUE(WarningUp());
    EXPECT_EQ(WarningMessage(), "Remove Large Files");
    EXPECT_EQ(WarningRows(), 1);
    auto* table = window->outlet<platform::kit::TableView>(QStringLiteral("warningFileList"));
    // The list shows the title without its extension, though the node itself is found as
    // "huge.bin".
    EXPECT_EQ(window->tableViewObjectValueForTableColumnRow(*table, "FileName", 0).toString(),
              "huge");
    EXPECT_FALSE(
        window->tableViewObjectValueForTableColumnRow(*table, "Size", 0).toString().isEmpty());
    EXPECT_TRUE(SaveLook("warningPanel", "spanning-warning-sheet"));
    Button("warningCancelButton")->click();
    EXPECT_FALSE(WarningUp());
    for (const char* name : {"huge.bin", "keep.txt", "Folder"})
        EXPECT_EQ(Child(Root(), name), nullptr) << name << " of the cancelled drop";
    EXPECT_NE(Child(Root(), "small.txt"), nullptr);

    // The cancelled drop left no nodes behind, so the same names can be dropped again.
    ASSERT_TRUE(DropFiles(drop));
    ASSERT_TRUE(WarningUp());
    Button("warningContinueButton")->click();
    EXPECT_EQ(Child(Root(), "huge.bin"), nullptr);
    ASSERT_NE(Child(Root(), "keep.txt"), nullptr);
    ASSERT_NE(Child(Root(), "Folder"), nullptr);
    EXPECT_FALSE(Child(Root(), "keep.txt")->IsTemp());
    // The temporary mark has to be cleared through the whole dropped subtree, not just on the
    // items at its top.
    EXPECT_FALSE(Child(Child(Root(), "Folder"), "inner.txt")->IsTemp());

    // Files that fit are taken at once, their marks cleared.
    dir.WriteFile("fits/a.txt", "a\n");
    ASSERT_TRUE(DropFiles({"fits/a.txt"}));
    EXPECT_FALSE(WarningUp());
    ASSERT_NE(Child(Root(), "a.txt"), nullptr);
    EXPECT_FALSE(Child(Root(), "a.txt")->IsTemp());
    EXPECT_EQ(Text("discSpanNumber"), "1");
}

// Two files of 60,000 blocks need 120,000 together, more than the 94,720 of one disc, so they take
// two discs. With one removed, the other fits on a single disc.
TEST_F(DataSpanningControlsTest, RemovingItemsCountsTheDiscsAgain) {
    Prepare();
    SparseFile("two/a.bin", 60'000 * kBlock);
    SparseFile("two/b.bin", 60'000 * kBlock);
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "two", "Two"));
    TurnSpanning(true);
    ASSERT_EQ(Sizes()->tagOfSelectedItem(), 94'720);
    EXPECT_EQ(Text("discSpanNumber"), "2");
    auto* outline = window->outlet<platform::kit::OutlineView>(QStringLiteral("dataLayoutView"));
    // The root is an item of the outline itself, so it is opened first to give b.bin a row that
    // can be selected.
    outline->expandItem(reinterpret_cast<platform::kit::OutlineItem>(Root()));
    outline->selectItem(reinterpret_cast<platform::kit::OutlineItem>(Child(Root(), "b.bin")));
    window->DLremoveDataItem(nullptr);
    Until([&] { return Child(Root(), "b.bin") == nullptr; }, "the item removed");
    EXPECT_EQ(Text("discSpanNumber"), "1");
}

// The file's 100,000 blocks fit the chosen size of 333,000, so the switch accepts it. The disc in
// the drive has only 94,720, and Burn must measure against that disc and not against the chosen
// size.
TEST_F(DataSpanningControlsTest, BurnRefusesFilesLargerThanTheInsertedDisc) {
    Prepare();
    SparseFile("layout/big.bin", 100'000 * kBlock);
    LoadFolder("layout");
    TurnSpanning(true);
    ASSERT_TRUE(Switch()->isChecked());
    ASSERT_EQ(Sizes()->tagOfSelectedItem(), 333'000);
    window->BSburnDisc(nullptr);
    Until([&] { return WarningUp(); }, "the large-files warning");
    EXPECT_EQ(WarningMessage(), "Remove Large Files Before Burning");
    EXPECT_EQ(WarningRows(), 1);
    // Checked while the warning is still up: the refusal must not leave the window or the drive
    // busy.
    ExpectIdle(recorder);
    Button("warningContinueButton")->click();
    EXPECT_EQ(Child(Root(), "big.bin"), nullptr);
}

TEST_F(DataSpanningControlsTest, WhileSpanningTheImageWritersTooSmallSizesAndFormatsAreOff) {
    Prepare();
    // At 94,725 blocks the file is five over the first size, which rules out that item and leaves
    // the second.
    SparseFile("layout/big.bin", (kSmallDisc + 5) * kBlock);
    LoadFolder("layout");
    auto* format = window->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"));
    auto* destination =
        window->outlet<platform::kit::PopUpButton>(QStringLiteral("layoutDstDriveButton"));
    EXPECT_TRUE(Enabled(Sizes(), 0)) << "spanning off: everything may be chosen";
    TurnSpanning(true);
    ASSERT_TRUE(Switch()->isChecked());
    EXPECT_FALSE(Enabled(Sizes(), 0)) << "185 MB cannot hold the file";
    EXPECT_TRUE(Enabled(Sizes(), 1));
    // These are the formats formatRefusesSpanning names; the three below it may span.
    for (int tag : {1, 257, 513, 64})
        EXPECT_FALSE(Enabled(format, format->indexOfItemWithTag(tag))) << tag;
    for (int tag : {512, 514, 256})
        EXPECT_TRUE(Enabled(format, format->indexOfItemWithTag(tag))) << tag;
    for (int i = 0; i < destination->count(); ++i) {
        const bool writer = destination->itemText(i) == "CD Image Writer" ||
                            destination->itemText(i) == "ISO Image Writer";
        EXPECT_EQ(Enabled(destination, i), !writer) << destination->itemText(i).toStdString();
    }
    // A format that does not span turns it off.
    ChooseFormat(257);
    EXPECT_FALSE(Switch()->isChecked());
    EXPECT_FALSE(Switch()->isEnabled());
    ChooseFormat(512);
    EXPECT_TRUE(Switch()->isEnabled());
}

// Spanning is on beforehand, so the change to a video project has to turn it off and clear the
// disc count, not merely hide the controls.
TEST_F(DataSpanningControlsTest, ADvdVideoProjectHasNoSpanning) {
    Prepare();
    TurnSpanning(true);
    ASSERT_TRUE(Switch()->isChecked());
    window->setAsVideoTSDoc();
    EXPECT_FALSE(Switch()->isChecked());
    EXPECT_FALSE(Switch()->isEnabled());
    EXPECT_TRUE(Switch()->isHidden());
    EXPECT_TRUE(Sizes()->isHidden());
    EXPECT_EQ(Text("discSpanNumber"), "");
    EXPECT_TRUE(window->outline()->isDVDVideo());
}

// Launch plugs in no recorder. The switch refuses a click, and a saved project that asks for
// spanning must not get round that; it still has to burn as an ordinary image.
TEST_F(DataSpanningControlsTest, WithoutARecorderSpanningCannotBeTurnedOnOrReopened) {
    Launch();
    dir.WriteFile("layout/small.txt", "small\n");
    NewWindow();
    LoadFolder("layout");
    EXPECT_FALSE(Switch()->isEnabled());
    TurnSpanning(true);
    EXPECT_FALSE(Switch()->isChecked());

    // A project saved with spanning on and the image writer reopens with it off and burns.
    ReopenWithSpanning();
    EXPECT_FALSE(Switch()->isChecked());
    EXPECT_FALSE(Switch()->isEnabled());
    ChooseDestination(kIsoWriterDeviceRef);
    window->ISOImageWriterPath = QString::fromStdString((dir.Path() / "out.iso").string());
    window->BSburnDisc(nullptr);
    Until([&] { return Attached("alertSheet"); }, "result sheet");
    EXPECT_EQ(Text("ASErrorTitleField"), "No Errors");
    Button("ASOkButton")->click();
    Until([&] { return !window->isBusy(); }, "idle");
}

// The size pass of a spanned set without a disc's figures refuses as the base does when no
// disc is in the drive, instead of reading a record that is not there.
TEST_F(DataSpanningControlsTest, ASpannedSizePassWithoutADiscIsRefused) {
    Prepare();
    FS_Tree* layout = window->DLgetDataTreeRef();
    EXPECT_EQ(window->sizePassTree(layout), layout) << "spanning off: the layout itself";
    TurnSpanning(true);
    ASSERT_TRUE(Switch()->isChecked());
    // The disc stays in the drive and only the window's record of it is dropped, so the null check
    // alone decides the result.
    window->discInfo = nullptr;
    // Counted beforehand so that the wait below ends on a new alert and not on an earlier one.
    const size_t before = alerts.shown().size();
    EXPECT_EQ(window->sizePassTree(layout), nullptr);
    Until([&] { return alerts.shown().size() > before; }, "the refusal");
    EXPECT_EQ(alerts.shown().back().title, "Media Not Found");
    EXPECT_EQ(alerts.shown().back().message, "Insert Media");
    ExpectIdle(recorder);
}

// Spanning cannot go to an image file. With a recorder present the destination gives way and
// spanning stays on, the reverse of the case without a recorder, where spanning is dropped.
TEST_F(DataSpanningControlsTest, AProjectReopenedWithSpanningOnMovesOffTheImageWriter) {
    Prepare();
    ChooseDestination(kImageFileDeviceRef);
    ReopenWithSpanning();
    EXPECT_TRUE(Switch()->isChecked());
    EXPECT_EQ(window->dstDriveRef, recorder) << "the pop-up's first item, the recorder";
    EXPECT_EQ(Text("discSpanNumber"), "1");
}

TEST_F(DataSpanningControlsTest, TheLogListsEveryFileWithItsDiscInUtf16) {
    Prepare();
    dir.WriteFile("log/Docs/a.txt", "a");
    dir.WriteFile("log/b.txt", "b");
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / "log", "Backup"));
    FS_Node* a = Child(Child(Root(), "Docs"), "a.txt");
    ASSERT_NE(a, nullptr);
    // The disc numbers are set by hand, so the log can be tested without burning.
    a->dspn_SetDiscID(2);
    Child(Root(), "b.txt")->dspn_SetDiscID(1);
    const std::filesystem::path path = dir.Path() / "span.txt";
    // The expected log is 82 bytes, 36 for the first line and 46 for the second, so any of the
    // 4,096 old bytes left behind would show in the comparison.
    const std::string longer(4096, 'x');
    dir.WriteFile("span.txt", longer);  // a longer file is replaced whole
    // Must exist before the save is asked for, as it answers the panel with OK and this path.
    platform::kit::PanelResponder answers(
        {{platform::kit::kOKButton, {QString::fromStdString(path.string())}}});
    window->discSpanSaveLog(nullptr);
    Until([&] { return !answers.shown().empty(); }, "save panel");
    EXPECT_TRUE(answers.shown().front().save);
    EXPECT_EQ(answers.shown().front().defaultName, "Log File.txt");
    Until([&] { return testsupport::ReadFile(path) != longer; }, "the log written");
    QByteArray expected;
    // Builds a line as a byte order mark and then a zero byte before each character, so "b"
    // becomes 00 62. This holds for ASCII text only.
    auto line = [&](const char* text) {
        expected.append("\xFE\xFF", 2);
        for (const char* c = text; *c != '\0'; ++c) {
            expected.append('\0');
            expected.append(*c);
        }
    };
    // Files only, in the walk's order: titles ignoring case.
    line("b.txt (Backup-1)\r");
    // In plain byte order "D" would come before "b"; ignoring case puts it second. The root's
    // title appears as the volume name and not in the path.
    line("Docs\\a.txt (Backup-2)\r");
    EXPECT_EQ(QByteArray::fromStdString(testsupport::ReadFile(path)).toHex(' '),
              expected.toHex(' '));
}

}  // namespace spanningcontrols
}  // namespace dataspanningtest
