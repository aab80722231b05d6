#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Platform/Kit/Widgets/Tables/OutlineView.h"
#include "tests/Platform/Kit/Widgets/TestSources.h"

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

}  // namespace
