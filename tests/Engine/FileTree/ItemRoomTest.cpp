// One count for the item cap: an adding fills the room its layout has left (the cap less the
// items held, root not counted), every folder it reads and every item it adds alone in the same
// room, so that a layout filled to the cap in any number of addings is read back whole from its
// project block at that cap.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/FileTree/FS_Tree.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "Engine/FileTree/FolderReader.h"
#include "Engine/FileTree/ItemCap.h"
#include "Engine/FileTree/LayoutRecords.h"
#include "tests/Engine/FileTree/TreeBuilders.h"
#include "tests/support/TempDir.h"

namespace {

using engine::filetree::FolderReadRules;
using engine::filetree::ItemRoom;
using engine::filetree::LeftOutItem;
using engine::filetree::roomLeftIn;
using Place = ItemRoom::Place;

// Walk order: a/f0 a/f1 a/f2 a/s a/s/t0 a/s/t1 (7 items with a); b/g0 .. b/g3 (5 with b).
class ItemRoomTest : public ::testing::Test {
  protected:
    ItemRoomTest() {
        for (const char* file : {"a/f0", "a/f1", "a/f2", "a/s/t0", "a/s/t1", "b/g0", "b/g1",
                                 "b/g2", "b/g3"})
            scratch.WriteFile(file, "x");
    }

    std::string PathOf(const std::string& relative) const {
        return (scratch.Path() / relative).string();
    }

    // The paths named as past the cap, relative to the scratch folder.
    std::vector<std::string> Relative(const std::vector<LeftOutItem>& items) const {
        std::vector<std::string> paths;
        for (const LeftOutItem& item : items) {
            EXPECT_TRUE(item.pastCap) << item.path << ": " << item.why;
            EXPECT_EQ(item.why, engine::filetree::kPastItemCap);
            paths.push_back(item.path.substr(scratch.Path().string().size() + 1));
        }
        return paths;
    }

    // Adds the folder at `relative` below the root as a window adds one: its own node takes
    // its place first, then its read fills the same room.
    void AddFolder(FS_Tree* tree, const std::shared_ptr<ItemRoom>& room,
                   const std::string& relative, std::vector<LeftOutItem>& named) {
        const std::string path = PathOf(relative);
        const Place place = room->Take();
        if (place == Place::kFirstPast)
            named.push_back({path, engine::filetree::kPastItemCap, "left out", false, true});
        FolderReadRules rules;
        rules.room = room;
        if (place != Place::kTaken) {
            engine::filetree::CountItemsBelow(path, rules);
            return;
        }
        FS_Node* node = initNode(nullptr, relative.c_str(), nullptr, false);
        rules.onLeftOut = [&named](const LeftOutItem& item) { named.push_back(item); };
        engine::filetree::ReadFolderInto(path, nullptr, node, rules);
        CountFolderTotals(node);
        ASSERT_EQ(AddCountedTreeNode(tree, node, nullptr), 0);
    }

    testsupport::TempDir scratch;
};

uint64_t ItemsHeld(FS_Tree* tree) {
    uint32_t folders = 0;
    uint32_t files = 0;
    TreeInfo(tree, &folders, &files, nullptr, nullptr, true);
    return uint64_t{folders} + files;
}

// The tree's project block read back at `cap`, as a window opens a project.
std::unique_ptr<FS_Tree> ReadBack(FS_Tree* tree, uint32_t cap, TNC_ReadReport& report) {
    void* block = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(TNC_FSTreeToTreeMap(tree, &block, &length), 0);
    FS_Tree* read = nullptr;
    EXPECT_EQ(TNC_TreeMapToFSTree(block, length, &read, nullptr, {cap, &report}), 0);
    std::free(block);
    return std::unique_ptr<FS_Tree>(read);
}

TEST_F(ItemRoomTest, AddingsFillOneRoomAndTheLayoutReadsBackWholeAtTheCap) {
    const struct {
        const char* name;
        uint32_t cap;
        std::vector<std::vector<std::string>> addings;  // the folders of each adding
        uint64_t held;
        std::vector<std::string> named;  // the first item past the cap of each adding
        std::vector<uint64_t> past;      // the items each adding left out at the cap
    } cases[] = {
        {"one folder over the cap", 4, {{"a"}}, 4, {"a/s"}, {3}},
        {"the folder node counted: a folder that just fits", 7, {{"a"}}, 7, {}, {0}},
        {"the folder node counted: one item short", 6, {{"a"}}, 6, {"a/s/t1"}, {1}},
        {"two folders in one adding share the room", 9, {{"a", "b"}}, 9, {"b/g1"}, {3}},
        {"only the first past is named in one adding, all are counted", 4, {{"a", "b"}}, 4,
         {"a/s"}, {8}},
        {"a second adding after a first", 9, {{"a"}, {"b"}}, 9, {"b/g1"}, {0, 3}},
        {"a second adding at the cap: room of 0", 7, {{"a"}, {"b"}}, 7, {"b"}, {0, 5}},
        {"under the cap nothing is left out", 20, {{"a"}, {"b"}}, 12, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tree = std::make_unique<FS_Tree>();
        std::vector<LeftOutItem> named;
        std::vector<uint64_t> past;
        for (const auto& folders : c.addings) {
            const auto room = roomLeftIn(tree.get(), c.cap);
            EXPECT_EQ(room->left(), c.cap - ItemsHeld(tree.get()));
            for (const std::string& folder : folders)
                AddFolder(tree.get(), room, folder, named);
            past.push_back(room->past());
        }
        EXPECT_EQ(ItemsHeld(tree.get()), c.held);
        EXPECT_EQ(Relative(named), c.named);
        EXPECT_EQ(past, c.past);

        TNC_ReadReport report;
        const auto read = ReadBack(tree.get(), c.cap, report);
        EXPECT_FALSE(report.leftOut()) << report.firstPastLimit;
        EXPECT_EQ(ItemsHeld(read.get()), c.held);
        // A project opened and added to: its room counts what it holds.
        EXPECT_EQ(roomLeftIn(read.get(), c.cap)->left(), c.cap - c.held);
    }
}

TEST_F(ItemRoomTest, AWalkFillsTheRoomItIsGivenElseOneOfTheCap) {
    const struct {
        const char* name;
        std::shared_ptr<ItemRoom> room;
        size_t read;
        std::vector<std::string> named;
    } cases[] = {
        {"room of 0", std::make_shared<ItemRoom>(0), 0, {"a"}},
        {"room of 1", std::make_shared<ItemRoom>(1), 1, {"a/f0"}},
        {"room of all", std::make_shared<ItemRoom>(12), 12, {}},
        {"no room given: the cap's", nullptr, 12, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Into the root, as the test driver reads a folder: the root is not an item.
        auto tree = std::make_unique<FS_Tree>();
        std::vector<LeftOutItem> named;
        FolderReadRules rules;
        rules.room = c.room;
        rules.onLeftOut = [&named](const LeftOutItem& item) { named.push_back(item); };
        const auto result = engine::filetree::ReadFolderInto(scratch.Path().string(), tree.get(),
                                                             GetRootTreeNode(tree.get()), rules);
        EXPECT_EQ(ItemsHeld(tree.get()), c.read);
        EXPECT_EQ(Relative(named), c.named);
        EXPECT_EQ(result.leftOut, c.named.size());
        EXPECT_EQ(result.error, 0);
    }
}

TEST(ItemRoom, OnlyTheFirstItemRefusedIsThePastOne) {
    ItemRoom room(2);
    EXPECT_EQ(room.Take(), Place::kTaken);
    EXPECT_EQ(room.Take(), Place::kTaken);
    EXPECT_EQ(room.left(), 0u);
    EXPECT_EQ(room.Take(), Place::kFirstPast);
    EXPECT_EQ(room.Take(), Place::kPast);
    EXPECT_EQ(room.left(), 0u);
}

TEST(ItemRoom, ALayoutPastTheCapHasNoRoom) {
    auto tree = std::make_unique<FS_Tree>();
    for (const char* title : {"x", "y", "z"})
        ASSERT_EQ(AddTreeNode(tree.get(), testsupport::File(title), nullptr), 0);
    EXPECT_EQ(roomLeftIn(tree.get(), 2)->left(), 0u);
    EXPECT_EQ(roomLeftIn(tree.get(), 3)->left(), 0u);
    EXPECT_EQ(roomLeftIn(tree.get(), 5)->left(), 2u);
    EXPECT_EQ(roomLeftIn(nullptr, 5)->left(), 5u);
}

}  // namespace
