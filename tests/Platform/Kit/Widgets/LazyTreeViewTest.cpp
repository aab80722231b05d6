#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "Platform/Kit/Widgets/Tables/LazyTreeAccessible.h"
#include "Platform/Kit/Widgets/Tables/LazyTreeView.h"
#include "Platform/Kit/Widgets/Tables/TreeRows.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using platform::kit::LazyTreeView;
using platform::kit::TreeRows;

// The rows shown, walked one by one: each item, then the rows of an expanded one.
void WalkShown(const QAbstractItemModel& model, const TreeRows& rows, const QModelIndex& parent,
               std::vector<QModelIndex>& shown) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        shown.push_back(index);
        if (rows.isExpanded(index))
            WalkShown(model, rows, index, shown);
    }
}

// Every item below `parent`, shown or not.
void WalkAll(const QAbstractItemModel& model, const QModelIndex& parent,
             std::vector<QModelIndex>& all) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        all.push_back(index);
        WalkAll(model, index, all);
    }
}

// A tree `depth` levels deep of `width` items per folder, the last item of each a file.
void Fill(QStandardItem* parent, int depth, int width) {
    for (int row = 0; row < width; ++row) {
        auto* item = new QStandardItem(QStringLiteral("%1.%2").arg(parent->text()).arg(row));
        parent->appendRow(item);
        if (depth > 1 && row + 1 < width)
            Fill(item, depth - 1, width);
    }
}

// The counted rows agree with a walk: the count, the index at each row, the row of every item
// (-1 for the hidden ones), and the runs of siblings that selections are made of.
void ExpectRowsMatchWalk(const QStandardItemModel& model, const TreeRows& rows) {
    std::vector<QModelIndex> shown;
    WalkShown(model, rows, {}, shown);
    ASSERT_EQ(rows.count(), static_cast<int>(shown.size()));
    for (int row = 0; row < rows.count(); ++row) {
        ASSERT_EQ(rows.indexAt(row), shown[row]) << row;
        const TreeRows::Siblings run = rows.siblingsFrom(row);
        ASSERT_GE(run.count, 1) << row;
        for (int next = 0; next < run.count; ++next)
            ASSERT_EQ(shown[row + next], model.index(run.first + next, 0, run.parent)) << row;
    }
    EXPECT_FALSE(rows.indexAt(rows.count()).isValid());
    std::vector<QModelIndex> all;
    WalkAll(model, {}, all);
    for (const QModelIndex& index : all) {
        const auto at = std::find(shown.begin(), shown.end(), index);
        const int expected = at == shown.end() ? -1 : static_cast<int>(at - shown.begin());
        ASSERT_EQ(rows.rowOf(index), expected) << index.data().toString().toStdString();
    }
}

struct RowsCase {
    const char* name;
    std::function<void(QStandardItemModel&, TreeRows&)> change;
};

TEST(TreeRowsTest, RowsCountedFromTheExpandedItemsMatchAWalk) {
    const auto item = [](QStandardItemModel& model, std::initializer_list<int> path) {
        QModelIndex index;
        for (int row : path)
            index = model.index(row, 0, index);
        return index;
    };
    const RowsCase cases[] = {
        {"all closed", [](QStandardItemModel&, TreeRows&) {}},
        {"one open",
         [&](QStandardItemModel& model, TreeRows& rows) { rows.expand(item(model, {1})); }},
        {"open three deep",
         [&](QStandardItemModel& model, TreeRows& rows) {
             rows.expand(item(model, {0}));
             rows.expand(item(model, {0, 1}));
             rows.expand(item(model, {0, 1, 0}));
             rows.expand(item(model, {2}));
         }},
        {"open below a closed folder, then the folder opened",
         [&](QStandardItemModel& model, TreeRows& rows) {
             rows.expand(item(model, {1, 2}));
             EXPECT_EQ(rows.rowOf(item(model, {1, 2, 0})), -1);
             rows.expand(item(model, {1}));
         }},
        {"closed again keeps what is open below",
         [&](QStandardItemModel& model, TreeRows& rows) {
             rows.expand(item(model, {0}));
             rows.expand(item(model, {0, 0}));
             rows.collapse(item(model, {0}));
             rows.expand(item(model, {0}));
             EXPECT_TRUE(rows.isExpanded(item(model, {0, 0})));
         }},
        {"rows added and removed under an open folder",
         [&](QStandardItemModel& model, TreeRows& rows) {
             rows.expand(item(model, {0}));
             rows.expand(item(model, {0, 2}));
             rows.expand(item(model, {2}));
             model.itemFromIndex(item(model, {0}))->insertRow(0, new QStandardItem("new"));
             rows.recount(item(model, {0}));
             model.removeRow(1, item(model, {2}));
             rows.recount(item(model, {2}));
             model.removeRow(1);
             rows.recount({});
         }},
        {"an open folder removed",
         [&](QStandardItemModel& model, TreeRows& rows) {
             rows.expand(item(model, {1}));
             rows.expand(item(model, {1, 0}));
             rows.expand(item(model, {2}));
             model.removeRow(1);
             rows.recount({});
         }},
    };
    for (const RowsCase& test : cases) {
        SCOPED_TRACE(test.name);
        QStandardItemModel model;
        model.invisibleRootItem()->setText(QStringLiteral("r"));
        Fill(model.invisibleRootItem(), 4, 4);
        TreeRows rows(&model);
        test.change(model, rows);
        ExpectRowsMatchWalk(model, rows);
    }
}

TEST(TreeRowsTest, RandomOpeningsAndClosingsMatchAWalk) {
    QStandardItemModel model;
    model.invisibleRootItem()->setText(QStringLiteral("r"));
    Fill(model.invisibleRootItem(), 5, 4);
    std::vector<QModelIndex> all;
    WalkAll(model, {}, all);
    TreeRows rows(&model);
    std::mt19937 random(7);
    for (int step = 0; step < 300; ++step) {
        const QModelIndex index = all[random() % all.size()];
        if (random() % 3 == 0)
            rows.collapse(index);
        else
            rows.expand(index);
        if (step % 25 == 0)
            ExpectRowsMatchWalk(model, rows);
    }
    ExpectRowsMatchWalk(model, rows);
    for (const QModelIndex& index : rows.expanded())
        EXPECT_TRUE(rows.isExpanded(index));
}

// A disc holding one folder of `files` files; counts the indexes the view asks for.
class BigFolder : public QAbstractItemModel {
  public:
    explicit BigFolder(int files) : files_(files) {}
    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (!hasIndex(row, column, parent))
            return {};
        ++asked;
        return createIndex(row, column, parent.isValid() ? quintptr{1} : quintptr{0});
    }
    QModelIndex parent(const QModelIndex& child) const override {
        return child.internalId() == 0 ? QModelIndex() : createIndex(0, 0, quintptr{0});
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid())
            return 1;
        return parent.internalId() == 0 && parent.column() == 0 ? files_ : 0;
    }
    int columnCount(const QModelIndex&) const override { return 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        if (index.internalId() == 0)
            return index.column() == 0 ? QStringLiteral("Disc") : QString();
        return index.column() == 0 ? QStringLiteral("f%1").arg(index.row())
                                   : QStringLiteral("%1 KB").arg(index.row() % 100);
    }
    QVariant headerData(int section, Qt::Orientation, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        return section == 0 ? QStringLiteral("Name") : QStringLiteral("Size");
    }
    // How many of its indexes the model keeps in place for others.
    qsizetype followed() const { return persistentIndexList().size(); }
    mutable long asked = 0;

  private:
    int files_;
};

struct ShownFolder {
    explicit ShownFolder(int files) : model(files) {
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        QApplication::processEvents();
    }
    QModelIndex disc() const { return model.index(0, 0, {}); }
    QModelIndex file(int row) const { return model.index(row, 0, disc()); }
    QPoint middleOf(const QModelIndex& index) const { return view.visualRect(index).center(); }
    BigFolder model;
    LazyTreeView view;
};

// A million rows opened, drawn, scrolled to the end, all chosen and closed: the model is asked
// for the rows drawn, not for every row.
TEST(LazyTreeViewTest, AFolderOfAMillionItemsIsAskedOnlyForTheRowsDrawn) {
    constexpr int kFiles = 1000000;
    ShownFolder shown(kFiles);
    LazyTreeView& view = shown.view;
    shown.model.asked = 0;
    view.expand(shown.disc());
    view.grab();
    EXPECT_EQ(view.visibleRowCount(), kFiles + 1);
    view.setCurrentIndex(shown.disc());
    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End);
    view.grab();
    EXPECT_EQ(view.currentIndex(), shown.file(kFiles - 1));
    EXPECT_EQ(view.visibleRowOf(view.currentIndex()), kFiles);
    EXPECT_EQ(view.indexAt(shown.middleOf(shown.file(kFiles - 1))), shown.file(kFiles - 1));
    view.selectAll();
    EXPECT_TRUE(view.selectionModel()->isSelected(shown.file(kFiles / 2)));
    view.collapse(shown.disc());
    view.grab();
    EXPECT_EQ(view.visibleRowCount(), 1);
    EXPECT_LE(shown.model.asked, 2000);
}

TEST(LazyTreeViewTest, TheTriangleOpensAndClosesAndTheKeysMoveThroughTheTree) {
    ShownFolder shown(50);
    LazyTreeView& view = shown.view;
    std::vector<QModelIndex> opened;
    std::vector<QModelIndex> closed;
    view.setExpansionHandlers([&](const QModelIndex& index) { opened.push_back(index); },
                              [&](const QModelIndex& index) { closed.push_back(index); });
    // Left of the first cell of a row: its triangle, which selects nothing.
    const QRect disc = view.visualRect(shown.disc());
    const QPoint triangle(disc.left() - view.indentation() / 2, disc.center().y());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, triangle);
    EXPECT_TRUE(view.isExpanded(shown.disc()));
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(view.visualRect(shown.file(0)).left(), disc.left() + view.indentation());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, triangle);
    EXPECT_FALSE(view.isExpanded(shown.disc()));
    EXPECT_EQ(opened, std::vector<QModelIndex>{shown.disc()});
    EXPECT_EQ(closed, std::vector<QModelIndex>{shown.disc()});

    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, shown.middleOf(shown.disc()));
    QTest::keyClick(&view, Qt::Key_Right);  // opens
    EXPECT_TRUE(view.isExpanded(shown.disc()));
    QTest::keyClick(&view, Qt::Key_Right);  // the first child
    EXPECT_EQ(view.currentIndex(), shown.file(0));
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_EQ(view.currentIndex(), shown.file(1));
    QTest::keyClick(&view, Qt::Key_Left);  // the parent
    EXPECT_EQ(view.currentIndex(), shown.disc());
    QTest::keyClick(&view, Qt::Key_Left);  // closes
    EXPECT_FALSE(view.isExpanded(shown.disc()));
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, shown.middleOf(shown.disc()));
    EXPECT_TRUE(view.isExpanded(shown.disc()));
}

// Typed letters find the next visible row whose name starts with them, across levels; keys
// typed within the input interval make one text. The interval is set, not waited for.
TEST(LazyTreeViewTest, TypedLettersFindTheNextVisibleRow) {
    ShownFolder shown(30);
    LazyTreeView& view = shown.view;
    view.expand(shown.disc());
    view.setCurrentIndex(shown.disc());
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(1000000);  // one text
    view.keyboardSearch(QStringLiteral("F"));
    EXPECT_EQ(view.currentIndex(), shown.file(0));
    view.keyboardSearch(QStringLiteral("2"));
    view.keyboardSearch(QStringLiteral("5"));
    EXPECT_EQ(view.currentIndex(), shown.file(25));
    view.keyboardSearch(QStringLiteral("x"));  // no row: the current one stays
    EXPECT_EQ(view.currentIndex(), shown.file(25));
    QApplication::setKeyboardInputInterval(0);  // every key a new search, from the next row
    view.keyboardSearch(QStringLiteral("f"));
    EXPECT_EQ(view.currentIndex(), shown.file(26));
    view.keyboardSearch(QStringLiteral("f"));
    EXPECT_EQ(view.currentIndex(), shown.file(27));
    view.keyboardSearch(QStringLiteral("d"));  // wraps to the top
    EXPECT_EQ(view.currentIndex(), shown.disc());
    QApplication::setKeyboardInputInterval(interval);
}

// "-", "+" and "*" typed into a search are part of the name looked for, and close or open no
// item; typed outside one they close, open and open all. Each case is typed as keys.
TEST(LazyTreeViewTest, NamesHoldingMinusPlusOrStarAreFoundByTyping) {
    QStandardItemModel model;
    for (const char* name : {"item-0600000", "item-0700000", "c++ notes", "a*b", "a-z", "z"}) {
        auto* item = new QStandardItem(QString::fromLatin1(name));
        auto* inner = new QStandardItem(QStringLiteral("inner"));
        inner->appendRow(new QStandardItem(QStringLiteral("deep")));
        item->appendRow(inner);
        model.appendRow(item);
    }
    LazyTreeView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    const auto row = [&](const char* name) {
        return model.findItems(QString::fromLatin1(name)).value(0)->index();
    };
    const auto nothingOpen = [&] {
        for (int at = 0; at < model.rowCount(); ++at)
            if (view.isExpanded(model.index(at, 0)))
                return false;
        return true;
    };
    const int interval = QApplication::keyboardInputInterval();
    const struct {
        const char* typed;
        const char* found;
    } cases[] = {
        {"item-07", "item-0700000"},
        {"c++", "c++ notes"},
        {"a*", "a*b"},
        {"a-", "a-z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        view.setCurrentIndex(row("z"));
        QApplication::setKeyboardInputInterval(0);  // the first key starts a search
        QTest::keyClick(&view, c.typed[0]);
        QApplication::setKeyboardInputInterval(1000000);  // the others extend it
        for (const char* key = c.typed + 1; *key != 0; ++key)
            QTest::keyClick(&view, *key);
        EXPECT_EQ(view.currentIndex(), row(c.found));
        EXPECT_TRUE(nothingOpen());
    }
    QApplication::setKeyboardInputInterval(0);  // no search under way
    view.setCurrentIndex(row("c++ notes"));
    QTest::keyClick(&view, '+');
    EXPECT_TRUE(view.isExpanded(row("c++ notes")));
    EXPECT_FALSE(view.isExpanded(model.index(0, 0, row("c++ notes"))));
    QTest::keyClick(&view, '-');
    EXPECT_TRUE(nothingOpen());
    QTest::keyClick(&view, '*');
    EXPECT_TRUE(view.isExpanded(model.index(0, 0, row("c++ notes"))));
    EXPECT_EQ(view.currentIndex(), row("c++ notes"));
    QApplication::setKeyboardInputInterval(interval);
}

// "*" (and expandRecursively) opens every folder below the item, those below a folder open
// already too, in the order a walk meets them; a folder of many files is read a slice per turn
// of the event loop. A depth stops it that many levels down; a reset ends one under way.
TEST(LazyTreeViewTest, ExpandAllOpensEveryFolderBelowInTheOrderOfAWalk) {
    constexpr int kFiles = 30000;
    QStandardItemModel model;
    auto* disc = new QStandardItem(QStringLiteral("disc"));
    model.appendRow(disc);
    auto* many = new QStandardItem(QStringLiteral("many"));
    disc->appendRow(many);
    for (int file = 0; file < kFiles; ++file)
        many->appendRow(new QStandardItem(QStringLiteral("f%1").arg(file)));
    Fill(disc, 3, 4);
    LazyTreeView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    std::vector<QModelIndex> all;
    WalkAll(model, {}, all);
    std::vector<QModelIndex> folders;
    std::copy_if(all.begin(), all.end(), std::back_inserter(folders),
                 [&](const QModelIndex& index) { return model.hasChildren(index); });
    const QModelIndex top = model.index(0, 0);
    view.expand(top);
    std::vector<QModelIndex> opened;
    view.setExpansionHandlers([&](const QModelIndex& index) { opened.push_back(index); }, {});
    view.setCurrentIndex(top);
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(0);  // no search under way
    QTest::keyClick(&view, '*');
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.isExpandingRecursively(); }));
    EXPECT_EQ(opened, std::vector<QModelIndex>(folders.begin() + 1, folders.end()));
    EXPECT_EQ(view.visibleRowCount(), static_cast<int>(all.size()));
    EXPECT_EQ(view.currentIndex(), top);

    view.reset();
    view.expandRecursively(top, 1);
    ASSERT_TRUE(testsupport::pumpUntil([&] { return !view.isExpandingRecursively(); }));
    for (const QModelIndex& folder : folders)
        EXPECT_EQ(view.isExpanded(folder), folder == top || folder.parent() == top)
            << folder.data().toString().toStdString();

    view.reset();
    view.expandRecursively(top);
    view.reset();
    EXPECT_FALSE(view.isExpandingRecursively());
    QApplication::setKeyboardInputInterval(interval);
}

// A band of rows from the disc into its files becomes one range per run of siblings.
TEST(LazyTreeViewTest, AShiftClickChoosesEveryRowBetweenAcrossLevels) {
    ShownFolder shown(30);
    LazyTreeView& view = shown.view;
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.expand(shown.disc());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, shown.middleOf(shown.disc()));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::ShiftModifier,
                      shown.middleOf(shown.file(4)));
    const QModelIndexList rows = view.selectionModel()->selectedRows();
    EXPECT_EQ(rows.size(), 6);
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE(view.selectionModel()->isRowSelected(row, shown.disc())) << row;
    EXPECT_FALSE(view.selectionModel()->isRowSelected(5, shown.disc()));
}

// Assistive technology reads the visible rows as a table: the cells' texts and places, and
// whether a row is open, follow the tree as it opens.
TEST(LazyTreeViewTest, AssistiveTechnologyReadsTheVisibleRows) {
    ShownFolder shown(1000);
    LazyTreeView& view = shown.view;
    QAccessible::setActive(true);
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(tree, nullptr);
    QAccessibleTableInterface* table = tree->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->columnCount(), 2);
    EXPECT_EQ(tree->child(0)->text(QAccessible::Name), QStringLiteral("Name"));
    QAccessibleInterface* disc = table->cellAt(0, 0);
    ASSERT_NE(disc, nullptr);
    EXPECT_EQ(disc->text(QAccessible::Name), QStringLiteral("Disc"));
    EXPECT_TRUE(disc->state().expandable);
    EXPECT_FALSE(disc->state().expanded);
    EXPECT_EQ(disc->rect().center(), view.viewport()->mapToGlobal(shown.middleOf(shown.disc())));

    view.expand(shown.disc());
    EXPECT_EQ(table->rowCount(), 1001);
    EXPECT_EQ(tree->childCount(), 1002 * 2);
    // A cell a reader holds stays the cell of its item as rows come and go above and below.
    ASSERT_EQ(table->cellAt(0, 0), disc);
    EXPECT_TRUE(disc->state().expanded);
    QAccessibleInterface* last = table->cellAt(1000, 1);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("99 KB"));
    EXPECT_TRUE(last->state().invisible);
    EXPECT_EQ(last->tableCellInterface()->rowIndex(), 1000);
    EXPECT_EQ(tree->indexOfChild(last), 1001 * 2 + 1);
    EXPECT_TRUE(table->selectRow(1000));
    EXPECT_EQ(table->selectedRows(), QList<int>{1000});
    EXPECT_TRUE(last->state().selected);
    // Every row chosen: the count comes from the ranges, and the rows are the shown ones.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    view.selectAll();
    EXPECT_EQ(table->selectedRowCount(), 1001);
    EXPECT_EQ(table->selectedRows().size(), 1001);
    EXPECT_EQ(table->selectedRows().back(), 1000);
    view.collapse(shown.disc());
    EXPECT_EQ(table->selectedRowCount(), 1);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(tree->indexOfChild(disc), 2);
    QAccessible::setActive(false);
}

// A reader walked every row of a large folder; the view closing lets go of every cell it made
// without deleting them in that one turn (each is invalid meanwhile), and they are all gone
// once the event loop ran, the model gone before them.
TEST(LazyTreeViewTest, TheCellsAReaderWalkedGoASlicePerTurnOnceTheViewCloses) {
    // As many cells as the view keeps, two columns of them.
    constexpr int kFiles = platform::kit::kLazyTreeCellsKept - 1;
    auto model = std::make_unique<BigFolder>(kFiles);
    auto view = std::make_unique<LazyTreeView>();
    view->setModel(model.get());
    view->resize(400, 300);
    view->show();
    QApplication::processEvents();
    QAccessible::setActive(true);
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(view.get())->tableInterface();
    ASSERT_NE(table, nullptr);
    view->expand(model->index(0, 0, {}));
    std::vector<QAccessible::Id> made;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column)
            made.push_back(QAccessible::uniqueId(table->cellAt(row, column)));
    }
    ASSERT_EQ(made.size(), size_t(kFiles + 1) * 2);
    const size_t waiting = platform::kit::lazyTreeCellsWaitingDeletion();
    view.reset();
    EXPECT_EQ(platform::kit::lazyTreeCellsWaitingDeletion(), waiting + made.size());
    for (const QAccessible::Id id : {made.front(), made.back()}) {
        QAccessibleInterface* cell = QAccessible::accessibleInterface(id);
        ASSERT_NE(cell, nullptr);
        EXPECT_FALSE(cell->isValid());
        EXPECT_TRUE(cell->text(QAccessible::Name).isEmpty());
    }
    model.reset();
    ASSERT_TRUE(testsupport::pumpUntil(
        [] { return platform::kit::lazyTreeCellsWaitingDeletion() == 0; }));
    for (const QAccessible::Id id : made)
        ASSERT_EQ(QAccessible::accessibleInterface(id), nullptr) << id;
    QAccessible::setActive(false);
}

// A reader walks on past the cells a view keeps: those asked longest ago are let go (invalid,
// then deleted), the latest stay the cells of their items, and the model keeps in place no more
// indexes than the cells kept, so a reset costs the same however far the reader walked.
TEST(LazyTreeViewTest, AReaderWalkingOnKeepsTheCellsItAskedForLast) {
    using platform::kit::kLazyTreeCellsKept;
    constexpr int kFiles = 3 * kLazyTreeCellsKept;
    ShownFolder shown(kFiles);
    QAccessible::setActive(true);
    QAccessibleTableInterface* table =
        QAccessible::queryAccessibleInterface(&shown.view)->tableInterface();
    ASSERT_NE(table, nullptr);
    shown.view.expand(shown.disc());
    const qsizetype viewsOwn = shown.model.followed();
    const QAccessible::Id first = QAccessible::uniqueId(table->cellAt(0, 0));
    QAccessibleInterface* last = nullptr;
    for (int row = 0; row <= kFiles; ++row)
        last = table->cellAt(row, 0);
    EXPECT_LE(shown.model.followed() - viewsOwn, 2 * kLazyTreeCellsKept);
    EXPECT_GE(shown.model.followed() - viewsOwn, kLazyTreeCellsKept);
    EXPECT_EQ(table->cellAt(kFiles, 0), last);
    EXPECT_EQ(last->text(QAccessible::Name), QStringLiteral("f%1").arg(kFiles - 1));

    if (QAccessibleInterface* letGo = QAccessible::accessibleInterface(first))
        EXPECT_FALSE(letGo->isValid());
    QAccessibleInterface* disc = table->cellAt(0, 0);
    EXPECT_NE(QAccessible::uniqueId(disc), first);
    EXPECT_EQ(disc->text(QAccessible::Name), QStringLiteral("Disc"));

    // The rows change as the view tells the bus (this platform has no bus to pass it on).
    shown.view.collapse(shown.disc());
    QAccessibleTableModelChangeEvent changed(&shown.view,
                                             QAccessibleTableModelChangeEvent::ModelReset);
    table->modelChange(&changed);
    EXPECT_EQ(table->cellAt(0, 0), disc);
    EXPECT_TRUE(disc->state().collapsed);
    EXPECT_FALSE(last->isValid());
    EXPECT_LE(shown.model.followed(), viewsOwn + 1);
    ASSERT_TRUE(testsupport::pumpUntil(
        [] { return platform::kit::lazyTreeCellsWaitingDeletion() == 0; }));
    EXPECT_EQ(QAccessible::accessibleInterface(first), nullptr);
    QAccessible::setActive(false);
}

// Every level open, the window made smaller and larger a few pixels at a time and at a jump (as
// a burn shrinks and restores it), with the header shown and hidden: at each size the view
// lives, and its scroll bars agree with what fits.
TEST(LazyTreeViewTest, GeometrySettlesAsTheWindowIsResizedWithEveryLevelOpen) {
    QStandardItemModel model;
    model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"),
                                     QStringLiteral("Kind")});
    auto* disc = new QStandardItem(QStringLiteral("disc"));
    model.appendRow(disc);
    Fill(disc, 3, 7);
    QWidget window;
    auto* view = new LazyTreeView(&window);
    view->setModel(&model);
    view->setColumnWidth(0, 180);
    view->setColumnWidth(1, 90);
    window.resize(420, 320);
    window.show();
    QApplication::processEvents();
    view->expandRecursively(model.index(0, 0));
    ASSERT_GT(view->visibleRowCount(), 50);

    std::vector<QSize> sizes;
    for (int step = 0; step < 60; ++step)
        sizes.emplace_back(420 - step * 6, 320 - step * 5);
    for (int step = 0; step < 60; ++step)
        sizes.emplace_back(60 + step * 6, 20 + step * 5);
    sizes.emplace_back(40, 30);
    sizes.emplace_back(900, 1900);
    sizes.emplace_back(120, 90);
    for (bool headerShown : {true, false}) {
        view->header()->setHidden(!headerShown);
        for (const QSize& size : sizes) {
            SCOPED_TRACE(QStringLiteral("%1x%2 header %3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(headerShown)
                             .toStdString());
            view->setGeometry(QRect(QPoint(0, 0), size));
            QApplication::sendPostedEvents();
            QApplication::processEvents();
            const QWidget* area = view->viewport();
            const int fits = std::max(area->height() / view->rowHeight(), 1);
            ASSERT_EQ(view->verticalScrollBar()->maximum(),
                      std::max(view->visibleRowCount() - fits, 0));
            ASSERT_EQ(view->horizontalScrollBar()->maximum(),
                      std::max(view->header()->length() - area->width(), 0));
        }
    }
}

}  // namespace
