/*
 * Drives the table and outline views over in-memory sources and checks what comes back through the
 * model, the selection, the accessibility interfaces and the cell editors. The fixtures add
 * columns, then attach the source; a test changes the source's fields to refuse, lock or disable
 * rows and reads the effect through adapter indexes. Writes are checked in the source itself, as
 * recorded edits or changed rows and names. A notification recorder has to be created after the
 * setup steps whose notifications should not count. Tests that open an editor show the view first,
 * find the editor under the viewport and run the event loop until its value arrives.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"
#include "tests/Platform/Kit/Widgets/TestSources.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;
using testsupport::NotificationRecorder;
using testsupport::Row;
using testsupport::RowsSource;
using testsupport::TreeSource;

// Delivers one left-button event synchronously. The held buttons follow Qt's convention: a press
// or double-click includes the button that caused it, while a release reports the state
// afterwards, so it passes NoButton.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Gives each test a fresh three-column table over three rows, with the same object as data source
// and delegate. The source is declared before the table, so it is destroyed after it and the table
// never outlives what it points to.
class TableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Kind and editability are left at their defaults here; the tests rely on this column
        // refusing edits.
        table.addTableColumn({QStringLiteral("Track"), QStringLiteral("#")});
        table.addTableColumn(
            {QStringLiteral("Title"), QStringLiteral("Title"), ColumnKind::Text, true});
        table.addTableColumn(
            {QStringLiteral("Use"), QStringLiteral("Use"), ColumnKind::CheckBox, true});
        table.setDataSource(&source);
        table.setDelegate(&source);
    }
    // Looks the column up by identifier, so the tests do not depend on column positions.
    QModelIndex At(int row, const QString& column) {
        return table.adapter()->index(row, table.columnWithIdentifier(column));
    }

    RowsSource source{{{QStringLiteral("Intro"), true},
                       {QStringLiteral("Song"), false},
                       {QStringLiteral("Outro"), false}}};
    TableView table;
};

TEST_F(TableTest, ShowsTheDataSourcesValuesByColumnIdentifier) {
    TableModel* model = table.adapter();
    ASSERT_EQ(model->rowCount(), 3);
    // Track numbers count from one while rows count from zero, so row 1 shows "2".
    EXPECT_EQ(model->data(At(1, QStringLiteral("Track")), Qt::DisplayRole), QStringLiteral("2"));
    EXPECT_EQ(model->data(At(2, QStringLiteral("Title")), Qt::DisplayRole),
              QStringLiteral("Outro"));
    EXPECT_EQ(model->data(At(0, QStringLiteral("Use")), Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model->data(At(1, QStringLiteral("Use")), Qt::CheckStateRole), Qt::Unchecked);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole), QStringLiteral("Title"));
}

TEST_F(TableTest, EditsReachTheDataSource) {
    TableModel* model = table.adapter();
    // Both writes go through setData, the path an editor's commit takes, and each must return true
    // as well as reach the source.
    EXPECT_TRUE(model->setData(At(1, QStringLiteral("Use")), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(
        model->setData(At(2, QStringLiteral("Title")), QStringLiteral("Coda"), Qt::EditRole));
    // The track number is not editable.
    EXPECT_FALSE(model->setData(At(0, QStringLiteral("Track")), QStringLiteral("9"), Qt::EditRole));
    // The refused track number left no record, so there are two edits and not three.
    ASSERT_EQ(source.edits.size(), 2u);
    EXPECT_EQ(source.edits[0].column, QStringLiteral("Use"));
    EXPECT_EQ(source.edits[0].row, 1);
    // Qt::Checked has the value 2, but the source is handed 1 for a ticked box.
    EXPECT_EQ(source.edits[0].value, 1);
    EXPECT_EQ(source.edits[1].value, QStringLiteral("Coda"));
    EXPECT_TRUE(model->flags(At(1, QStringLiteral("Use"))).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_TRUE(model->flags(At(1, QStringLiteral("Title"))).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model->flags(At(1, QStringLiteral("Track"))).testFlag(Qt::ItemIsEditable));
}

TEST_F(TableTest, WillDisplayCellDressesTheCell) {
    // The delegate dresses row 2 only; row 1 is read alongside it to show that the dressing does
    // not leak into other rows.
    source.disabled = {2};
    TableModel* model = table.adapter();
    EXPECT_FALSE(model->flags(At(2, QStringLiteral("Title"))).testFlag(Qt::ItemIsEnabled));
    EXPECT_TRUE(model->flags(At(1, QStringLiteral("Title"))).testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(model->data(At(2, QStringLiteral("Title")), Qt::ForegroundRole).value<QColor>(),
              QColor(Qt::gray));
    EXPECT_FALSE(model->data(At(1, QStringLiteral("Title")), Qt::ForegroundRole).isValid());
    // The source holds false for row 2, so the tick seen here comes from the delegate's dressing
    // and wins over the stored value.
    EXPECT_EQ(model->data(At(2, QStringLiteral("Use")), Qt::CheckStateRole), Qt::Checked);
    EXPECT_EQ(model->data(At(1, QStringLiteral("Use")), Qt::CheckStateRole), Qt::Unchecked);
}

TEST_F(TableTest, RefusedRowsStayUnselectable) {
    source.unselectable = {1};
    // The refusal holds for a single row selected from code too: nothing is selected, which
    // selectedRow reports as -1.
    table.selectRow(1);
    EXPECT_EQ(table.selectedRow(), -1);
    table.selectAll();
    EXPECT_EQ(table.selectedRowIndexes(), (QList<int>{0, 2}));
    // The refused row splits the band into two ranges, one per run of rows taken.
    EXPECT_EQ(table.selectionModel()->selection().size(), 2);
    EXPECT_EQ(table.numberOfSelectedRows(), 2);
}

// As a click does: the selection model is handed the one cell the pointer was on.
TEST_F(TableTest, ACellOfAnyColumnSelectsItsRow) {
    source.unselectable = {1};
    NotificationRecorder recorder({kTableViewSelectionDidChangeNotification});
    for (const QString& column : {QStringLiteral("Track"), QStringLiteral("Title"),
                                  QStringLiteral("Use")}) {
        SCOPED_TRACE(column.toStdString());
        table.deselectAll();
        // No Rows flag is passed, so widening the one cell to its whole row is left to the table's
        // side.
        table.selectionModel()->select(At(2, column), QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(table.selectedRowIndexes(), (QList<int>{2}));
        // ClearAndSelect still clears when the new row is refused: row 2 is dropped and nothing
        // takes its place.
        table.selectionModel()->select(At(1, column), QItemSelectionModel::ClearAndSelect);
        EXPECT_EQ(table.selectedRowIndexes(), (QList<int>{}));
    }
    // Each of the three passes selects row 2 from an empty selection, which gives at least three
    // changes; the clearing steps may add more, hence a lower bound.
    EXPECT_GE(recorder.count(kTableViewSelectionDidChangeNotification), 3);
}

// A row drawn disabled reads as disabled to assistive tools, cell by cell, whichever way they
// reach its cells; the other rows stay enabled.
TEST_F(TableTest, DisabledRowsReadAsDisabled) {
    source.disabled = {1};
    // The interface belongs to Qt's accessibility cache, so the test does not delete it.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTableInterface* cells = accessible->tableInterface();
    ASSERT_NE(cells, nullptr);
    ASSERT_EQ(cells->rowCount(), 3);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < cells->columnCount(); ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << " column " << column);
            QAccessibleInterface* cell = cells->cellAt(row, column);
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->state().disabled, row == 1);
            EXPECT_EQ(cell->parent(), accessible);
            // The child index is taken from indexOfChild and not computed from row and column,
            // since a table's children may include header cells. The round trip has to end at the
            // same interface.
            EXPECT_EQ(accessible->child(accessible->indexOfChild(cell)), cell);
            EXPECT_EQ(cells->cellAt(row, column), cell);  // the same cell each time
            ASSERT_NE(cell->tableCellInterface(), nullptr);
            EXPECT_EQ(cell->tableCellInterface()->rowIndex(), row);
        }
    }
    EXPECT_EQ(cells->cellAt(1, 1)->text(QAccessible::Name), QStringLiteral("Song"));
    // A row no longer disabled reads as enabled again.
    source.disabled = {};
    // The source changed without a reload, so the state has to be worked out when asked for, not
    // kept from the earlier call.
    EXPECT_FALSE(cells->cellAt(1, 1)->state().disabled);
}

// An assistive tool's Toggle on a row's cell ticks the row's box as a click does, and again
// unticks it; rows selected by code or keys keep their boxes as they were.
TEST_F(TableTest, AnAccessibleToggleTicksTheRowsBox) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&table);
    ASSERT_NE(accessible, nullptr);
    ASSERT_NE(accessible->tableInterface(), nullptr);
    const int use = table.columnWithIdentifier(QStringLiteral("Use"));
    // An ASSERT inside this lambda leaves only the lambda, not the test, so the checks after each
    // call still run when a toggle fails.
    const auto toggle = [&](int row, int column) {
        QAccessibleInterface* cell = accessible->tableInterface()->cellAt(row, column);
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell->actionInterface(), nullptr);
        ASSERT_TRUE(cell->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::toggleAction()));
        cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    };
    const auto ticked = [&](int row) {
        return table.adapter()->data(At(row, QStringLiteral("Use")), Qt::CheckStateRole) ==
               Qt::Checked;
    };
    toggle(1, use);
    EXPECT_TRUE(ticked(1));
    // Toggling also selects the row, as a click on it would.
    EXPECT_TRUE(table.isRowSelected(1));
    toggle(1, use);
    EXPECT_FALSE(ticked(1));
    // The action is sent to the Title cell, yet the box in the Use column changes: the toggle
    // belongs to the row, not to the cell it was sent to.
    toggle(2, table.columnWithIdentifier(QStringLiteral("Title")));
    EXPECT_TRUE(ticked(2));
    // Three toggles make three edits: row 1 on, row 1 off, row 2 on.
    ASSERT_EQ(source.edits.size(), 3u);
    EXPECT_EQ(source.edits[0].column, QStringLiteral("Use"));

    // Selections of every other kind leave the boxes alone.
    table.selectRow(0);
    // The second argument extends the selection, so row 0 stays selected beside row 1.
    table.selectRow(1, true);
    table.deselectRow(1);
    table.setCurrentIndex(At(2, QStringLiteral("Title")));
    table.selectAll();
    table.clearSelection();
    // Row 0 was ticked by the fixture and row 2 by the last toggle, so the boxes read on, off, on,
    // and the edit count is still three.
    EXPECT_TRUE(ticked(0));
    EXPECT_FALSE(ticked(1));
    EXPECT_TRUE(ticked(2));
    EXPECT_EQ(source.edits.size(), 3u);
}

TEST_F(TableTest, OneSelectionNotificationPerChange) {
    NotificationRecorder recorder({kTableViewSelectionDidChangeNotification});
    table.selectRow(0);
    table.selectRow(0);  // no change
    table.selectRow(2, true);
    table.deselectRow(0);
    table.deselectAll();
    table.deselectAll();  // no change
    // Six calls give four notifications: row 0 selected, row 2 added, row 0 removed, row 2
    // cleared. The repeated selectRow(0) and the second deselectAll change nothing and stay
    // silent.
    EXPECT_EQ(recorder.count(kTableViewSelectionDidChangeNotification), 4);
    EXPECT_EQ(recorder.received().front().object, &table);
}

TEST_F(TableTest, ReloadKeepsTheSelectedRowsThatRemain) {
    table.selectRow(1);
    // Created after selectRow, so that the first selection is not counted.
    NotificationRecorder recorder({kTableViewSelectionDidChangeNotification});
    source.rows.push_back(Row{QStringLiteral("Bonus")});
    table.reloadData();
    EXPECT_EQ(table.selectedRow(), 1);
    EXPECT_EQ(table.numberOfRows(), 4);
    // The reload must not clear and restore the selection visibly: a selection that survives
    // unchanged sends nothing.
    EXPECT_EQ(recorder.count(kTableViewSelectionDidChangeNotification), 0);
    // One row is left, so selected row 1 no longer exists. The reload drops it and announces that
    // change once.
    source.rows.resize(1);
    table.reloadData();
    EXPECT_EQ(table.selectedRow(), -1);
    EXPECT_EQ(recorder.count(kTableViewSelectionDidChangeNotification), 1);
}

TEST_F(TableTest, ClickAndDoubleClickRunTheActions) {
    int clicks = 0;
    int doubles = 0;
    table.setAction([&](QObject* sender) {
        EXPECT_EQ(sender, &table);
        ++clicks;
    });
    table.setDoubleAction([&](QObject*) { ++doubles; });
    // The view's signals are emitted directly, without mouse events, so each action is tested by
    // itself. One count apiece also shows that doubleClicked does not run the single-click action.
    emit table.clicked(At(0, QStringLiteral("Title")));
    emit table.doubleClicked(At(0, QStringLiteral("Title")));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
}

TEST_F(TableTest, PopUpCellsShowTitlesAndWriteTheChosenIndexThroughTheDataSource) {
    // The last two lists run in parallel, titles and their tags: index 2 is "Video" with tag 30.
    // The source stores the index, not the tag.
    table.addTableColumn(
        {QStringLiteral("Kind"),
         QStringLiteral("Kind"),
         ColumnKind::PopUp,
         true,
         {QStringLiteral("Audio"), QStringLiteral("Data"), QStringLiteral("Video")},
         {10, 20, 30}});
    source.rows[1].kind = 1;
    TableModel* model = table.adapter();
    const int kind = table.columnWithIdentifier(QStringLiteral("Kind"));
    EXPECT_EQ(model->data(At(0, QStringLiteral("Kind")), Qt::DisplayRole), QStringLiteral("Audio"));
    EXPECT_EQ(model->data(At(1, QStringLiteral("Kind")), Qt::DisplayRole), QStringLiteral("Data"));
    // The same cell answers by role: the title for display, the index for editing.
    EXPECT_EQ(model->data(At(1, QStringLiteral("Kind")), Qt::EditRole), 1);
    source.rows[2].kind = 7;  // out of range: shows nothing
    EXPECT_EQ(model->data(At(2, QStringLiteral("Kind")), Qt::DisplayRole), QString());
    // With three items the valid indexes are 0 to 2. Both 3 and -1 are turned away before the
    // source hears of them, so no edit is recorded.
    EXPECT_FALSE(model->setData(At(0, QStringLiteral("Kind")), 3, Qt::EditRole));
    EXPECT_FALSE(model->setData(At(0, QStringLiteral("Kind")), -1, Qt::EditRole));
    EXPECT_TRUE(source.edits.empty());

    // Edited as a person does: the cell's menu shows the chosen item and takes another.
    table.show();
    // The column comes first and the row second, the reverse of a model index.
    ASSERT_TRUE(table.editColumnRow(kind, 1));
    auto* menu = table.viewport()->findChild<PopUpButton*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->count(), 3);
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_EQ(menu->tagOfItem(2), 30);
    // Setting the index stands for the choice and activated for the user confirming it; the signal
    // is emitted by hand because no real menu is opened.
    menu->setCurrentIndex(2);
    emit menu->activated(2);
    // The write may arrive through the event loop, so the test waits for the source to change
    // before it reads the edits.
    ASSERT_TRUE(testsupport::pumpUntil([&] { return source.rows[1].kind == 2; }));
    ASSERT_EQ(source.edits.size(), 1u);
    EXPECT_EQ(source.edits[0].column, QStringLiteral("Kind"));
    EXPECT_EQ(source.edits[0].value, 2);
    EXPECT_EQ(model->data(At(1, QStringLiteral("Kind")), Qt::DisplayRole), QStringLiteral("Video"));
    // Choosing an item also has to close the editor.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return !table.isEditing(); }));
}

TEST_F(TableTest, EachRowIsAskedWhetherItMayBeEditedAndEditsStartFromCode) {
    source.locked = {1};
    TableModel* model = table.adapter();
    const int title = table.columnWithIdentifier(QStringLiteral("Title"));
    EXPECT_TRUE(model->flags(At(0, QStringLiteral("Title"))).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(model->flags(At(1, QStringLiteral("Title"))).testFlag(Qt::ItemIsEditable));
    // A locked row loses its check box as well as its text editing, though both columns are
    // editable.
    EXPECT_FALSE(model->flags(At(1, QStringLiteral("Use"))).testFlag(Qt::ItemIsUserCheckable));
    EXPECT_FALSE(model->setData(At(1, QStringLiteral("Title")), QStringLiteral("x"), Qt::EditRole));
    EXPECT_TRUE(source.edits.empty());

    table.show();
    // Three different refusals: a locked row, a column that is not editable, and row 9 of a table
    // with three rows. None of them may leave an editor open.
    EXPECT_FALSE(table.editColumnRow(title, 1));
    EXPECT_FALSE(table.editColumnRow(table.columnWithIdentifier(QStringLiteral("Track")), 0));
    EXPECT_FALSE(table.editColumnRow(title, 9));
    EXPECT_FALSE(table.isEditing());
    ASSERT_TRUE(table.editColumnRow(title, 2));
    // Starting an edit from code moves the selection to the edited row.
    EXPECT_EQ(table.selectedRow(), 2);
    auto* field = table.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("Outro"));
    field->setText(QStringLiteral("Finale"));
    // Return commits the text; setText alone only changes the field.
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return source.rows[2].title == u"Finale"; }));
}

TEST_F(TableTest, DoubleClickOnAnEditableCellRunsTheDoubleActionInsteadOfEditing) {
    int doubles = 0;
    table.setDoubleAction([&](QObject*) { ++doubles; });
    table.show();
    // The cell's rectangle is read after the window is exposed, when the layout is settled.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    // The row is selected beforehand because a click on a selected row is what can start an edit,
    // the case the double-click has to suppress.
    table.selectRow(0);
    const QPoint cell = table.visualRect(At(0, QStringLiteral("Title"))).center();
    // What a window system delivers for a double-click: the second press comes as DblClick.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        SendMouse(table.viewport(), type, cell);
    EXPECT_EQ(doubles, 1);
    // Nothing starts editing later either (a second click's delayed edit is dropped).
    testsupport::pumpUntil([] { return false; }, 2 * QApplication::doubleClickInterval());
    // The predicate above never holds, so the wait runs its full length, twice the double-click
    // interval, long enough for a delayed edit to show itself.
    EXPECT_FALSE(table.isEditing());
    EXPECT_EQ(table.viewport()->findChild<QLineEdit*>(), nullptr);

    // A single further click on the selected row may edit it.
    SendMouse(table.viewport(), QEvent::MouseButtonPress, cell);
    SendMouse(table.viewport(), QEvent::MouseButtonRelease, cell);
    // This guards the check above: editing by click does work here, so the earlier absence of an
    // editor was due to the double-click.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return table.isEditing(); }));
    EXPECT_EQ(doubles, 1);
}

// Builds a small tree of numbered items, each added as parent, number, name and whether it is a
// folder, with 0 as the parent at the top. Fully expanded, the rows run 10, 20, 30, 21, 11. The
// tree is declared before the view so that it outlives it.
class OutlineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Disc/ { Docs/ { Deep/ { file.txt } , read.me }, top.txt }
        tree.add(0, 10, QStringLiteral("Docs"), true);
        tree.add(0, 11, QStringLiteral("top.txt"), false);
        tree.add(10, 20, QStringLiteral("Deep"), true);
        tree.add(10, 21, QStringLiteral("read.me"), false);
        tree.add(20, 30, QStringLiteral("file.txt"), false);
        outline.addTableColumn({QStringLiteral("Name"), QStringLiteral("Name")});
        outline.setDataSource(&tree);
    }
    TreeSource tree;
    OutlineView outline;
};

TEST_F(OutlineTest, ThreeLevelsWithParentsRememberedAsChildrenAreAsked) {
    EXPECT_EQ(outline.numberOfRows(), 2);
    // The outer folder is opened first, since item 20 gets a row only once its parent is open.
    outline.expandItem(10);
    outline.expandItem(20);
    EXPECT_EQ(outline.numberOfRows(), 5);
    EXPECT_EQ(outline.itemAtRow(1), 20u);
    EXPECT_EQ(outline.itemAtRow(2), 30u);
    EXPECT_EQ(outline.itemAtRow(3), 21u);
    EXPECT_EQ(outline.parentForItem(30), 20u);
    EXPECT_EQ(outline.parentForItem(20), 10u);
    EXPECT_EQ(outline.parentForItem(10), kRootItem);
    // Levels count from zero at the top: 10 is at 0, 20 at 1 and 30 at 2.
    EXPECT_EQ(outline.levelForItem(30), 2);
    const QModelIndex deep = outline.adapter()->indexOfKnown(30);
    EXPECT_EQ(outline.adapter()->data(deep, Qt::DisplayRole), QStringLiteral("file.txt"));
    EXPECT_EQ(outline.adapter()->itemOf(outline.adapter()->parent(deep)), 20u);
    EXPECT_FALSE(outline.adapter()->hasChildren(outline.indexForItem(11)));
}

TEST_F(OutlineTest, ReloadKeepsExpandedFoldersAndSelection) {
    outline.expandItem(10);
    outline.expandItem(20);
    outline.selectItem(21);
    // Closing and reopening the inner folder checks that the reload follows the latest state and
    // not a leftover of the first expansion.
    outline.collapseItem(20);
    outline.expandItem(20);
    tree.add(0, 12, QStringLiteral("new.txt"), false);
    ASSERT_TRUE(outline.isItemExpanded(20));
    NotificationRecorder recorder({kOutlineViewSelectionDidChangeNotification});
    outline.reloadData();
    EXPECT_TRUE(outline.isItemExpanded(10));
    EXPECT_TRUE(outline.isItemExpanded(20));
    // Five rows were showing and new.txt adds one at the top level.
    EXPECT_EQ(outline.numberOfRows(), 6);
    EXPECT_EQ(outline.selectedItems(), std::vector<OutlineItem>{21});
    EXPECT_EQ(recorder.count(kOutlineViewSelectionDidChangeNotification), 0);
    outline.collapseItem(10);
    outline.reloadData();
    EXPECT_FALSE(outline.isItemExpanded(10));
    // Closing item 10 hides 20, 30 and 21 with it, leaving the top-level items 10, 11 and 12.
    EXPECT_EQ(outline.numberOfRows(), 3);
}

// A reload asks for the expanded items, not for every row: a large folder beside them costs
// nothing, whether the expanded items keep their rows or moved.
TEST_F(OutlineTest, ReloadAsksForTheExpandedItemsNotForEveryRow) {
    // The files take numbers 1000 to 50999, clear of the other items in the tree.
    constexpr OutlineItem kFirstFile = 1000;
    constexpr int kFiles = 50000;
    for (int i = 0; i < kFiles; ++i)
        tree.add(0, kFirstFile + static_cast<OutlineItem>(i), QStringLiteral("f%1").arg(i), false);
    tree.add(0, 40, QStringLiteral("zz"), true);  // the last row
    tree.add(40, 41, QStringLiteral("inside"), false);
    struct Case {
        const char* name;
        bool moveRows;  // an item comes in at the top, so every row moves one down
        int mostAsks;
    };
    // Ten asks are far too few to walk 50000 files, so a full scan fails the first case. When rows
    // have moved, the items must be found again, and the limit of 100020 allows about two asks per
    // file.
    for (const Case& c : {Case{"rows kept", false, 10}, Case{"rows moved", true, 2 * kFiles + 20}}) {
        SCOPED_TRACE(c.name);
        outline.expandItem(10);
        outline.expandItem(20);
        outline.expandItem(40);
        if (c.moveRows)
            tree.children[0].insert(tree.children[0].begin(), 50);
        // Reset just before the reload, so that asks made while expanding are not counted.
        tree.childAsks = 0;
        outline.reloadData();
        EXPECT_LE(tree.childAsks, c.mostAsks);
        for (OutlineItem folder : {10u, 20u, 40u})
            EXPECT_TRUE(outline.isItemExpanded(folder)) << folder;
    }
    outline.collapseItem(40);
    tree.childAsks = 0;
    outline.reloadData();
    // A closed folder must not be searched for, so the small limit holds again even with item 40
    // at the far end of the list.
    EXPECT_LE(tree.childAsks, 10);
    EXPECT_FALSE(outline.isItemExpanded(40));
    EXPECT_TRUE(outline.isItemExpanded(20));
}

TEST_F(OutlineTest, DelegateRefusesExpandingAndSelecting) {
    // Refuses one item per question: 10 may not be expanded and 11 may not be selected.
    struct Refusing : OutlineDelegate {
        bool outlineViewShouldExpandItem(OutlineView&, OutlineItem item) override {
            return item != 10;
        }
        bool outlineViewShouldSelectItem(OutlineView&, OutlineItem item) override {
            return item != 11;
        }
    } delegate;
    outline.setDelegate(&delegate);
    outline.expandItem(10);
    EXPECT_FALSE(outline.isItemExpanded(10));
    outline.selectItem(11);
    EXPECT_TRUE(outline.selectedItems().empty());
    // The two answers are independent: item 10 cannot be expanded but can still be selected.
    outline.selectItem(10);
    EXPECT_EQ(outline.selectedItems(), std::vector<OutlineItem>{10});
    // The delegate is local to this test while the outline belongs to the fixture and is destroyed
    // later, so it has to be detached here.
    outline.setDelegate(nullptr);
}

TEST_F(OutlineTest, DraggedItemsDropOnAFolderOrRetargetedToTheTop) {
    outline.expandItem(10);
    outline.registerForDraggedTypes({testsupport::kRowsType});
    OutlineModel* model = outline.adapter();
    const QModelIndexList dragged{outline.indexForItem(21), outline.indexForItem(11)};
    // mimeData hands its result to the caller, so the test owns it and reuses it for all three
    // drops.
    const std::unique_ptr<QMimeData> data(model->mimeData(dragged));
    ASSERT_NE(data, nullptr);
    // Row -1 means on the parent itself, and any other row means between its children. "Proposed"
    // is what the source was asked about and "dropped" is where the drop went; they differ only
    // for the file, which cannot hold items and is retargeted to the root.
    const struct {
        const char* name;
        QModelIndex parent;
        int row;
        std::pair<OutlineItem, int> proposed;
        std::pair<OutlineItem, int> dropped;
    } cases[] = {
        {"on a folder", outline.indexForItem(20), -1, {20, -1}, {20, -1}},
        {"between two children", outline.indexForItem(10), 1, {10, 1}, {10, 1}},
        {"on a file, moved to the top", outline.indexForItem(11), -1, {11, -1}, {kRootItem, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(model->dropMimeData(data.get(), Qt::MoveAction, c.row, 0, c.parent)) << c.name;
        EXPECT_EQ(tree.proposed, c.proposed) << c.name;
        EXPECT_EQ(tree.dropped, c.dropped) << c.name;
    }
    // The items arrive in the order they were listed for the drag, 21 before 11.
    EXPECT_EQ(tree.droppedItems, (QVariantList{21ull, 11ull}));
}

TEST_F(OutlineTest, ItemsAreAskedWhetherTheyMayBeRenamedAndEditsStartFromCode) {
    // A separate view is needed because the fixture's Name column is not editable. It reads the
    // same tree, which as a fixture member outlives this local.
    OutlineView editable;
    editable.addTableColumn(
        {QStringLiteral("Name"), QStringLiteral("Name"), ColumnKind::Text, true});
    tree.locked[11] = true;
    editable.setDataSource(&tree);
    editable.show();
    // Nothing is expanded in this view, so the top-level items 10 and 11 fill rows 0 and 1.
    ASSERT_EQ(editable.itemAtRow(1), 11u);
    // Row 1 is refused because its item is locked, and row 5 because the view has two rows.
    EXPECT_FALSE(editable.editColumnRow(0, 1));
    EXPECT_FALSE(editable.editColumnRow(0, 5));
    ASSERT_TRUE(editable.editColumnRow(0, 0));
    EXPECT_EQ(editable.selectedItems(), std::vector<OutlineItem>{10});
    auto* field = editable.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setText(QStringLiteral("Papers"));
    QTest::keyClick(field, Qt::Key_Return);
    // The new name has to reach the tree under item 10, the item shown in the edited row.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return tree.names[10] == u"Papers"; }));
}

}  // namespace
