/*
 * Checks how the files of a tree are laid out as consecutive block ranges, and how nodes are
 * looked up in that layout. The fixture tests build a two-file tree, run GenerateFileLocTable over
 * it and compare starts and block counts, mostly through ExpectEntry; one goes on to turn the
 * table into sector addresses. The remaining tests cover which tree items are passed over, then
 * drive the table and its node index directly, without a tree.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/FileSystem/FS_FileLoc.h"
#include "Engine/FileTree/FS_Tree.h"
#include "tests/Engine/FileTree/TreeBuilders.h"

namespace {

using testsupport::File;
using testsupport::Folder;

struct Expected {
    uint32_t rsrcStart, rsrcBlocks, dataStart, dataBlocks;
};

// A missing entry ends only this helper, not the calling test; the assertion keeps the null
// pointer from being dereferenced below.
void ExpectEntry(const FS_FileLocTable& table, FS_Node* node, Expected e) {
    const FS_FileLoc* loc = table.Find(node);
    ASSERT_NE(loc, nullptr) << node->GetTitle();
    EXPECT_EQ(loc->node, node);
    EXPECT_EQ(loc->rsrcStart, e.rsrcStart) << node->GetTitle();
    EXPECT_EQ(loc->rsrcBlocks, e.rsrcBlocks) << node->GetTitle();
    EXPECT_EQ(loc->dataStart, e.dataStart) << node->GetTitle();
    EXPECT_EQ(loc->dataBlocks, e.dataBlocks) << node->GetTitle();
}

class FileLocTable : public testing::Test {
  protected:
    // The 5000 data bytes of a take 3 blocks of 2048 or 2 of 4096, and its 300 resource bytes take
    // 1 of either. b has two empty forks, to show where forks without blocks are placed.
    void SetUp() override {
        a_ = File("a", 5000, 300);
        b_ = File("b", 0, 0);
        ASSERT_EQ(tree_.Add(a_, nullptr), 0);
        ASSERT_EQ(tree_.Add(b_, nullptr), 0);
    }
    FS_Tree tree_;
    FS_Node* a_ = nullptr;
    FS_Node* b_ = nullptr;
    FS_FileLocTable table_;
};

TEST_F(FileLocTable, ResourceForkComesFirst) {
    ASSERT_EQ(tree_.GenerateFileLocTable(2048, &table_, true), 0);
    ExpectEntry(table_, a_, {0, 1, 1, 3});
    // An empty data fork still gets the running position, here 4 after the 1 + 3 blocks of a,
    // while an empty resource fork has start 0.
    ExpectEntry(table_, b_, {0, 0, 4, 0});
    EXPECT_EQ(table_.totalBlocks, 4u);
    EXPECT_EQ(table_.blockSize, 2048u);
    ASSERT_EQ(table_.entries.size(), 2u);
    EXPECT_EQ(table_.entries[0].node, a_);
}

TEST_F(FileLocTable, WithoutResourceForks) {
    ASSERT_EQ(tree_.GenerateFileLocTable(2048, &table_, false), 0);
    // The 300 resource bytes of a now take no space, so its data moves from block 1 to 0 and the
    // position of b from 4 to 3.
    ExpectEntry(table_, a_, {0, 0, 0, 3});
    ExpectEntry(table_, b_, {0, 0, 3, 0});
    EXPECT_EQ(table_.totalBlocks, 3u);
}

TEST_F(FileLocTable, RefusesBadArguments) {
    EXPECT_EQ(tree_.GenerateFileLocTable(0, &table_, true), engine_error::kBadArgument);
    EXPECT_EQ(tree_.GenerateFileLocTable(2048, nullptr, true), engine_error::kBadArgument);
    EXPECT_TRUE(table_.entries.empty());
}

TEST(FileLocTableWalk, FoldersPackagesAndImportedItemsGetNoEntry) {
    FS_Tree tree;
    FS_Node* folder = Folder("docs");
    FS_Node* package = Folder("App.app");
    package->SetPackage(true);
    FS_Node* imported = File("old", 4096);
    imported->SetISO9660ImportItem(true);
    FS_Node* inside = File("binary", 10);
    FS_Node* nested = File("note", 2049);
    // docs goes in before App.app, so the entry order checked below cannot be mere insertion
    // order.
    ASSERT_EQ(tree.Add(folder, nullptr), 0);
    ASSERT_EQ(tree.Add(package, nullptr), 0);
    ASSERT_EQ(tree.Add(imported, nullptr), 0);
    ASSERT_EQ(tree.Add(inside, package), 0);
    ASSERT_EQ(tree.Add(nested, folder), 0);

    FS_FileLocTable table;
    ASSERT_EQ(tree.GenerateFileLocTable(2048, &table, true), 0);
    // Title order, each folder's children right after it: App.app/binary, docs/note.
    ASSERT_EQ(table.entries.size(), 2u);
    EXPECT_EQ(table.entries[0].node, inside);
    EXPECT_EQ(table.entries[1].node, nested);
    // The 10 bytes of inside round up to block 0, and one byte past 2048 gives nested a second
    // block. Its start of 1 also shows that the 4096 bytes of the imported file took no space.
    ExpectEntry(table, nested, {0, 0, 1, 2});
    EXPECT_EQ(table.Find(folder), nullptr);
    EXPECT_EQ(table.Find(package), nullptr);
    EXPECT_EQ(table.Find(imported), nullptr);
}

TEST_F(FileLocTable, ListMapsStartsToDiscBlocks) {
    // The table has 3 blocks: resource block 0 and data blocks 1 and 2 of a. In the list a start
    // becomes 1000 + start * 2 and a count doubles, so the data of a lands at 1002 with 4 sectors.
    ASSERT_EQ(tree_.GenerateFileLocTable(4096, &table_, true), 0);
    // HFS+-like: 4096-byte blocks (two sectors each), data area at sector 1000.
    std::unique_ptr<FS_FileLocList, decltype(&std::free)> list(
        FS_MakeFileLocList(table_, {1000, 2}), &std::free);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 2u);
    EXPECT_EQ(list->blockSize, 2048u);
    EXPECT_EQ(list->totalBlocks, 6u);
    EXPECT_EQ(list->useResourceFork, 1u);
    const FS_FileLocListEntry* e = list->Entries();
    EXPECT_EQ(e[0].node, a_);
    EXPECT_EQ(e[0].rsrcLBA, 1000u);
    EXPECT_EQ(e[0].rsrcBlocks, 2u);
    EXPECT_EQ(e[0].dataLBA, 1002u);
    EXPECT_EQ(e[0].dataBlocks, 4u);
    // In the table this empty fork has start 3, which would otherwise map to sector 1006.
    EXPECT_EQ(e[1].dataLBA, 0u);  // no blocks, no address
    EXPECT_EQ(e[1].rsrcLBA, 0u);
}

TEST_F(FileLocTable, ClearEmptiesForARebuild) {
    ASSERT_EQ(tree_.GenerateFileLocTable(2048, &table_, true), 0);
    table_.Clear();
    ASSERT_EQ(tree_.GenerateFileLocTable(4096, &table_, true), 0);
    // Two entries rather than four, and 2 data blocks for a instead of 3, show that nothing of the
    // first layout is left.
    EXPECT_EQ(table_.entries.size(), 2u);
    ExpectEntry(table_, a_, {0, 1, 1, 2});
}

TEST(FileLocTableIndex, FindsEveryNodeOfALargeTable) {
    // Enough entries to grow the index many times; nodes made one after another share most
    // of their address bits.
    std::vector<std::unique_ptr<FS_Node>> nodes;
    FS_FileLocTable table;
    // No GenerateFileLocTable call sets the block size here, so the test does it before appending.
    table.blockSize = 2048;
    for (int i = 0; i < 5000; ++i) {
        // Sizes cycle through 0 to 6 blocks, 21 blocks a cycle. A node without blocks shares its
        // start with the next one, as nodes 7 and 8 both start at 21, so the node check below is
        // needed beside the start.
        nodes.push_back(std::unique_ptr<FS_Node>(File("f", uint64_t(i % 7) * 2048)));
        table.Append(nodes.back().get(), nodes.back()->dataSize(), 0);
    }
    EXPECT_EQ(table.index.size(), 5000u);
    uint32_t start = 0;
    for (int i = 0; i < 5000; ++i) {
        const FS_FileLoc* loc = table.Find(nodes[i].get());
        ASSERT_NE(loc, nullptr) << i;
        EXPECT_EQ(loc->node, nodes[i].get());
        EXPECT_EQ(loc->dataStart, start);
        start += loc->dataBlocks;
    }
    FS_Node stranger("s", nullptr, false);
    EXPECT_EQ(table.Find(&stranger), nullptr);
    EXPECT_EQ(table.Find(nullptr), nullptr);
    table.Clear();
    EXPECT_EQ(table.Find(nodes[0].get()), nullptr);
    EXPECT_EQ(table.index.size(), 0u);
}

TEST(FileLocTableIndex, PositionsCanBeRewritten) {
    struct Case {
        const char* what;
        bool withNull;
    } cases[] = {{"nodes only", false}, {"a null node too", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FS_Node a("a", nullptr, false), b("b", nullptr, false);
        // Null is a key like the others here: absent until it is set, counted once it is, and gone
        // after clear.
        FS_NodeIndex index;
        index[&a] = 1;
        index[&b] = 2;
        if (c.withNull)
            index[nullptr] = 3;
        index[&a] = 4;  // the same key again: rewritten, not added
        EXPECT_EQ(index.size(), c.withNull ? 3u : 2u);
        ASSERT_NE(index.Find(&a), nullptr);
        EXPECT_EQ(*index.Find(&a), 4u);
        EXPECT_EQ(*index.Find(&b), 2u);
        EXPECT_EQ(index.Find(nullptr) != nullptr, c.withNull);
        index.clear();
        EXPECT_EQ(index.Find(&a), nullptr);
        EXPECT_EQ(index.Find(nullptr), nullptr);
    }
}

}  // namespace
