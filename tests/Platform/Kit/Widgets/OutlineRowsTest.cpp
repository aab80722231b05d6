#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <functional>
#include <vector>

#include "Platform/Kit/Core/Notifications/NotificationCenter.h"
#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/Platform/Kit/Widgets/TestSources.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using namespace platform::kit;
using testsupport::TreeSource;

// The rows shown, walked one by one through the model: each item, then the rows of an
// expanded one.
void WalkRows(OutlineView& outline, const QModelIndex& parent, std::vector<OutlineItem>& rows) {
    OutlineModel* model = outline.adapter();
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        rows.push_back(model->itemOf(index));
        if (outline.isExpanded(index))
            WalkRows(outline, index, rows);
    }
}

std::vector<OutlineItem> WalkedRows(OutlineView& outline) {
    std::vector<OutlineItem> rows;
    WalkRows(outline, {}, rows);
    return rows;
}

// Disc/ { Docs/ { Deep/ { file.txt }, Empty/, read.me }, top.txt, Music/ { a, b }, end.txt }
void AddNested(TreeSource& tree) {
    tree.add(0, 10, QStringLiteral("Docs"), true);
    tree.add(0, 11, QStringLiteral("top.txt"), false);
    tree.add(0, 12, QStringLiteral("Music"), true);
    tree.add(0, 13, QStringLiteral("end.txt"), false);
    tree.add(10, 20, QStringLiteral("Deep"), true);
    tree.add(10, 22, QStringLiteral("Empty"), true);
    tree.add(10, 21, QStringLiteral("read.me"), false);
    tree.add(20, 30, QStringLiteral("file.txt"), false);
    tree.add(12, 40, QStringLiteral("a"), false);
    tree.add(12, 41, QStringLiteral("b"), false);
}

struct TreeCase {
    const char* name;
    std::function<void(TreeSource&)> build;
    std::function<void(OutlineView&, TreeSource&)> open;
};

// The counted rows, the item at each row and each item's row agree with the view's own walk.
TEST(OutlineRowsTest, CountAndRowMappingMatchTheViewsWalk) {
    const auto none = [](OutlineView&, TreeSource&) {};
    const TreeCase cases[] = {
        {"empty", [](TreeSource&) {}, none},
        {"flat",
         [](TreeSource& tree) {
             for (OutlineItem item = 1; item <= 7; ++item)
                 tree.add(0, item, QStringLiteral("f%1").arg(item), false);
         },
         none},
        {"nested, all collapsed", AddNested, none},
        {"nested, all expanded", AddNested,
         [](OutlineView& outline, TreeSource&) {
             for (OutlineItem folder : {10u, 20u, 22u, 12u})
                 outline.expandItem(folder);
         }},
        {"expanded inside a collapsed folder", AddNested,
         [](OutlineView& outline, TreeSource&) {
             outline.expandItem(10);
             outline.expandItem(20);
             outline.expandItem(12);
             outline.collapseItem(10);
         }},
        {"expanded with its children", AddNested,
         [](OutlineView& outline, TreeSource&) { outline.expandItem(10, true); }},
        {"reloaded after rows moved", AddNested,
         [](OutlineView& outline, TreeSource& tree) {
             outline.expandItem(10);
             outline.expandItem(12);
             tree.children[0].insert(tree.children[0].begin(), 50);
             tree.children[10].erase(tree.children[10].begin());
             outline.reloadData();
         }},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TreeSource tree;
        c.build(tree);
        OutlineView outline;
        outline.addTableColumn({QStringLiteral("Name"), QStringLiteral("Name")});
        outline.setDataSource(&tree);
        c.open(outline, tree);
        const std::vector<OutlineItem> walked = WalkedRows(outline);
        EXPECT_EQ(outline.numberOfRows(), static_cast<int>(walked.size()));
        for (int row = 0; row < static_cast<int>(walked.size()); ++row) {
            EXPECT_EQ(outline.itemAtRow(row), walked[row]) << row;
            EXPECT_EQ(outline.rowForItem(walked[row]), row) << walked[row];
            // The same row from the item's place among its parent's children.
            const OutlineItem parent = outline.parentForItem(walked[row]);
            int at = 0;
            while (at < tree.outlineViewNumberOfChildrenOfItem(outline, parent) &&
                   tree.outlineViewChildOfItem(outline, at, parent) != walked[row])
                ++at;
            EXPECT_EQ(outline.rowForChildOfItem(parent, at), row) << walked[row];
        }
        EXPECT_EQ(outline.itemAtRow(static_cast<int>(walked.size())), kRootItem);
        EXPECT_EQ(outline.itemAtRow(-1), walked.empty() ? kRootItem : walked.front());
        // Items not shown: inside a collapsed folder, or unknown.
        for (OutlineItem hidden : {30u, 40u, 999u}) {
            if (std::find(walked.begin(), walked.end(), hidden) == walked.end())
                EXPECT_EQ(outline.rowForItem(hidden), -1) << hidden;
        }
    }
}

constexpr OutlineItem kFirstFile = 1000;

// The nested tree with `files` more files in Music (items kFirstFile, ...), in an outline.
struct MusicOfManyFiles {
    explicit MusicOfManyFiles(int files) {
        AddNested(tree);
        for (int i = 0; i < files; ++i)
            tree.add(12, kFirstFile + static_cast<OutlineItem>(i), QStringLiteral("f%1").arg(i),
                     false);
        outline.addTableColumn({QStringLiteral("Name"), QStringLiteral("Name")});
        outline.setDataSource(&tree);
    }
    TreeSource tree;
    OutlineView outline;
};

// Beside an open folder of many thousand items the rows are counted and found from the
// expanded items, without the view laying out, or the data source being asked for, each row.
TEST(OutlineRowsTest, AnOpenFolderOfManyItemsIsNotWalkedRowByRow) {
    constexpr int kFiles = 50000;
    MusicOfManyFiles music(kFiles);
    TreeSource& tree = music.tree;
    OutlineView& outline = music.outline;
    outline.expandItem(10);
    outline.expandItem(20);
    outline.expandItem(12);
    outline.reloadData();
    tree.childAsks = 0;
    // Docs, Deep, file.txt, Empty, read.me, top.txt, Music, a, b, the files, end.txt
    EXPECT_EQ(outline.numberOfRows(), 10 + kFiles);
    EXPECT_EQ(outline.itemAtRow(8 + kFiles), kFirstFile + kFiles - 1);
    EXPECT_EQ(outline.itemAtRow(9 + kFiles), 13u);
    EXPECT_EQ(outline.rowForItem(13), 9 + kFiles);
    EXPECT_EQ(outline.rowForItem(30), 2);
    EXPECT_LE(tree.childAsks, 100);
}

// The files of an open folder are found by their handles: the first one looked for reads the
// folder once, and the others are found without asking the data source again, by a walk of
// the rows read for the first ones, by an index once they are many. A chosen file stays
// chosen over reloads.
TEST(OutlineRowsTest, TheFilesOfAnOpenFolderAreFoundByTheirHandles) {
    constexpr int kFiles = 20000;
    MusicOfManyFiles music(kFiles);
    TreeSource& tree = music.tree;
    OutlineView& outline = music.outline;
    outline.expandItem(12);
    outline.selectItem(kFirstFile + 12345);
    for (int reload = 0; reload < 2; ++reload)
        outline.reloadData();
    tree.childAsks = 0;
    // Docs, top.txt, Music (row 2) holding a, b and the files from row 5, then end.txt.
    for (int i = 0; i < kFiles; i += 97) {
        const OutlineItem file = kFirstFile + static_cast<OutlineItem>(i);
        ASSERT_EQ(outline.rowForItem(file), 5 + i) << i;
        ASSERT_EQ(outline.parentForItem(file), 12u) << i;
        ASSERT_EQ(outline.levelForItem(file), 1) << i;
    }
    EXPECT_EQ(outline.selectedItems(), std::vector<OutlineItem>{kFirstFile + 12345});
    EXPECT_EQ(outline.selectedRow(), 5 + 12345);
    EXPECT_LE(tree.childAsks, kFiles + 2000);
    EXPECT_EQ(outline.rowForItem(kFirstFile + kFiles), -1);
}

// MusicOfManyFiles in a shown window, Music open: Docs, top.txt, Music (row 2), a, b, the
// files from row 5, end.txt.
struct ShownMusic : MusicOfManyFiles {
    explicit ShownMusic(int files) : MusicOfManyFiles(files) {
        outline.resize(400, 300);
        outline.show();
        outline.expandItem(12);
        QApplication::processEvents();
    }
    static int RowOfFile(int file) { return 5 + file; }
    // A click on the row, scrolled into view first, as a person clicks.
    void Click(int row, Qt::KeyboardModifiers modifiers = {}) {
        const QModelIndex index = outline.indexAtVisibleRow(row);
        outline.scrollTo(index);
        QTest::mouseClick(outline.viewport(), Qt::LeftButton, modifiers,
                          outline.visualRect(index).center());
    }
};

// A band of a hundred thousand rows, however it is chosen, is held as the runs of siblings it
// spans, one range each, and counted from them; the window's listeners (the count and the
// last row) read it without the rows being listed.
TEST(OutlineRowsTest, ABandOfManyRowsIsHeldAsItsRunsAndCountedFromThem) {
    constexpr int kFiles = 100000;
    ShownMusic music(kFiles);
    OutlineView& outline = music.outline;
    const int last = outline.numberOfRows() - 1;  // end.txt
    int heard = 0;
    int counted = -1;
    int lastRow = -2;
    NotificationCenter::defaultCenter().addObserver(
        &heard, kOutlineViewSelectionDidChangeNotification, &outline, [&](const Notification&) {
            ++heard;
            counted = outline.numberOfSelectedRows();
            lastRow = outline.selectedRow();
        });
    struct Route {
        const char* name;
        std::function<void()> choose;
        int count;
        int ranges;  // Music's files are one run, the top level beside them another
        int lastRow;
    };
    const Route routes[] = {
        {"shift+End from the first file",
         [&] {
             music.Click(ShownMusic::RowOfFile(0));
             QTest::keyClick(&outline, Qt::Key_End, Qt::ShiftModifier);
         },
         kFiles + 1, 2, last},
        {"then Shift+Up", [&] { QTest::keyClick(&outline, Qt::Key_Up, Qt::ShiftModifier); }, kFiles,
         1, last - 1},
        {"a shift-click on the last file, the first scrolled out of view",
         [&] {
             music.Click(ShownMusic::RowOfFile(0));
             music.Click(ShownMusic::RowOfFile(kFiles - 1), Qt::ShiftModifier);
         },
         kFiles, 1, ShownMusic::RowOfFile(kFiles - 1)},
        {"Select All", [&] { QTest::keyClick(&outline, Qt::Key_A, Qt::ControlModifier); }, last + 1,
         2, last},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        music.tree.childAsks = 0;
        heard = 0;
        route.choose();
        EXPECT_EQ(outline.numberOfSelectedRows(), route.count);
        EXPECT_EQ(outline.selectionModel()->selection().size(), route.ranges);
        EXPECT_EQ(outline.selectedRow(), route.lastRow);
        EXPECT_GE(heard, 1);
        EXPECT_EQ(counted, route.count);
        EXPECT_EQ(lastRow, route.lastRow);
        EXPECT_LE(music.tree.childAsks, 2000);
    }
    // The items themselves, when an action needs them, come from the runs: top to bottom.
    const std::vector<OutlineItem> items = outline.selectedItems();
    ASSERT_EQ(static_cast<int>(items.size()), last + 1);
    for (int row = 0; row <= last; row += 997)
        EXPECT_EQ(items[static_cast<size_t>(row)], outline.itemAtRow(row)) << row;
    NotificationCenter::defaultCenter().removeObserver(&heard);
}

// Counts the cells dressed for drawing.
struct CountingDelegate : OutlineDelegate {
    void outlineViewWillDisplayCellForTableColumnItem(OutlineView&, Cell& cell, const QString&,
                                                      OutlineItem) override {
        if (!cell.stateOnly)
            ++dressed;
    }
    int dressed = 0;
};

// Typed names are looked for in the rows' text alone, a slice of rows per turn of the event
// loop: the search goes on after the key's turn, then finds the row or keeps the current one.
// A change of the rows ends it.
TEST(OutlineRowsTest, TypeAheadReadsTheNamesASliceAtATimeAndFindsTheRowOrNone) {
    constexpr int kFiles = 150000;  // more rows than two slices
    static_assert(kFiles > 2 * LazyTreeView::kTypeAheadRowsPerTurn);
    ShownMusic music(kFiles);
    OutlineView& outline = music.outline;
    CountingDelegate delegate;
    outline.setDelegate(&delegate);
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(0);  // every text a new search, from the next row
    struct Case {
        const char* typed;
        int found;  // the row, -1 for none
    };
    for (const Case& c : {Case{"F149999", ShownMusic::RowOfFile(149999)}, Case{"zebra", -1},
                          Case{"end", outline.numberOfRows() - 1}}) {
        SCOPED_TRACE(c.typed);
        outline.setCurrentIndex(outline.indexAtVisibleRow(0));
        delegate.dressed = 0;
        outline.keyboardSearch(QString::fromLatin1(c.typed));
        EXPECT_TRUE(outline.isTypeAheadSearching());
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !outline.isTypeAheadSearching(); }));
        EXPECT_EQ(outline.visibleRowOf(outline.currentIndex()), c.found < 0 ? 0 : c.found);
        // Only the rows drawn are dressed (their icons made), never the rows read.
        EXPECT_LE(delegate.dressed, 500);
    }
    outline.keyboardSearch(QStringLiteral("zebra"));
    ASSERT_TRUE(outline.isTypeAheadSearching());
    outline.collapseItem(12);
    EXPECT_FALSE(outline.isTypeAheadSearching());
    QApplication::setKeyboardInputInterval(interval);
    outline.setDelegate(nullptr);
}

// Keeps each folder's children sorted by name, as the data layout does, and tells the view
// when an item's name moved it.
class SortedTree : public TreeSource {
  public:
    void outlineViewSetObjectValueForTableColumnByItem(OutlineView& view, const QVariant& value,
                                                       const QString& column,
                                                       OutlineItem item) override {
        TreeSource::outlineViewSetObjectValueForTableColumnByItem(view, value, column, item);
        for (auto& [parent, items] : children) {
            if (std::find(items.begin(), items.end(), item) == items.end())
                continue;
            std::sort(items.begin(), items.end(),
                      [this](OutlineItem a, OutlineItem b) { return names[a] < names[b]; });
            break;
        }
        view.reloadItem(item);
    }
};

// A rename in place moves the one row to its place among its siblings: the model is not
// reset, an open folder stays open with its rows, and a row chosen keeps its item.
TEST(OutlineRowsTest, ARenamedItemMovesToItsPlaceAndNothingElseIsAskedAgain) {
    constexpr int kFiles = 20000;
    SortedTree tree;
    tree.add(0, 1, QStringLiteral("Music"), true);
    for (int i = 0; i < kFiles; ++i)
        tree.add(1, kFirstFile + static_cast<OutlineItem>(i),
                 QStringLiteral("f%1").arg(i, 5, 10, QLatin1Char('0')), false);
    tree.add(1, 2, QStringLiteral("g folder"), true);  // after the files
    tree.add(2, 3, QStringLiteral("inside"), false);
    OutlineView outline;
    outline.addTableColumn(
        {QStringLiteral("Name"), QStringLiteral("Name"), ColumnKind::Text, true});
    outline.setDataSource(&tree);
    outline.resize(400, 300);
    outline.show();
    outline.expandItem(1);
    outline.expandItem(2);
    QSignalSpy resets(outline.model(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy moves(outline.model(), &QAbstractItemModel::rowsMoved);
    const int rows = outline.numberOfRows();
    struct Case {
        const char* name;
        OutlineItem item;
        const char* renamed;
        int row;  // where it goes
    };
    const Case cases[] = {
        {"a file near the end, to the top", kFirstFile + kFiles - 3, "a first", 1},
        {"the open folder, to the middle", 2, "f10000 folder", 3 + 10000},
        {"a file, in its place", kFirstFile + 5, "f00005 kept", 1 + 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutlineItem chosen = kFirstFile + 15000;
        outline.selectItem(chosen);
        const int editedRow = outline.rowForItem(c.item);
        ASSERT_TRUE(outline.editColumnRow(0, editedRow));
        outline.selectItem(chosen);  // chosen again while the name is edited
        auto* field = outline.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        field->setText(QString::fromLatin1(c.renamed));
        tree.childAsks = 0;
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(testsupport::pumpUntil([&] { return !outline.isEditing(); }));
        EXPECT_EQ(tree.names[c.item], QString::fromLatin1(c.renamed));
        EXPECT_EQ(outline.rowForItem(c.item), c.row);
        EXPECT_EQ(outline.itemAtRow(c.row), c.item);
        EXPECT_EQ(outline.adapter()->data(outline.indexAtVisibleRow(c.row), Qt::DisplayRole),
                  QString::fromLatin1(c.renamed));
        EXPECT_EQ(outline.numberOfRows(), rows);
        EXPECT_TRUE(outline.isItemExpanded(2));
        EXPECT_EQ(outline.itemAtRow(outline.rowForItem(2) + 1), 3u);
        EXPECT_EQ(outline.selectedItems(), std::vector<OutlineItem>{chosen});
        EXPECT_LE(tree.childAsks, kFiles + 200);  // its siblings looked through, once
    }
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(moves.count(), 2);
    const std::vector<OutlineItem> walked = WalkedRows(outline);
    for (int row = 0; row < static_cast<int>(walked.size()); row += 211) {
        ASSERT_EQ(outline.itemAtRow(row), walked[row]) << row;
        ASSERT_EQ(outline.rowForItem(walked[row]), row) << row;
    }
}

// A reload keeps a selected run as one range between its first and last items, at their rows
// or, when rows came in above them, where they are now.
TEST(OutlineRowsTest, AReloadKeepsASelectedRunBetweenItsEnds) {
    constexpr int kFiles = 50000;
    MusicOfManyFiles music(kFiles);
    OutlineView& outline = music.outline;
    outline.expandItem(12);
    const QModelIndex first = outline.indexForItem(kFirstFile + 100);
    const QModelIndex last = outline.indexForItem(kFirstFile + 40099);
    outline.selectionModel()->select(QItemSelection(first, last),
                                     QItemSelectionModel::ClearAndSelect);
    for (const bool rowsCome : {false, true}) {
        SCOPED_TRACE(rowsCome ? "rows came in above" : "rows kept");
        if (rowsCome)
            music.tree.children[12].insert(music.tree.children[12].begin(), 60);
        outline.reloadData();
        EXPECT_EQ(outline.numberOfSelectedRows(), 40000);
        EXPECT_EQ(outline.selectionModel()->selection().size(), 1);
        const std::vector<OutlineItem> items = outline.selectedItems();
        ASSERT_EQ(items.size(), 40000u);
        EXPECT_EQ(items.front(), kFirstFile + 100);
        EXPECT_EQ(items.back(), kFirstFile + 40099);
    }
}

}  // namespace
