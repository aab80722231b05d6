// The plain-function interface: null handles, block-rounded sizes, counts, list insertion.

#include "Engine/FileTree/FileTreeHandles.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "Base/EngineErrors.h"

namespace {

// Each query and setter of the plain interface is given null in place of a node, tree or list.
// Most queries answer null or 0, and the calls without a result just have to return.
TEST(FileTreeHandles, NullHandles) {
    EXPECT_EQ(GetTitleNode(nullptr), nullptr);
    EXPECT_EQ(GetNumberOfChildren(nullptr), 0u);
    EXPECT_EQ(IsFolderNode(nullptr), 0u);
    EXPECT_EQ(IsShortcutNode(nullptr), 0u);
    EXPECT_EQ(IsValid(nullptr), 0u);
    EXPECT_EQ(GetNodeFSRef(nullptr), nullptr);
    FS_Node* node = initNode(nullptr, "n", nullptr, false);
    // A null first argument with a real node second answers 1, unlike the other yes-or-no queries
    // here, which answer 0 on null.
    EXPECT_EQ(IsDescendant(nullptr, node), 1u);
    EXPECT_EQ(NodeAtIndex(nullptr, 0), nullptr);
    termNode(nullptr);
    termTree(nullptr);
    termList(nullptr);
    setSymbolic(nullptr, true);
    termNode(node);
}

TEST(FileTreeHandles, SetDataSizeRoundsToSectors) {
    FS_Node* node = initNode(nullptr, "n", nullptr, false);
    // Sizes round up to whole 2048-byte sectors while the actual size is kept beside them: 2049
    // spills one byte into a second sector and gives 4096, and 0 takes no sector.
    struct Case {
        uint64_t size, rounded;
    } cases[] = {{1, 2048}, {0, 0}, {2048, 2048}, {2049, 4096}};
    for (const auto& c : cases) {
        setDataSize(node, c.size);
        EXPECT_EQ(dataActualSizeNode(node), c.size);
        EXPECT_EQ(dataSizeNode(node), c.rounded);
    }
    termNode(node);
}

TEST(FileTreeHandles, TreeOfOneFolderWithTwoFiles) {
    FS_Tree* tree = initTree(nullptr);
    EXPECT_STREQ(GetTreeTitle(tree), "Untitled");
    FS_Node* folder = initNode(nullptr, "folder", nullptr, false);
    ASSERT_EQ(AddTreeNode(tree, folder, nullptr), engine_error::kNone);
    for (const char* title : {"one", "two"}) {
        FS_Node* file = initNode(nullptr, title, nullptr, false);
        // A node made without a path can serve as a folder at once, as the one above does; a file
        // has to be told that it is none.
        file->SetFolder(false);
        setDataSize(file, 10);
        ASSERT_EQ(AddTreeNode(tree, file, folder), engine_error::kNone);
    }
    EXPECT_EQ(NumNodes(tree), 3u);
    EXPECT_EQ(SubFilesNode(folder), 2u);
    EXPECT_EQ(dataSizeNode(GetRootTreeNode(tree)), 8192u);  // two 4096-byte tree blocks
    // Titles clash without regard to letter case, so "ONE" meets "one". A refused node stays with
    // the caller, who must free it.
    FS_Node* clash = initNode(nullptr, "ONE", nullptr, false);
    EXPECT_EQ(AddTreeNode(tree, clash, folder), engine_error::kTitleExists);
    termNode(clash);
    // The path leaves out the root's title and joins its parts with backslashes.
    EXPECT_STREQ(RelativePathToMe(TreeNodeAtIndex(tree, folder, 1)), "folder\\two");
    EXPECT_EQ(isRootNode(tree, GetRootTreeNode(tree)), 1u);
    EXPECT_EQ(SetTreetitle(tree, "Disc"), engine_error::kNone);
    EXPECT_STREQ(GetTreeTitle(tree), "Disc");
    termTree(tree);
}

TEST(FileTreeHandles, TermNodeOfAnAttachedNodeLeavesNoDanglingChild) {
    FS_Node* parent = initNode(nullptr, "p", nullptr, false);
    FS_Node* child = initNode(nullptr, "c", parent, false);
    SetUserData(child, std::malloc(32));
    // Freeing the child first has to detach it, or freeing the parent would reach a node that is
    // gone.
    termNode(child);
    EXPECT_EQ(GetNumberOfChildren(parent), 0u);
    termNode(parent);
}

TEST(FileTreeHandles, SetFullPathNameDropsMarksAndPause) {
    FS_Node* node = initNode(nullptr, "n", nullptr, false);
    // Pause and mark are set beforehand so that their loss shows. The new path is kept although
    // nothing is found there, and the pause returns to -1, its unset value.
    SetPauseLength(node, 150);
    SetTempNode(node, true);
    EXPECT_EQ(SetFullPathNameNode(node, "/nonexistent/quillmar/item"), 0u);
    EXPECT_EQ(IsValid(node), 0u);
    EXPECT_EQ(GetPauseLength(node), -1);
    EXPECT_FALSE(node->IsTemp());
    EXPECT_STREQ(GetFullPathNameNode(node), "/nonexistent/quillmar/item");
    termNode(node);
}

TEST(FileTreeHandles, ListInsertionAtTheEndInsertsNothing) {
    FS_List* list = initList();
    FS_Node* a = initNode(nullptr, "a", nullptr, false);
    FS_Node* b = initNode(nullptr, "b", nullptr, false);
    AppendItem(list, a);
    // An index equal to the size is refused with 0, so b still belongs to the test and can be
    // inserted again below.
    EXPECT_EQ(InsertItemAt(list, static_cast<uint32_t>(SizeOfList(list)), b), 0);
    EXPECT_EQ(SizeOfList(list), 1u);
    InsertItemAt(list, 0, b);
    EXPECT_EQ(NodeAtIndex(list, 0), b);
    // The list is b, a here; moving b to the end, place 2, leaves a, b, with b at index 1.
    MoveItemTo(list, b, 2);
    EXPECT_EQ(IndexOfNodeInList(list, b), 1);
    // This takes b out of the list without freeing it, which is why the test frees b itself.
    FSL_DeleteNode(list, b);
    EXPECT_EQ(IndexOfNodeInList(list, b), -1);
    termNode(b);
    SetListTitle(list, "Tracks");
    EXPECT_STREQ(list->GetTitle(), "Tracks");
    DeleteItemAt(list, 0);
    EXPECT_EQ(SizeOfList(list), 0u);
    termList(list);
}

}  // namespace
