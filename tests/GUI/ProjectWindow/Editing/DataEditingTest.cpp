// Editing of the data outline: renaming, new folders, adding and removing (with the MP3
// encode queue), the properties sheet, totals, formats, the ISO 9660 names, the
// previous-session question, the busy mark and folders of thousands of files.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "Engine/FileTree/FS_Node.h"
#include "Engine/Queries/QueryHelpers.h"
#include "GUI/Defaults/DefaultsKeys.h"
#include "GUI/ProjectWindow/Core/LayoutNotifications.h"
#include "GUI/Services/SharedState.h"
#include "GUI/Services/TempFolderMgr.h"
#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Controls/Drawer.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Controls/TabView.h"
#include "Platform/Kit/Widgets/Controls/TextField.h"
#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/GUI/ProjectWindow/Editing/DataEditingFixture.h"
#include "tests/GUI/ProjectWindow/support/ProjectWindowFixture.h"
#include "tests/GUI/Services/FakeVolumes.h"
#include "tests/support/TempDir.h"

namespace projectwindowtest {
namespace dataeditingtest {

using platform::kit::NotificationCenter;
using platform::kit::OutlineView;
using platform::kit::PopUpButton;
using Work = gui::BaseLayoutWinCtlr::Work;

// ---- renaming and the properties sheet ----

QPoint CenterOfRow(OutlineView& outline, int row) {
    // visualRect gives viewport coordinates, so the point suits events sent to the viewport and
    // would be off for events sent to the outline itself.
    return outline.visualRect(outline.indexForItem(outline.itemAtRow(row))).center();
}

// The event goes to the viewport because that child widget is where an item view takes its mouse
// input.
void Click(OutlineView& outline, int row) {
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, CenterOfRow(outline, row));
}

// Waits past the double-click interval, in which a click's edit is held back.
void PastDoubleClick() {
    // qWait keeps the event loop running, so an edit that was held back gets its chance to open
    // before the caller looks; the 150 ms are a margin over the interval.
    QTest::qWait(QApplication::doubleClickInterval() + 150);
}

// Walks one window through the click sequences in turn. The steps depend on each other: the first
// click must leave its row the single selected one, or the second would have nothing to rename.
TEST_F(DataEditingTest, ASecondClickOnTheSingleSelectedRowRenamesItAndNothingElseDoes) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {File("a.txt"), File("b.txt")});
    OutlineView& outline = *OutlineOf(*w);
    ASSERT_EQ(outline.numberOfRows(), 3);  // the root, then its two files

    Click(outline, 1);
    PastDoubleClick();
    EXPECT_FALSE(outline.isEditing()) << "a first click selects";
    Click(outline, 1);
    // The editor does not open inside the click, since the edit is held back for the double-click
    // interval, so its opening is waited for.
    Until([&] { return outline.isEditing(); }, "renaming after a second click");
    {
        // Counting begins here, so the selecting clicks above could not add to it, and one rename
        // must count as exactly one change.
        ChangeCounter changes(*w);
        auto* editor = outline.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("c.txt"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The rename also moves the item: a.txt stood before b.txt, and as c.txt it comes after
        // it. Comparing the whole list checks the new title and the new order together.
        Until([&] { return Titles(Root(*w)) == QStringList{"b.txt", "c.txt"}; }, "renamed");
        EXPECT_FALSE(outline.isEditing());
        EXPECT_EQ(changes.count, 1);
    }

    Click(outline, 2);  // another row
    PastDoubleClick();
    EXPECT_FALSE(outline.isEditing()) << "a click on another row";

    // The second call extends the selection instead of replacing it, so the click below lands on a
    // row that is already selected but is not the only one.
    outline.selectItem(outline.itemAtRow(1));
    outline.selectItem(outline.itemAtRow(2), true);
    Click(outline, 2);
    PastDoubleClick();
    EXPECT_FALSE(outline.isEditing()) << "a click with several rows selected";
}

// New Folder chooses the new folder and opens its name for typing; what is typed names it.
TEST_F(DataEditingTest, ANewFolderIsChosenWithItsNameOpenForTyping) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {File("a.txt")});
    OutlineView& outline = *OutlineOf(*w);
    w->DLnewDataItem(nullptr);
    FS_Node* folder = Child(Root(*w), "New Folder String");
    ASSERT_NE(folder, nullptr);
    // The outline's item handles are the node pointers themselves, cast, so the selection can be
    // compared directly with the node found in the tree.
    EXPECT_EQ(outline.selectedItems(), std::vector<platform::kit::OutlineItem>{
                                           reinterpret_cast<platform::kit::OutlineItem>(folder)});
    EXPECT_TRUE(w->outlet<QPushButton>(QStringLiteral("removeDataTrackButton"))->isEnabled());
    ASSERT_TRUE(outline.isEditing());
    auto* editor = outline.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("New Folder String"));
    // With the whole name selected, the first key typed replaces it. Without that selection the
    // result would be "Songs" joined to the old text.
    EXPECT_EQ(editor->selectedText(), editor->text());
    QTest::keyClicks(editor, QStringLiteral("Songs"));
    QTest::keyClick(editor, Qt::Key_Return);
    Until([&] { return !outline.isEditing(); }, "the editor closed");
    // The order ignores case: by plain byte values "Songs" would come before "a.txt", as 'S' is
    // 0x53 and 'a' is 0x61.
    EXPECT_EQ(Titles(Root(*w)), (QStringList{"a.txt", "Songs"}));
}

// The row is first selected by a click of its own, with the interval let pass. The double click
// then begins on a selected row, where a single click would start a rename, so the sheet's opening
// has to call that rename off.
TEST_F(DataEditingTest, ADoubleClickOpensThePropertiesSheetAndStartsNoRename) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {File("a.txt")});
    OutlineView& outline = *OutlineOf(*w);
    Click(outline, 1);
    PastDoubleClick();
    QTest::mouseDClick(outline.viewport(), Qt::LeftButton, {}, CenterOfRow(outline, 1));
    auto* sheet = w->outlet<QDialog>(QStringLiteral("FPPanel"));
    EXPECT_TRUE(platform::kit::Sheet::isAttached(sheet));
    // A held-back rename would open only now, behind the sheet, so the outline is checked after
    // the interval and not straight after the double click.
    PastDoubleClick();
    EXPECT_FALSE(outline.isEditing());
    w->FPCancelAction(nullptr);
    EXPECT_FALSE(platform::kit::Sheet::isAttached(sheet));
}

// Opens the sheet for a file, a folder and an imported node, and compares each label with what the
// node's own accessors return, so the dates and paths need no fixed values.
TEST_F(DataEditingTest, ThePropertiesSheetShowsKindSizesDatesAndTheOrigin) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Folder("docs/inner");
    File("docs/one.txt", 10);
    File("docs/inner/two.txt", 10);
    Add(*w, {File("a.txt", 3000), Path("docs")});
    // This node has no file behind it: the path is null and the last argument is true. The sheet
    // must then show the imported text where a file's path would stand.
    FS_Node* imported = new FS_Node("old.txt", nullptr, true);
    ASSERT_EQ(AddTreeNode(w->DLgetDataTreeRef(), imported, Root(*w)), 0);
    // The node went straight into the tree without the window taking part, so the outline has to
    // be refreshed before the node can be selected in it.
    w->DLrefreshData();
    auto text = [&](const char* outlet) {
        return w->outlet<QLabel>(QString::fromLatin1(outlet))->text();
    };
    struct Case {
        const char* title;
        const char* kind;
        const char* size;  // a pattern
    };
    // For a.txt, 3000 bytes are 2.93 KB, cut to 2 for the actual size, while the first figure is
    // rounded up to whole blocks, 4 KB. For docs the counts reach into subfolders and leave docs
    // itself out: one folder (inner) and two files (one.txt, two.txt). Its size is matched
    // loosely, by form.
    const Case cases[] = {
        {"a.txt", "File Node", R"(^4 KB \( 2 KB Actual Size \)$)"},
        {"docs", "Folder Node", R"(^\S+ K?B, 1 Folders Node / 2 Files Node$)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FS_Node* node = Child(Root(*w), c.title);
        Select(*w, node);
        // Called directly, the action works on the selected row, so each case must select its node
        // first.
        w->doubleDataAction(nullptr);
        EXPECT_EQ(w->outlet<platform::kit::TextField>(QStringLiteral("FPTitleField"))->text(),
                  QLatin1String(c.title));
        EXPECT_EQ(text("FPKindField"), QLatin1String(c.kind));
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.size)).match(text("FPSizeField")).hasMatch())
            << text("FPSizeField").toStdString();
        // asctime ends its text with a newline that the label does not show, so one is added to
        // the label's side. It also reuses a static buffer, which is why the result is turned into
        // a QString at once.
        EXPECT_EQ(text("FPCreatedField") + u'\n',
                  QString::fromLatin1(std::asctime(creationDate(node))));
        EXPECT_EQ(text("FPModifiedField") + u'\n',
                  QString::fromLatin1(std::asctime(modifiedDate(node))));
        EXPECT_EQ(text("FPOriginalField"), QString::fromUtf8(GetFullPathNameNode(node)));
        w->FPCancelAction(nullptr);
    }
    // The imported node is checked apart from the table because its origin is a fixed text and not
    // a path, and the label's colour is checked too.
    Select(*w, imported);
    w->doubleDataAction(nullptr);
    EXPECT_EQ(text("FPOriginalField"), QStringLiteral("Imported String"));
    EXPECT_TRUE(w->outlet<QLabel>(QStringLiteral("FPOriginalField"))->styleSheet().contains("red"));
    w->FPCancelAction(nullptr);
}

// Renames through the sheet this time: first to a title that clashes, then to a free one, and
// finally removes the root. One counter runs through all three steps, so its total also shows that
// the refused rename counted for nothing.
TEST_F(DataEditingTest, ARenameOntoAClashingTitleKeepsTheOldOneAndRemovingTheRootLeavesUntitled) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {File("a.txt"), File("b.txt")});
    ChangeCounter changes(*w);
    Select(*w, Child(Root(*w), "b.txt"));
    w->doubleDataAction(nullptr);
    // "A.TXT" differs from the sibling "a.txt" only in case, which is enough for a clash.
    w->outlet<platform::kit::TextField>(QStringLiteral("FPTitleField"))->setText("A.TXT");
    w->FPOkAction(nullptr);
    EXPECT_EQ(Titles(Root(*w)), (QStringList{"a.txt", "b.txt"}));
    // OK closes the sheet even when the title is refused; the old title simply stays.
    EXPECT_FALSE(platform::kit::Sheet::isAttached(w->outlet<QDialog>(QStringLiteral("FPPanel"))));
    Select(*w, Child(Root(*w), "b.txt"));
    w->doubleDataAction(nullptr);
    w->outlet<platform::kit::TextField>(QStringLiteral("FPTitleField"))->setText("c.txt");
    w->FPOkAction(nullptr);
    EXPECT_EQ(Titles(Root(*w)), (QStringList{"a.txt", "c.txt"}));
    // Two renames were confirmed and one took effect, so the count is 1.
    EXPECT_EQ(changes.count, 1);

    // The root does not leave the tree when it is deleted. It stays as an empty node with the
    // default title, which is why Root can still be asked for below.
    Select(*w, Root(*w));
    w->DLremoveDataItem(nullptr);
    EXPECT_STREQ(GetTitleNode(Root(*w)), "Untitled");
    EXPECT_EQ(GetNumberOfChildren(Root(*w)), 0U);
    EXPECT_EQ(changes.count, 2) << "emptying the layout marks the document edited";
    EXPECT_FALSE(w->outlet<QPushButton>(QStringLiteral("removeDataTrackButton"))->isEnabled());
}

// A folder and its own files chosen together with Shift+End and deleted: the files go before
// the folder, the window hears of the removal once, and the Delete button follows the count.
TEST_F(DataEditingTest, AFolderAndItsFilesChosenTogetherAreDeletedInOneGo) {
    // The checks after the Delete follow with no waiting, so the 2002 chosen items (the folder,
    // its 2000 files and x.txt) must fit in the Delete's first turn. Raising this number past that
    // batch would make them fail.
    constexpr int kFiles = 2000;
    const QString many = Folder("many");
    for (int i = 0; i < kFiles; ++i)
        std::ofstream((many + QStringLiteral("/f%1.txt").arg(i)).toStdString());
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {many, File("x.txt")});
    OutlineView& outline = *OutlineOf(*w);
    // The files become rows, and so can be chosen, only once their folder is open.
    outline.expandItem(reinterpret_cast<platform::kit::OutlineItem>(Child(Root(*w), "many")));
    ASSERT_EQ(outline.numberOfRows(), kFiles + 3);  // the root, many and its files, x.txt
    int removals = 0;
    // The address of the counter serves as the observer's key. The lambda refers to that local
    // variable, so the observer must be removed before the test returns. The cast makes the sender
    // the same QObject pointer that is matched on posting.
    NotificationCenter::defaultCenter().addObserver(&removals, gui::PYQ_FilesRemovedNotification,
                                                    static_cast<QObject*>(&outline),
                                                    [&](const auto&) { ++removals; });
    // Row 1 is the folder, and Shift+End extends the selection to the last row: the folder, 2000
    // files and x.txt make kFiles + 2. The root, row 0, stays out.
    Click(outline, 1);
    QTest::keyClick(&outline, Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(outline.numberOfSelectedRows(), kFiles + 2);
    auto* remove = w->outlet<QPushButton>(QStringLiteral("removeDataTrackButton"));
    EXPECT_TRUE(remove->isEnabled());
    // Created after the selecting, so that the count covers the Delete alone.
    ChangeCounter changes(*w);
    w->DLremoveDataItem(nullptr);
    EXPECT_EQ(GetNumberOfChildren(Root(*w)), 0U);
    // Only the root's row is left. Had the folder gone before its files, the removal would still
    // have held nodes whose parent was no longer in the tree.
    EXPECT_EQ(outline.numberOfRows(), 1);
    EXPECT_EQ(outline.numberOfSelectedRows(), 0);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(changes.count, 1);
    NotificationCenter::defaultCenter().removeObserver(&removals);
}

// More items than the Delete's first turn takes: they go a batch per turn, the lowest rows
// first, each turn leaving the outline showing the tree; meanwhile the window takes no other
// edit and holds a save back. The files are links to one file.
TEST_F(DataEditingTest, ADeleteOfMoreItemsThanATurnTakesGoesInTurnsTheWindowBusyMeanwhile) {
    // The 500 extra files make the numbers below: kFiles - 1 files are chosen, which is the first
    // batch and 499 more. After the first turn those 499 and the unchosen f00000.txt remain, 500
    // in the folder.
    constexpr int kFiles = static_cast<int>(gui::BaseLayoutWinCtlr::kFirstRemovalBatch) + 500;
    // One real file is made and the other names are hard links to it, which spares creating
    // thousands of files. A hard link must stay on the same file system, which holds here as they
    // share one folder.
    const QByteArray first = QFile::encodeName(File("many/f00000.txt"));
    for (int i = 1; i < kFiles; ++i) {
        // Padding to five digits makes the order by title the order by number, which the checks on
        // the first and last remaining titles rely on.
        const QString title = QStringLiteral("many/f%1.txt").arg(i, 5, 10, QLatin1Char('0'));
        const QByteArray link = QFile::encodeName(Path(title));
        ASSERT_EQ(::link(first.constData(), link.constData()), 0);
    }
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {Path("many"), File("x.txt")});
    OutlineView& outline = *OutlineOf(*w);
    FS_Node* many = Child(Root(*w), "many");
    outline.expandItem(reinterpret_cast<platform::kit::OutlineItem>(many));
    ASSERT_EQ(outline.numberOfRows(), kFiles + 3);  // the root, many and its files, x.txt
    int removals = 0;
    NotificationCenter::defaultCenter().addObserver(&removals, gui::PYQ_FilesRemovedNotification,
                                                    static_cast<QObject*>(&outline),
                                                    [&](const auto&) { ++removals; });
    // Row 0 is the root, row 1 the folder and row 2 f00000.txt, so the selection starts at
    // f00001.txt. Shift+End takes it down to x.txt, and Shift+Up gives that last row back.
    Click(outline, 3);
    QTest::keyClick(&outline, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(&outline, Qt::Key_Up, Qt::ShiftModifier);  // all but f00000.txt and x.txt
    ASSERT_EQ(outline.numberOfSelectedRows(), kFiles - 1);
    ChangeCounter changes(*w);
    bool saved = false;
    // The first batch is taken out inside this call; the later ones need the event loop. The
    // checks up to the wait therefore see the state between two turns, and nothing among them may
    // process events.
    w->DLremoveDataItem(nullptr);

    ASSERT_TRUE(w->isWorking(Work::Removing));
    EXPECT_TRUE(w->layoutIsBusy());
    // The callback notes how many files are left at the moment it runs, not merely that it ran. If
    // it came between two turns, more than one file would remain and saved would stay false.
    w->afterWork(Work::Removing, [&] { saved = GetNumberOfChildren(many) == 1; });
    EXPECT_FALSE(saved);
    // The bottom rows went first, so what remains is the top of the list without a gap: f00000.txt
    // to f00499.txt.
    EXPECT_EQ(GetNumberOfChildren(many), 500U);
    EXPECT_EQ(Titles(many).front(), "f00000.txt");
    EXPECT_EQ(Titles(many).back(), "f00499.txt");
    EXPECT_EQ(outline.numberOfRows(), 500 + 3);
    // This also moves the selection away while the Delete is running. The remaining files must
    // still go, so the Delete has to work from what was chosen when it began and not from the
    // present selection.
    Select(*w, Child(Root(*w), "x.txt"));
    w->DLremoveDataItem(nullptr);  // refused: x.txt stays
    Until([&] { return !w->isWorking(Work::Removing); }, "the Delete's last turn");

    EXPECT_TRUE(saved) << "the save waiting ran once the last item was out";
    EXPECT_EQ(Titles(many), QStringList{"f00000.txt"});
    EXPECT_EQ(Titles(Root(*w)), (QStringList{"many", "x.txt"}));
    // The root, many with its one file, and x.txt.
    EXPECT_EQ(outline.numberOfRows(), 4);
    EXPECT_FALSE(w->layoutIsBusy());
    // The notification and the change are counted for the Delete as a whole, however many turns it
    // needed.
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(changes.count, 1);
    NotificationCenter::defaultCenter().removeObserver(&removals);
}

// ---- new folders and adding ----

TEST_F(DataEditingTest, NewFoldersAreNumberedWithoutABlank) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    for (int i = 0; i < 3; ++i) {
        // A folder left selected would receive the next one inside it, where no title clashes, and
        // no numbering would be seen.
        OutlineOf(*w)->deselectAll();  // each at the top, beside the last
        w->DLnewDataItem(nullptr);
    }
    // The first folder carries no number and the second carries 1, so the number counts the
    // clashes and not the folders.
    EXPECT_EQ(Titles(Root(*w)),
              (QStringList{"New Folder String", "New Folder String1", "New Folder String2"}));
    // Into the selected folder.
    Select(*w, Child(Root(*w), "New Folder String1"));
    w->DLnewDataItem(nullptr);
    // Titles have to differ only among siblings: inside the empty folder the plain name is free
    // again, although the same name stands one level up.
    EXPECT_EQ(Titles(Child(Root(*w), "New Folder String1")), QStringList{"New Folder String"});
}

// A new folder enters the totals the tree keeps as it takes it, never walked again: the items
// and the size shown are what a walk counts.
TEST_F(DataEditingTest, ANewFolderEntersTheTotalsAWalkCounts) {
    File("Folder/inner.bin", 3000);
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    // Two items are chosen, so Folder enters as an item of the root and cannot itself become the
    // root.
    Add(*w, {Folder("Folder"), File("lone.bin", 5)});
    Select(*w, Child(Root(*w), "Folder"));
    w->DLnewDataItem(nullptr);
    ASSERT_EQ(Titles(Child(Root(*w), "Folder")), (QStringList{"inner.bin", "New Folder String"}));
    uint32_t folders = 0;
    uint32_t files = 0;
    uint64_t data = 0;
    uint64_t rsrc = 0;
    // Walks the whole tree and writes the sums through the pointers. The totals that the window
    // keeps are then compared with these, so a new folder that was added to the tree but not to
    // the running totals would show as a difference.
    TreeInfo(w->DLgetDataTreeRef(), &folders, &files, &data, &rsrc, true);
    // Folder and the new folder inside it; with inner.bin and lone.bin that makes the 4 items on
    // the label. The root is not counted.
    EXPECT_EQ(folders, 2u);
    EXPECT_EQ(w->totalFilesFolders, uint64_t{folders} + files);
    EXPECT_EQ(w->totalSize, data + rsrc);
    EXPECT_EQ(w->outlet<QLabel>(QStringLiteral("totalFilesField"))->text(), "4Items String");
}

// When the folder becomes the root, the root takes its title and holds its files directly, with no
// level between. The table breaks one condition at a time: the switch, a single choice, and a
// plain folder instead of a package.
TEST_F(DataEditingTest, OneFolderForAnEmptyLayoutBecomesTheRootWhenTheSwitchIsOn) {
    File("Photos/p1.jpg");
    File("Photos/p2.jpg");
    File("Tool.app/Contents/Info.plist");
    struct Case {
        const char* name;
        bool switchOn;
        QStringList chosen;
        const char* rootTitle;
        QStringList rootItems;
    };
    const Case cases[] = {
        {"one folder", true, {"Photos"}, "Photos", {"p1.jpg", "p2.jpg"}},
        {"switch off", false, {"Photos"}, "Untitled", {"Photos"}},
        {"with a second item", true, {"Photos", "Tool.app"}, "Untitled", {"Photos", "Tool.app"}},
        {"a package", true, {"Tool.app"}, "Untitled", {"Tool.app"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the window opens, so that the window finds the value whether it reads the
        // switch on opening or on adding.
        platform::kit::UserDefaults::standard().setBoolForKey(c.switchOn,
                                                              gui::PYQFolderReplaceCDKey);
        // A new window for each case gives an empty layout, without which the replacement could
        // not take place.
        auto w = OpenWindow<ReferenceDataWinCtlr>();
        QStringList paths;
        for (const QString& name : c.chosen)
            paths << Path(name);
        Add(*w, paths);
        EXPECT_STREQ(GetTitleNode(Root(*w)), c.rootTitle);
        EXPECT_EQ(Titles(Root(*w)), c.rootItems);
    }
    // The defaults object is shared by the whole process, so a value left here would change how
    // later tests add a single folder.
    platform::kit::UserDefaults::standard().removeObjectForKey(gui::PYQFolderReplaceCDKey);
}

// README has no extension and is placed between two files that pass, so stopping at the first
// refusal would lose b.txt.
TEST_F(DataEditingTest, AFileTheFilterRefusesIsSkippedAndTheLaterOnesAreAdded) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    w->dataTree()->setNewFilter(QStringLiteral("txt"));
    Add(*w, {File("a.txt"), File("README"), File("b.txt")});
    EXPECT_EQ(Titles(Root(*w)), (QStringList{"a.txt", "b.txt"}));
}

// More chosen files than are checked at once go to the adding's worker: those the filter
// takes enter, and each one left out (by the filter, absent, a pipe) is told to the layout
// once, in the order chosen, to be named when the adding ends.
TEST_F(DataEditingTest, ManyChosenFilesAreCheckedOffTheWindowAndEachLeftOutOneToldOnce) {
    using gui::LeftOutReason;
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    w->dataTree()->setNewFilter(QStringLiteral("txt"));
    // The pipe's title ends in .txt, so the filter lets it through and it has to be turned away
    // for its kind. A check that opened it for reading would hang, as opening a pipe blocks until
    // a writer comes.
    ASSERT_EQ(::mkfifo(Path("pipe.txt").toLocal8Bit().constData(), 0600), 0);
    QStringList chosen;
    QStringList entered;
    std::vector<std::pair<QString, LeftOutReason>> refused;
    for (int i = 0; i < 400; ++i) {
        // True for 50, 150, 250 and 350, so four of the 400 files are refused by the filter and
        // 396 enter.
        const bool other = i % 100 == 50;
        const QString name =
            QStringLiteral("f%1.%2").arg(i, 3, 10, QChar(u'0')).arg(other ? "bin" : "txt");
        chosen << File(name);
        if (other)
            refused.emplace_back(chosen.back(), LeftOutReason::kFilter);
        else
            entered << name;
        // The absent path and the pipe stand in the middle of the choice. The expected refusals
        // are therefore f050, f150, absent.txt, pipe.txt, f250, f350, and grouping them by reason
        // would not match.
        if (i == 200) {
            chosen << Path("absent.txt") << Path("pipe.txt");
            refused.emplace_back(Path("absent.txt"), LeftOutReason::kMissing);
            refused.emplace_back(Path("pipe.txt"), LeftOutReason::kNotRegular);
        }
    }
    Add(*w, chosen);
    EXPECT_EQ(Titles(Root(*w)), entered);
    // Comparing the whole vector checks the paths, the reasons and the order, and that none is
    // told twice.
    EXPECT_EQ(w->dataTree()->record.refused, refused);
}

// The adding keeps the tree's totals as it goes; the total shown is what a walk counts, a
// file added on its own included.
TEST_F(DataEditingTest, TheTotalSizeCountsFilesAddedOnTheirOwnAndInFolders) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {File("lone.bin", 3000), File("Folder/inner.bin", 5)});
    // inner.bin is now in the layout twice, once on its own and once inside its folder, and both
    // count. This is why 5 appears twice in the lower bound below. As the layout is no longer
    // empty, Folder enters as an ordinary item.
    Add(*w, {Folder("Folder")});
    uint64_t walked = 0;
    // Null is passed for the counts that are not wanted here.
    TreeInfo(w->DLgetDataTreeRef(), nullptr, nullptr, &walked, nullptr, true);
    // Each file rounds up to the tree's blocks.
    EXPECT_GE(walked, 3000u + 5u + 5u);
    EXPECT_EQ(w->totalSize, walked);
}

TEST_F(DataEditingTest, TheOpenPanelsOfferTheFilterTypes) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    // One type name has to give four: the long and the short spelling, each in upper and lower
    // case, so that files named either way can be chosen.
    w->dataFilterType = QStringLiteral("TIFF");
    w->DLaddDataItem(nullptr);
    w->DLaddPictureItem(nullptr);
    // The panels are not up as soon as the two calls return, so both are waited for. They are then
    // told apart by the order of the calls: data first, pictures second.
    Until([&] { return panels.shown().size() == 2; }, "two panels");
    EXPECT_EQ(panels.shown()[0].allowedTypes, (QStringList{"", "TIFF", "TIF", "tiff", "tif"}));
    // JPEG files by each of their names.
    EXPECT_EQ(panels.shown()[1].allowedTypes, (QStringList{"", "jpg", "jpeg", "jpe"}));
}

// ---- totals and formats ----

TEST_F(DataEditingTest, TheTotalLineOfCDExtraAndMixedModeWindows) {
    // 1536000 bytes are 750 blocks of 2048, chosen so that both totals below come out in round
    // steps.
    const QString data = File("data.bin", 1536000);
    auto extra = OpenWindow<ReferenceCDExtraWinCtlr>();
    auto mixed = OpenWindow<ReferenceMixedModeWinCtlr>();
    // The two window types differ, and the braced list needs a single type, hence the casts to
    // their common base.
    for (ReferenceWinCtlr* w : {static_cast<ReferenceWinCtlr*>(extra.get()),
                                static_cast<ReferenceWinCtlr*>(mixed.get())}) {
        Add(*w, {data});
        // The audio time is set by hand in place of adding tracks; the refresh then works out the
        // line from it and the data.
        w->totalTimeInSeconds = 100;
        w->DLrefreshData();
    }
    // CD Extra shows time: at 75 blocks a second the 750 data blocks are 10 seconds, and with the
    // 100 seconds of audio that is 110, or 1:50.
    EXPECT_EQ(extra->outlet<QLabel>(QStringLiteral("totalSizeTextField"))->text(), "Total: 1:50");
    // Mixed mode shows size: 100 seconds are 7500 blocks, at 2048 bytes each 15360000 bytes. With
    // the 1536000 of data that is 16896000, which divided by 1048576 gives 16.1.
    EXPECT_EQ(mixed->outlet<QLabel>(QStringLiteral("totalSizeTextField"))->text(),
              "Total: 16.1 MB");
    EXPECT_EQ(mixed->outlet<QLabel>(QStringLiteral("totalFilesField"))->text(), "1Items String");
}

// The first part goes through the formats in one window, so each case also checks that the
// controls left by the one before are set anew. The later parts look at what a switch does to a
// CD-ROM XA choice, to the drawer's tab and in a CD Extra window.
TEST_F(DataEditingTest, EachFormatSetsTheOptionControls) {
    struct Case {
        int format;
        bool drawerUsable;  // Options enabled
        bool isoNames;      // Apple extensions and the four names
        bool xa;            // CD-ROM XA enabled
        bool dvdVideo;
    };
    // The number is both the pop-up's item tag and the value stored in formatType. 64 comes first
    // because it alone turns dvdVideo on, and the next case must then turn it off. Only 256 and
    // 512 allow CD-ROM XA.
    const Case cases[] = {
        {64, false, false, false, true}, {1, false, false, false, false},
        {2, false, false, false, false}, {16, true, false, false, false},
        {32, true, false, false, false}, {48, true, false, false, false},
        {257, true, true, false, false}, {258, true, true, false, false},
        {513, true, true, false, false}, {514, true, true, false, false},
        {769, true, true, false, false}, {770, true, true, false, false},
        {256, true, true, true, false},  {512, true, true, true, false},
    };
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    auto* popUp = w->outlet<PopUpButton>(QStringLiteral("formatButton"));
    auto* xa = w->outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // A missing tag stops the test here, since the action would otherwise run with the
        // previous case's item still selected.
        ASSERT_TRUE(popUp->selectItemWithTag(c.format));
        w->toggleFormat(popUp);
        EXPECT_EQ(w->formatType, static_cast<uint32_t>(c.format));
        EXPECT_EQ(w->outlet<QPushButton>(QStringLiteral("dataOptionsButton"))->isEnabled(),
                  c.drawerUsable);
        // The controls in the drawer are compared only for formats with which it can be opened;
        // for the others their state is left open.
        if (c.drawerUsable) {
            EXPECT_EQ(xa->isEnabled(), c.xa);
            EXPECT_EQ(w->outlet<QWidget>(QStringLiteral("ISO9660_addAppleExtSwitch"))->isEnabled(),
                      c.isoNames);
            EXPECT_EQ(w->outlet<QWidget>(QStringLiteral("ISO9660_systemNameField"))->isEnabled(),
                      c.isoNames);
        }
        EXPECT_EQ(w->dataTree()->dvdVideo, c.dvdVideo);
    }

    // After a hybrid CD-ROM XA stays off when switching back.
    popUp->selectItemWithTag(512);
    w->toggleFormat(popUp);
    // setChecked changes the box but is not a user's click, so the action is called by hand
    // afterwards to carry the choice into the window.
    xa->setChecked(true);
    w->DLtoggleCDXAMode(xa);
    EXPECT_TRUE(w->useCDXAFormat);
    popUp->selectItemWithTag(514);
    w->toggleFormat(popUp);
    // The box and the stored flag must both go off. A flag left on behind a disabled box would go
    // on acting with no way to see or clear it.
    EXPECT_FALSE(xa->isChecked());
    EXPECT_FALSE(w->useCDXAFormat);
    popUp->selectItemWithTag(512);
    w->toggleFormat(popUp);
    // Going back makes the box usable again but does not bring the earlier choice back; it has to
    // be made anew.
    EXPECT_FALSE(xa->isChecked());
    EXPECT_TRUE(xa->isEnabled());

    // A UDF format shows the previous-session tab.
    popUp->selectItemWithTag(16);
    w->toggleFormat(popUp);
    EXPECT_EQ(w->outlet<platform::kit::TabView>(QStringLiteral("ISO9660_iso9660TabView"))
                  ->identifierOfSelectedItem(),
              "2");

    // The CD Extra window keeps CD-ROM XA disabled.
    auto extra = OpenWindow<ReferenceCDExtraWinCtlr>();
    // 512 is used because it is one of the two formats that enable the box in a data window, so
    // here it is the window's kind that keeps it off.
    auto* extraPopUp = extra->outlet<PopUpButton>(QStringLiteral("formatButton"));
    extraPopUp->selectItemWithTag(512);
    extra->toggleFormat(extraPopUp);
    EXPECT_FALSE(extra->outlet<QCheckBox>(QStringLiteral("ISO9660_cdromXASwitch"))->isEnabled());
}

// ---- ISO 9660 names ----

TEST_F(DataEditingTest, TheISONamesKeepTheirLimits) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    // Does what leaving the field would do: sets the text and posts the end-of-editing
    // notification with the field as sender. It returns the text then left in the field, which the
    // window may have changed.
    auto end = [&](const char* field, const QString& text) {
        auto* edit = w->outlet<platform::kit::TextField>(QString::fromLatin1(field));
        edit->setText(text);
        NotificationCenter::defaultCenter().post(
            platform::kit::kControlTextDidEndEditingNotification, static_cast<QObject*>(edit));
        return edit->text();
    };
    struct Case {
        const char* field;
        QString* stored;
        int limit;
    };
    // The limits are the lengths of these fields in an ISO 9660 volume descriptor. The stored
    // pointers lead into the window's own members, so the table is usable only while the window
    // lives.
    const Case cases[] = {{"ISO9660_volumeSetNameField", &w->ISO9660_volumeSetNameStr, 128},
                          {"ISO9660_systemNameField", &w->ISO9660_systemNameStr, 32},
                          {"ISO9660_publisherNameField", &w->ISO9660_publisherNameStr, 128},
                          {"ISO9660_preparerNameField", &w->ISO9660_preparerNameStr, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        // Exactly as long as the limit allows, so this and the text one character longer below
        // test both sides of the boundary.
        const QString fits(c.limit, u'N');
        EXPECT_EQ(end(c.field, fits), fits);
        EXPECT_EQ(*c.stored, fits);
        const size_t before = alerts.shown().size();
        // Too long a name is not cut to fit. The field is emptied while the stored name stays, so
        // for this moment the two differ.
        EXPECT_EQ(end(c.field, fits + u'X'), QString());
        EXPECT_EQ(*c.stored, fits) << "the previous name stays";
        ASSERT_EQ(alerts.shown().size(), before + 1);
        EXPECT_EQ(alerts.shown().back().title, "String Too Long Title");
        EXPECT_EQ(alerts.shown().back().message, "String Too Long");
        QCoreApplication::processEvents();  // the alert answered
    }
    // Not while a sheet is attached.
    auto* sheet = w->outlet<QDialog>(QStringLiteral("FPPanel"));
    platform::kit::Sheet::begin(sheet, w->window(), {});
    // 33 characters are one over the system name's limit. With a sheet up the field is still
    // emptied, but no alert is shown.
    const size_t before = alerts.shown().size();
    EXPECT_EQ(end("ISO9660_systemNameField", QString(33, u'S')), QString());
    EXPECT_EQ(alerts.shown().size(), before);
    platform::kit::Sheet::end(sheet, 0);
}

// ---- MP3 CD ----

class Mp3EditingTest : public DataEditingTest {
  protected:
    // Puts a manager with a made-up volume in place of the global one. The free space is whatever
    // the test says, while the volume's folder is a real one in which files can be made. The tests
    // call this before opening a window.
    void UseTemporaryFolders(uint64_t freeBytes) {
        auto volumes = std::make_shared<testsupport::FakeVolumes>();
        volumes->Add(7, "Scratch", Folder("volume"), freeBytes);
        gui::tmpFolderMgr =
            std::make_unique<TempFolderMgr>(TempFolderMgr::kApplicationFolderName, volumes,
                                            platform::kit::UserDefaults::standard());
    }
    // The manager is global and would otherwise outlive the test. A derived destructor runs before
    // the base's, so it is gone before the base fixture takes down what it owns.
    ~Mp3EditingTest() override { gui::tmpFolderMgr.reset(); }
};

// Three kinds of file take three ways: the MP3 is listed as it is, the wave file is listed under
// an .mp3 title and queued for encoding, and the .m4a is handed over for conversion and not listed
// yet.
TEST_F(Mp3EditingTest, AWaveFileIsListedAsMp3SizedATenthAndQueued) {
    UseTemporaryFolders(uint64_t{1} << 40);
    auto w = OpenWindow<ReferenceMp3WinCtlr>();
    int conversions = 0;
    NotificationCenter::defaultCenter().addObserver(this, gui::PYQ_ConvertingAACToAIFFNotification,
                                                    static_cast<QObject*>(OutlineOf(*w)),
                                                    [&](const auto&) { ++conversions; });
    // Calls the panel's completion directly with the chosen paths and the OK code, so no panel has
    // to be shown. The extension in capitals checks that case does not matter.
    w->DLopenMp3PanelDidEnd({File("x.wav", 50000000), File("loud.MP3", 1000), File("song.m4a")},
                            platform::kit::kOKButton);
    NotificationCenter::defaultCenter().removeObserver(this);
    ReferenceMp3LayoutModel& model = *w->mp3Tree();
    EXPECT_EQ(Titles(Root(*w)), (QStringList{"loud.MP3", "x.mp3"}));
    FS_Node* wave = Child(Root(*w), "x.mp3");
    // The estimate for the output, not the size of the source: 50000000 / 10.
    EXPECT_EQ(dataActualSizeNode(wave), 5000000U);
    ASSERT_EQ(model.nodesToEncodeArray(), std::vector<FS_Node*>{wave});
    // Its output is named and made only when it is encoded.
    EXPECT_TRUE(model.encodeNodeDict()[wave].isEmpty());
    // The play list holds the queued file along with the finished one, so its place in the order
    // is fixed before it is encoded.
    EXPECT_EQ(SizeOfList(model.listRef()), 2U);
    EXPECT_EQ(model.conversions, QStringList{Path("song.m4a")});
    EXPECT_EQ(conversions, 1);
}

TEST_F(Mp3EditingTest, NoTemporarySpaceShowsTheAlertAndDropsTheLaterPaths) {
    UseTemporaryFolders(0);
    auto w = OpenWindow<ReferenceMp3WinCtlr>();
    // a.mp3 needs no temporary space and is in before the trouble starts. b.wav needs some and
    // finds none, and that ends the adding, so c.mp3 is dropped although it needs none either.
    w->DLopenMp3PanelDidEnd({File("a.mp3", 10), File("b.wav", 1000), File("c.mp3", 10)},
                            platform::kit::kOKButton);
    EXPECT_EQ(Titles(Root(*w)), QStringList{"a.mp3"});
    ASSERT_FALSE(alerts.shown().empty());
    EXPECT_EQ(alerts.shown().back().title, "Not Enough Space");
    EXPECT_EQ(alerts.shown().back().message, "Not Enough Cache Space");
}

// Deleting a folder must also clear what the model holds for the files inside it: the queue, the
// output paths and the play list. An output file is deleted from disk only if it lies in the
// temporary folder.
TEST_F(Mp3EditingTest, RemovingAFolderDeletesOnlyItsOutputsInsideTheTemporaryFolder) {
    UseTemporaryFolders(uint64_t{1} << 40);
    auto w = OpenWindow<ReferenceMp3WinCtlr>();
    File("album/one.mp3", 10);
    File("album/two.mp3", 10);
    w->DLopenMp3PanelDidEnd({Path("album"), File("keep.mp3", 10)}, platform::kit::kOKButton);
    // A chosen folder is read by a worker, so its nodes do not exist yet when the call returns.
    Until([&] { return !w->isReadingFolders(); }, "the chosen folder read");
    FS_Node* album = Child(Root(*w), "album");
    ASSERT_NE(album, nullptr);
    FS_Node* one = Child(album, "one.mp3");
    FS_Node* two = Child(album, "two.mp3");
    ReferenceMp3LayoutModel& model = *w->mp3Tree();
    // The manager makes this file itself, so it lies where outputs belong; it must exist now, or
    // its absence later would prove nothing.
    const QString inside = gui::tmpFolderMgr->getTempFilePathBySizeDesiredName(10);
    ASSERT_TRUE(QFile::exists(inside));
    // Named like the temporary folder, but elsewhere.
    const QString crafted = File("VYRPYQ_TEMPDIR_1456AHG/evil.mp3", 5);
    // The encoding state is written by hand, as though both files were queued with their outputs
    // named. This allows a path that the manager would not have given out.
    model.encodeNodeDict()[one] = inside;
    model.encodeNodeDict()[two] = crafted;
    model.nodesToEncodeArray() = {one, two};
    AppendItem(model.listRef(), one);
    AppendItem(model.listRef(), two);

    // Only the folder is selected, so its files have to be found by going down through it.
    Select(*w, album);
    w->DLremoveMp3Item(nullptr);
    EXPECT_FALSE(QFile::exists(inside));
    EXPECT_TRUE(QFile::exists(crafted));
    EXPECT_TRUE(model.encodeNodeDict().empty());
    EXPECT_TRUE(model.nodesToEncodeArray().empty());
    EXPECT_EQ(SizeOfList(model.listRef()), 1U);  // keep.mp3
    EXPECT_EQ(Titles(Root(*w)), QStringList{"keep.mp3"});
}

// Half of a play list longer than the Delete's first turn: the files go a batch per turn,
// the play list and the tree agreeing after each, and the list keeps the rest in its own
// order (here the reverse of the titles').
TEST_F(Mp3EditingTest, ADeleteOfHalfALongPlayListGoesInTurnsAndKeepsTheRestInItsOrder) {
    UseTemporaryFolders(uint64_t{1} << 40);
    auto w = OpenWindow<ReferenceMp3WinCtlr>();
    ReferenceMp3LayoutModel& model = *w->mp3Tree();
    // Half the list is chosen, and that is 100 files more than the first turn takes, so a second
    // turn is certain.
    constexpr int kHalf = static_cast<int>(gui::BaseLayoutWinCtlr::kFirstRemovalBatch) + 100;
    const QByteArray source = QFile::encodeName(File("song.mp3", 10));
    // The tree is built directly, with nodes that share one source file, in place of reading
    // thousands of files from disk. Added with no parent, album lands at the top.
    FS_Node* album = initNode(nullptr, "album", nullptr, false);
    ASSERT_EQ(AddTreeNode(w->DLgetDataTreeRef(), album, nullptr), 0);
    std::vector<FS_Node*> files;
    for (int i = 0; i < 2 * kHalf; ++i) {
        const QByteArray title = 's' + QByteArray::number(i).rightJustified(5, '0') + ".mp3";
        files.push_back(initNode(source.constData(), title.constData(), nullptr, false));
        ASSERT_EQ(AddTreeNode(w->DLgetDataTreeRef(), files.back(), album), 0);
    }
    // Appended backwards, so the play list's order differs from the tree's. Were they alike, a
    // list rebuilt from the tree would go unnoticed.
    for (auto file = files.rbegin(); file != files.rend(); ++file)
        AppendItem(model.listRef(), *file);
    w->DLrefreshData();
    OutlineView& outline = *OutlineOf(*w);
    outline.expandItem(reinterpret_cast<platform::kit::OutlineItem>(album));
    // Rows 0 and 1 are the root and album, so rows 2 to kHalf + 1 are the first kHalf files. They
    // are selected as one range, straight in the selection model.
    outline.selectionModel()->select(
        QItemSelection(outline.indexAtVisibleRow(2), outline.indexAtVisibleRow(kHalf + 1)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_EQ(outline.numberOfSelectedRows(), kHalf);
    w->DLremoveMp3Item(nullptr);

    ASSERT_TRUE(w->isWorking(Work::Removing));
    // The first turn has already run, so files are gone though the work is not over. How many is
    // left open, but the play list must have lost just as many.
    EXPECT_LT(GetNumberOfChildren(album), static_cast<uint32_t>(2 * kHalf));
    EXPECT_EQ(SizeOfList(model.listRef()), GetNumberOfChildren(album));
    Until([&] { return !w->isWorking(Work::Removing); }, "the Delete's last turn");
    // The first half by title was deleted, and in the reversed list that is the back half. What
    // remains is therefore the front of the reversed sequence, compared by node pointer.
    const std::vector<FS_Node*> kept(files.rbegin(), files.rbegin() + kHalf);
    std::vector<FS_Node*> listed;
    for (uint32_t entry = 0; entry < SizeOfList(model.listRef()); ++entry)
        listed.push_back(NodeAtIndex(model.listRef(), entry));
    EXPECT_EQ(listed, kept);
    EXPECT_EQ(GetNumberOfChildren(album), static_cast<uint32_t>(kHalf));
    EXPECT_EQ(GetChildNodeAtIndex(album, 0), files[kHalf]);
}

// ---- the previous-session question ----

TEST_F(DataEditingTest, ThePreviousSessionQuestionIsAskedOnlyForARewritableDVDWithData) {
    // The defaults describe a disc and layout for which the question is asked. Each row that
    // expects no question changes a single condition, so a failing row names the condition at
    // fault.
    struct Case {
        const char* name;
        uint8_t mediaType = 1, dvdSpec = 3;
        uint32_t flags = 1;
        uint8_t status = 2;
        uint32_t format = 512;
        uint16_t tracks = 1;
        bool listLoaded = false, sheet = false;
        bool asked = true;
    };
    const Case cases[] = {
        {.name = "DVD-RW with ISO 9660"},
        {.name = "DVD+RW with UDF", .dvdSpec = 5, .flags = 0x10},
        {.name = "DVD-RAM", .dvdSpec = 7},
        {.name = "a CD", .mediaType = 0, .asked = false},
        {.name = "DVD-R", .dvdSpec = 2, .asked = false},
        {.name = "HFS on the disc", .flags = 0x100, .asked = false},
        {.name = "closed disc", .status = 1, .asked = false},
        {.name = "HFS layout", .format = 1, .asked = false},
        {.name = "HFS+ layout", .format = 2, .asked = false},
        {.name = "DVD-Video layout", .format = 64, .asked = false},
        {.name = "no tracks", .tracks = 0, .asked = false},
        {.name = "sessions listed", .listLoaded = true, .asked = false},
        {.name = "a sheet up", .sheet = true, .asked = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto w = OpenWindow<ReferenceDataWinCtlr>();
        // The record is released with free in the deleter below, not with delete, to match how it
        // is allocated. The shared pointer holds it as const, hence the cast there.
        GDT_DiscInfo* disc = engine::queries::NewDiscInfo(c.tracks);
        disc->mediaType = c.mediaType;
        disc->dvdSpec = c.dvdSpec;
        disc->dvdUsedSpaceFlags = c.flags;
        disc->discStatus = c.status;
        w->dstDriveRef = kImageFileDeviceRef;
        w->discInfo = gui::SharedDiscInfo(
            disc, [](const GDT_DiscInfo* d) { std::free(const_cast<GDT_DiscInfo*>(d)); });
        w->formatType = c.format;
        // Stands for a session list that has already been read; the question would then offer
        // nothing new.
        if (c.listLoaded)
            w->ISO9660SessionInfo = static_cast<TNC_ISO9660Session*>(std::calloc(1, 512));
        auto* sheet = w->outlet<QDialog>(QStringLiteral("FPPanel"));
        if (c.sheet)
            platform::kit::Sheet::begin(sheet, w->window(), {});
        // The alerts add up over the cases, so each one is judged by the difference and not by the
        // total.
        const size_t before = alerts.shown().size();
        // Takes the place of a real drop: the window is told that files have arrived in its
        // outline, which is the moment at which it decides whether to ask.
        NotificationCenter::defaultCenter().post(gui::PYQ_FilesDroppedNotification,
                                                 static_cast<QObject*>(OutlineOf(*w)));
        EXPECT_EQ(alerts.shown().size(), before + (c.asked ? 1 : 0));
        if (c.asked) {
            EXPECT_EQ(alerts.shown().back().title, "Import Previous Session Title");
            EXPECT_EQ(alerts.shown().back().buttons, (QStringList{"OK", "Cancel"}));
        }
        if (c.sheet)
            platform::kit::Sheet::end(sheet, 0);
    }
}

// ---- the busy mark ----

TEST_F(DataEditingTest, EveryEditWaitsWhileTheBurnChecksHoldTheLayout) {
    // Sets the busy mark by hand and then tries each kind of edit: adding, a new folder, renaming,
    // deleting, the format, the filter and an ISO 9660 name. The mark needs no running work behind
    // it, so the test alone decides when it goes.
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    Add(*w, {File("a.txt")});
    const uint32_t format = w->formatType;
    ChangeCounter changes(*w);
    w->setWorking(Work::SizePass, true);

    Add(*w, {File("b.txt")});
    w->DLnewDataItem(nullptr);
    Select(*w, Child(Root(*w), "a.txt"));
    w->doubleDataAction(nullptr);
    w->outlet<platform::kit::TextField>(QStringLiteral("FPTitleField"))->setText("renamed.txt");
    w->FPOkAction(nullptr);
    Select(*w, Child(Root(*w), "a.txt"));
    w->DLremoveDataItem(nullptr);
    auto* formats = w->outlet<PopUpButton>(QStringLiteral("formatButton"));
    // The pop-up has already moved to the new item when its action runs, as after a user's choice.
    // Refusing the format is thus not enough: the pop-up must also be put back, or it would show a
    // format the layout does not have.
    formats->selectItemWithTag(256);
    w->toggleFormat(formats);
    auto* filter = w->outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
    filter->setCurrentText("txt");
    w->dataFilterChange(filter);
    auto* name = w->outlet<platform::kit::TextField>(QStringLiteral("ISO9660_systemNameField"));
    // The same holds for the text field: the typed text must give way to the stored name, which is
    // still empty.
    name->setText("SYS");
    NotificationCenter::defaultCenter().post(platform::kit::kControlTextDidEndEditingNotification,
                                             static_cast<QObject*>(name));

    EXPECT_EQ(Titles(Root(*w)), QStringList{"a.txt"});
    EXPECT_EQ(w->formatType, format);
    EXPECT_EQ(formats->tagOfSelectedItem(), static_cast<int>(format));
    EXPECT_EQ(w->dataTree()->record.filter, "All");
    EXPECT_EQ(w->ISO9660_systemNameStr, QString());
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(changes.count, 0);

    // Once the mark is gone the same call works and is counted, which shows that the zero above
    // came from the mark and not from a deaf counter.
    w->setWorking(Work::SizePass, false);
    w->DLnewDataItem(nullptr);
    EXPECT_EQ(changes.count, 1);
}

// ---- a folder of thousands of files ----

TEST_F(DataEditingTest, AFolderOfThousandsOfFilesIsReadOffTheMainThread) {
    constexpr int kFiles = 4000;
    const QString big = Folder("big");
    for (int i = 0; i < kFiles; ++i)
        std::ofstream((big + QStringLiteral("/f%1.txt").arg(i)).toStdString());
    auto w = OpenWindow<ReferenceDataWinCtlr>();

    // Cancelled from the progress sheet: nothing is added.
    w->DLopenDataPanelDidEnd({big}, platform::kit::kOKButton);
    // The call returns with the reading still under way, which is what leaves time to cancel.
    EXPECT_TRUE(w->isReadingFolders());
    w->PSImageCancel(nullptr);
    // Cancelling only asks the reader to stop; it must have ended before the tree is looked at and
    // before the same folder is chosen again.
    Until([&] { return !w->isReadingFolders(); }, "the reader stopped");
    EXPECT_EQ(GetNumberOfChildren(Root(*w)), 0U);

    // The window keeps serving events while the folder is read; the outline shows it after.
    w->DLopenDataPanelDidEnd({big}, platform::kit::kOKButton);
    // The timer below has an interval of zero, so it fires whenever the event loop is free. If the
    // main thread did the reading, no tick would come in between.
    int ticks = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    // Declared after the variables its handler refers to, so it is destroyed before them and
    // cannot fire on dead ones.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        // restart returns the time since the last tick and starts again from zero, so the largest
        // value is the longest time the main thread was held.
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    ticker.start(0);
    Until([&] { return !w->isReadingFolders(); }, "the folder read");
    QTest::qWait(20);  // a tick after the outline was built
    EXPECT_GT(ticks, 0);
    // The outline is built on the main thread from what the walk brought in: a figure, not a
    // limit (timing is the benchmarks' business).
    RecordProperty("longest_main_thread_gap_ms", static_cast<int>(longestGap));
    FS_Node* folder = Child(Root(*w), "big");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(GetNumberOfChildren(folder), static_cast<uint32_t>(kFiles));
    // The folder counts as an item beside its 4000 files; the root does not.
    EXPECT_EQ(w->outlet<QLabel>(QStringLiteral("totalFilesField"))->text(),
              QStringLiteral("%1Items String").arg(kFiles + 1));
}

// Files chosen by the hundreds (a panel's Select All) are every one added, in their order,
// handed to the layout in turns: the window answers between them, and each turn's files are
// shown (the outline reloaded, the change told) once, not file by file. Long names alike.
TEST_F(DataEditingTest, ManyChosenFilesAreAllAddedInTurnsEachTurnShownOnce) {
    // The two rows differ in both number and length of the names, so turns that depended on how
    // much text the paths hold would be tried as well. 200 bytes stay under the usual limit of 255
    // for a file name.
    const struct {
        const char* folder;
        int files;
        int nameBytes;
    } cases[] = {{"short", 1500, 9}, {"long", 600, 200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        QStringList paths, names;
        for (int i = 0; i < c.files; ++i) {
            QString name = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
            // Fills the name up to its length: five digits and four characters for .txt leave 9 -
            // 5 - 4 = 0 to fill for the short ones and 191 for the long. The digits come first, so
            // the order by title is the order of choosing.
            name += QString(c.nameBytes - name.size() - 4, u'n') + QStringLiteral(".txt");
            names << name;
            paths << File(QString::fromLatin1(c.folder) + u'/' + name);
        }
        auto w = OpenWindow<ReferenceDataWinCtlr>();
        ChangeCounter changes(*w);
        w->DLopenDataPanelDidEnd(paths, platform::kit::kOKButton);
        EXPECT_TRUE(w->isReadingFolders());
        Until([&] { return !w->isReadingFolders(); }, "the chosen files added");
        EXPECT_EQ(Titles(Root(*w)), names);
        // One row for each file and one for the root, so the outline has caught up with the last
        // turn.
        EXPECT_EQ(OutlineOf(*w)->numberOfRows(), c.files + 1);
        EXPECT_GE(changes.count, 1);
        // The bound is loose, 375 for the short names and 150 for the long, so the size of a turn
        // may change without touching the test, while telling the change file by file would go far
        // past it.
        EXPECT_LT(changes.count, c.files / 4);
    }
}

}  // namespace dataeditingtest
}  // namespace projectwindowtest
