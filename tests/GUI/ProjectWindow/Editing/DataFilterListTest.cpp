// The data file-type filter: its list edited in the sheet and stored, and the pop-up.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include "Platform/Kit/Core/Defaults/UserDefaults.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/GUI/ProjectWindow/Editing/DataEditingFixture.h"

namespace projectwindowtest {
namespace dataeditingtest {

using platform::kit::PopUpButton;

// ---- the filter list ----

TEST_F(DataEditingTest, TheFilterListIsEditedNumberedAndStored) {
    // The fixture's window starts with the list asserted below, "All" first and "Edit..." last;
    // the edits in this test take place between these two.
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    auto* table = w->outlet<platform::kit::TableView>(QStringLiteral("dataFilterView"));
    const QStringList start = w->dataFilterArray;
    ASSERT_EQ(start, (QStringList{"All", "doc", "txt", "Edit..."}));

    w->dataFilterAdd(nullptr);
    EXPECT_EQ(w->dataFilterArray, (QStringList{"All", "doc", "txt", "???", "Edit..."}));
    EXPECT_EQ(table->selectedRow(), 2);
    EXPECT_TRUE(table->isEditing());
    // Typed into the cell the Add button opened.
    auto* editor = table->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    // "doc" is already in the list, so the entry gets the first free number and becomes "doc1".
    editor->setText(QStringLiteral("doc"));
    QTest::keyClick(editor, Qt::Key_Return);
    Until([&] { return w->dataFilterArray.contains("doc1"); }, "the new entry named");
    EXPECT_FALSE(table->isEditing());
    w->dataFilterAdd(nullptr);
    // This goes straight to the data source without an editor. Row 3 is array entry 4; "doc" and
    // "doc1" are both taken, so the name becomes "doc2".
    table->dataSource()->tableViewSetObjectValueForTableColumnRow(*table, "doc", "FileTypes", 3);
    EXPECT_EQ(w->dataFilterArray, (QStringList{"All", "doc", "txt", "doc1", "doc2", "Edit..."}));
    // Its own text keeps it.
    table->dataSource()->tableViewSetObjectValueForTableColumnRow(*table, "doc1", "FileTypes", 2);
    EXPECT_EQ(w->dataFilterArray.at(3), "doc1");
    auto* popUp = w->outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
    EXPECT_EQ(popUp->itemText(popUp->count() - 1), "Edit...");

    // Close with an unnamed entry left.
    w->dataFilterAdd(nullptr);
    // Closing drops the placeholder and sets the filter back to "All" in the pop-up, in the window
    // and in the record of the data tree, which must agree.
    w->dataFilterClose(nullptr);
    EXPECT_FALSE(w->dataFilterArray.contains("???"));
    EXPECT_EQ(popUp->titleOfSelectedItem(), "All");
    EXPECT_EQ(w->dataFilterType, "All");
    EXPECT_EQ(w->dataTree()->record.filter, "All");

    // Stored at once; an independent reader agrees.
    ASSERT_TRUE(platform::kit::UserDefaults::standard().flush());
    // The flush has to come first, since the other process sees only what is in the file at this
    // path.
    const QString store = platform::kit::UserDefaults::standard().storePath();
    // With -c, Python puts the code's first argument in sys.argv[1], so the store path follows the
    // script. The entries are joined with bars to compare content and order in one string.
    QProcess python;
    python.start("python3", {"-c",
                             "import plistlib,sys\n"
                             "print('|'.join(plistlib.load(open(sys.argv[1],'rb'))"
                             "['Data Filter List']))",
                             store});
    ASSERT_TRUE(python.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              "All|doc|txt|doc1|doc2|Edit...")
        << python.readAllStandardError().toStdString();

    // Remove takes the selected entry.
    table->selectRow(2);
    EXPECT_TRUE(w->outlet<QPushButton>(QStringLiteral("dataFilterRemoveButton"))->isEnabled());
    // Row 2 is array entry 3, so "doc1" goes. "doc2" keeps its number, as the remaining entries
    // are not renumbered.
    w->dataFilterRemove(nullptr);
    EXPECT_EQ(w->dataFilterArray, (QStringList{"All", "doc", "txt", "doc2", "Edit..."}));
}

TEST_F(DataEditingTest, TheFilterPopUpChoosesTheFilterOrOpensTheSheet) {
    auto w = OpenWindow<ReferenceDataWinCtlr>();
    auto* popUp = w->outlet<PopUpButton>(QStringLiteral("dataFilterButton"));
    popUp->setCurrentText("txt");
    // The action is called by hand with the pop-up as sender, and the chosen text must reach the
    // record of the tree.
    w->dataFilterChange(popUp);
    EXPECT_EQ(w->dataTree()->record.filter, "txt");
    popUp->setCurrentText("Edit...");
    w->dataFilterChange(popUp);
    EXPECT_TRUE(platform::kit::Sheet::isAttached(w->outlet<QDialog>("dataFilterPanel")));
    // "Edit..." is a command and not a filter: choosing it opens the sheet and leaves the earlier
    // choice "txt" in force.
    EXPECT_EQ(w->dataFilterType, "txt");
    w->dataFilterClose(nullptr);
    // Closing the sheet goes back to "All" even when another filter was chosen before it opened.
    EXPECT_EQ(w->dataFilterType, "All");
}

}  // namespace dataeditingtest
}  // namespace projectwindowtest
