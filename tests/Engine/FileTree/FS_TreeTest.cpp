// Trees: folder totals kept on add, remove and move; refusals that change nothing; merges,
// temporary and imported items, the largest item.

#include "Engine/FileTree/FS_Tree.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "tests/Engine/FileTree/TreeBuilders.h"

using testsupport::File;
using testsupport::Folder;

namespace {

// Fields are filled by position throughout the tests, so their order is fixed: data bytes, data in
// whole blocks, resource bytes, folders, files. The defaulted comparison checks all five at once,
// so a test also notices a counter that changed when it should not have.
struct Totals {
    uint64_t data, dataBlocks, rsrc;
    uint32_t folders, files;
    bool operator==(const Totals&) const = default;
};

// Copies the counters out of the node, so a value taken before an operation stays as it was and
// can be compared with the node afterwards.
Totals Of(const FS_Node* n) {
    return {n->dataSize(), n->dataSizeInBlock(), n->rsrcSize(), n->Subfolders(), n->Subfiles()};
}

// Lets the test framework print both sides of a failed comparison as named values.
std::ostream& operator<<(std::ostream& os, const Totals& t) {
    return os << "{data " << t.data << ", blocks " << t.dataBlocks << ", rsrc " << t.rsrc
              << ", folders " << t.folders << ", files " << t.files << "}";
}

// Disc: A/ (B/ (f 5000 bytes)), C/
class Sizes : public ::testing::Test {
  protected:
    // Each folder is in the tree before something is added to it, and the file comes last, so its
    // sizes have to climb through B and A to the root.
    Sizes() {
        a = Folder("A");
        b = Folder("B");
        c = Folder("C");
        f = File("f", 5000, 100);
        // 5000 bytes need two blocks of 4096, hence 8192. The value is set by hand because the
        // tests expect it in every ancestor's block total.
        f->SetDataSizeInBlock(8192);
        tree.Add(a, nullptr);
        tree.Add(b, a);
        tree.Add(c, nullptr);
        tree.Add(f, b);
    }
    FS_Tree tree{new FS_Node("Disc", nullptr, false)};
    // Plain pointers into the tree, which owns the nodes while they are listed. After a removal
    // that destroys a node its pointer must not be used; after one that only detaches it, the test
    // has to delete it.
    FS_Node *a, *b, *c, *f;
};

TEST_F(Sizes, AddUpdatesEveryAncestor) {
    // A folder does not count itself: B has no subfolders and one file, A counts B, and the root
    // counts A, B and C.
    const Totals withFile{5000, 8192, 100, 0, 1};
    EXPECT_EQ(Of(b), withFile);
    EXPECT_EQ(Of(a), (Totals{5000, 8192, 100, 1, 1}));
    EXPECT_EQ(Of(tree.GetRootNode()), (Totals{5000, 8192, 100, 3, 1}));
    uint32_t folders = 0, files = 0;
    uint64_t data = 0, rsrc = 0;
    // The data size comes back in whole blocks, 8192 rather than the 5000 bytes the file holds.
    EXPECT_EQ(tree.TreeInfo(&folders, &files, &data, &rsrc, false), engine_error::kNone);
    EXPECT_EQ(folders, 3u);
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(data, 8192u);
    // Null is accepted for counts the caller does not want. The 100 resource bytes come back as
    // one full block of 4096.
    EXPECT_EQ(tree.TreeInfo(nullptr, nullptr, &data, &rsrc, true), engine_error::kNone);
    EXPECT_EQ(data, 8192u);
    EXPECT_EQ(rsrc, 4096u);
}

TEST_F(Sizes, AddingAFolderBringsItsSubtree) {
    // D is filled before it is in any tree, so adding it has to count its contents and not just
    // the folder itself.
    FS_Node* d = Folder("D");
    d->AddChild(File("g", 1));
    d->AddChild(Folder("E"));
    ASSERT_EQ(tree.Add(d, c), engine_error::kNone);
    EXPECT_EQ(Of(d), (Totals{1, 4096, 0, 1, 1}));
    // C gains D and E as folders. The single byte of g takes a whole block, 4096.
    EXPECT_EQ(Of(c), (Totals{1, 4096, 0, 2, 1}));
    EXPECT_EQ(Of(tree.GetRootNode()), (Totals{5001, 8192 + 4096, 100, 5, 2}));
}

// A folder read elsewhere is counted there; the node that takes its children takes its
// totals, and the tree adds it without walking it again (a subtree changed behind the count's
// back shows that it is not walked).
TEST_F(Sizes, AFolderCountedWhereItWasReadIsAddedWithItsCount) {
    // Everything here is built outside the tree, so the totals of this folder come from the
    // explicit count and not from adding it.
    FS_Node* read = Folder("read");
    read->AddChild(File("g", 1));
    FS_Node* e = Folder("E");
    read->AddChild(e);
    e->AddChild(File("h", 4097));
    ASSERT_EQ(CountFolderTotals(read), engine_error::kNone);
    // 1 + 4097 bytes make 4098. In blocks, g takes one and h, one byte over a block, takes two:
    // 4096 + 8192.
    const Totals counted{4098, 4096 + 8192, 0, 1, 2};
    EXPECT_EQ(Of(read), counted);

    FS_Node* d = Folder("D");
    // The children and the totals both leave the source, which is why it reads all zeros
    // afterwards and can be deleted while E is still used through D.
    ASSERT_EQ(TakeChildrenOf(d, read), engine_error::kNone);
    EXPECT_EQ(Of(d), counted);
    EXPECT_EQ(Of(read), (Totals{0, 0, 0, 0, 0}));
    delete read;
    // Put in after the count, directly on E. The totals expected next still show two files and
    // 4098 bytes, which holds only if the stored count is used as it is.
    e->AddChild(File("unseen", 1));
    ASSERT_EQ(AddCountedTreeNode(&tree, d, c), engine_error::kNone);
    EXPECT_EQ(Of(c), (Totals{4098, 4096 + 8192, 0, 2, 2}));
    EXPECT_EQ(Of(tree.GetRootNode()), (Totals{5000 + 4098, 8192 + 4096 + 8192, 100, 5, 3}));
    // A plain add counts again.
    ASSERT_EQ(tree.Remove(d, false), engine_error::kNone);
    ASSERT_EQ(tree.Add(d, c), engine_error::kNone);
    // Now the late file is included: 1 + 4097 + 1 bytes, and 1 + 2 + 1 blocks of 4096.
    EXPECT_EQ(Of(d), (Totals{4099, 4096 * 4, 0, 1, 3}));
}

TEST_F(Sizes, RemoveLowersEveryAncestor) {
    ASSERT_EQ(tree.Remove(f, true), engine_error::kNone);
    EXPECT_EQ(Of(b), (Totals{0, 0, 0, 0, 0}));
    EXPECT_EQ(Of(tree.GetRootNode()), (Totals{0, 0, 0, 3, 0}));
    // Detaching A takes B along, so the root drops from three folders to one, C. The node stays
    // alive and is deleted by the test below.
    ASSERT_EQ(tree.Remove(a, false), engine_error::kNone);
    EXPECT_EQ(Of(tree.GetRootNode()), (Totals{0, 0, 0, 1, 0}));
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(tree.Remove(a, true), engine_error::kNotInTree);  // detached: refused
    delete a;
    EXPECT_EQ(tree.Remove(nullptr, true), engine_error::kBadArgument);
}

TEST_F(Sizes, MoveCarriesTotals) {
    // Both folders hang below the root, so the totals pass from A to C while the root's stay the
    // same.
    ASSERT_EQ(tree.Move(b, c), engine_error::kNone);
    EXPECT_EQ(b->GetParent(), c);
    EXPECT_EQ(Of(a), (Totals{0, 0, 0, 0, 0}));
    EXPECT_EQ(Of(c), (Totals{5000, 8192, 100, 1, 1}));
    EXPECT_EQ(Of(tree.GetRootNode()), (Totals{5000, 8192, 100, 3, 1}));
    ASSERT_EQ(tree.Move(f, nullptr), engine_error::kNone);  // null: the root
    EXPECT_EQ(f->GetParent(), tree.GetRootNode());
    // C keeps B, now empty, so one folder remains in its count while the file's sizes are gone.
    EXPECT_EQ(Of(c), (Totals{0, 0, 0, 1, 0}));
}

TEST_F(Sizes, AddingANodeListedElsewhereMovesItsTotals) {
    // No removal comes first: the add itself takes f out of B. If the old place kept its count,
    // the root would show two files and 10000 bytes.
    ASSERT_EQ(tree.Add(f, c), engine_error::kNone);
    EXPECT_EQ(f->GetParent(), c);
    EXPECT_EQ(Of(b), (Totals{0, 0, 0, 0, 0}));
    EXPECT_EQ(Of(a), (Totals{0, 0, 0, 1, 0}));
    EXPECT_EQ(Of(c), (Totals{5000, 8192, 100, 0, 1}));
    EXPECT_EQ(Of(tree.GetRootNode()), (Totals{5000, 8192, 100, 3, 1}));
}

TEST_F(Sizes, RefusedMovesChangeNothing) {
    const Totals rootBefore = Of(tree.GetRootNode());
    const Totals aBefore = Of(a);
    // B lies inside A, so this move would cut both off from the root in a ring of their own.
    EXPECT_EQ(tree.Move(a, b), engine_error::kMoveIntoItself);
    EXPECT_EQ(tree.Move(a, a), engine_error::kMoveIntoItself);
    EXPECT_EQ(tree.Move(tree.GetRootNode(), c), engine_error::kNoParent);
    // Lives on the stack, so the tree must not take it over. The refusal leaves it with this
    // function.
    FS_Node loose("loose", nullptr, false);
    EXPECT_EQ(tree.Move(&loose, c), engine_error::kNoParent);
    EXPECT_EQ(tree.Move(nullptr, c), engine_error::kBadArgument);
    // Moving a node to the folder it is already in succeeds and leaves the totals as they were.
    EXPECT_EQ(tree.Move(b, a), engine_error::kNone);  // same parent
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(Of(a), aBefore);
    EXPECT_EQ(Of(tree.GetRootNode()), rootBefore);

    // Adding it to C works because C has no such title yet; only the move into B meets f.
    FS_Node* other = File("F", 7);  // clashes with f under case folding
    tree.Add(other, c);
    const Totals cBefore = Of(c);
    EXPECT_EQ(tree.Move(other, b), engine_error::kTitleExists);
    EXPECT_EQ(other->GetParent(), c);
    EXPECT_EQ(Of(c), cBefore);
    EXPECT_EQ(Of(b), (Totals{5000, 8192, 100, 0, 1}));
}

// One way of putting a child under a file. The call returns the error code, so a single test body
// can check all the ways alike.
struct FileParentCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold only
    // characters allowed there.
    const char* what;
    int16_t (*call)(FS_Tree& tree, FS_Node* file, FS_Node* item);
};

// Building on the fixture gives each case a fresh tree with the same four nodes.
class FileParent : public Sizes, public ::testing::WithParamInterface<FileParentCase> {};

// A child of a file would reach no walk and no disc, and inflate the file's size.
TEST_P(FileParent, IsRefusedAndNothingChanges) {
    // Gives the move case a node with a real parent and size, so a refusal that had already
    // lowered C's totals would show. The other cases leave it alone.
    FS_Node* item = File("item", 300);
    tree.Add(item, c);
    const Totals fileBefore = Of(f), bBefore = Of(b), cBefore = Of(c);
    // A file as parent is reported with the same code as a title clash.
    EXPECT_EQ(GetParam().call(tree, f, item), engine_error::kTitleExists);
    EXPECT_EQ(item->GetParent(), c);
    EXPECT_EQ(f->GetNumberOfChildren(), 0u);
    EXPECT_EQ(Of(f), fileBefore);
    EXPECT_EQ(Of(b), bBefore);
    EXPECT_EQ(Of(c), cBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FileParent,
    ::testing::Values(FileParentCase{"AddChild",
                                     [](FS_Tree&, FS_Node* file, FS_Node*) {
                                         FS_Node loose("loose", nullptr, false);
                                         return file->AddChild(&loose);
                                     }},
                      FileParentCase{"Add",
                                     [](FS_Tree& tree, FS_Node* file, FS_Node*) {
                                         // Allocated here and deleted here, which is right only
                                         // because the refused add leaves the node with the
                                         // caller.
                                         FS_Node* loose = Folder("loose");
                                         const int16_t rc = tree.Add(loose, file);
                                         delete loose;
                                         return rc;
                                     }},
                      FileParentCase{"Move", [](FS_Tree& tree, FS_Node* file,
                                                FS_Node* item) { return tree.Move(item, file); }},
                      FileParentCase{"Merge",
                                     [](FS_Tree& tree, FS_Node* file, FS_Node*) {
                                         FS_Node loose("loose", nullptr, false);
                                         return tree.MergeWithANode(file, &loose);
                                     }}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(FS_Tree, RemovingTheRootLeavesAnUntitledRoot) {
    FS_Tree tree(new FS_Node("Disc", nullptr, false));
    FS_Node* old = tree.GetRootNode();
    tree.Add(File("x"), nullptr);
    ASSERT_EQ(tree.Remove(old, false), engine_error::kNone);
    // The old root is still alive, so its address cannot have been reused and the comparison
    // really proves that there is a new node.
    EXPECT_NE(tree.GetRootNode(), old);
    EXPECT_STREQ(tree.GetTreeTitle(), "Untitled");
    EXPECT_TRUE(tree.GetRootNode()->IsFolder());
    EXPECT_EQ(tree.NumNodeChildren(nullptr), 0u);
    EXPECT_EQ(tree.TreeNodeAtIndex(nullptr, 0), nullptr);
    EXPECT_EQ(old->GetNumberOfChildren(), 1u);  // the caller owns it
    delete old;
    // Destroying the root is allowed too and again leaves an untitled one, so the tree is never
    // without a root here.
    EXPECT_EQ(tree.Remove(tree.GetRootNode(), true), engine_error::kNone);
    EXPECT_STREQ(tree.GetTreeTitle(), "Untitled");
    EXPECT_EQ(tree.SetTreeTitle("Vol"), engine_error::kNone);
    EXPECT_STREQ(tree.GetTreeTitle(), "Vol");
    EXPECT_EQ(tree.SetTreeTitle(nullptr), engine_error::kBadArgument);
}

TEST(FS_Tree, AddRefusesClashesAndCycles) {
    FS_Tree tree;
    EXPECT_STREQ(tree.GetTreeTitle(), "Untitled");
    EXPECT_EQ(tree.GetBlockSize(), 4096u);
    EXPECT_TRUE(tree.MAC_UseResourceFork());
    FS_Node* a = Folder("a");
    ASSERT_EQ(tree.Add(a, nullptr), engine_error::kNone);
    // Clashes with the folder "a" although both the case and the kind of item differ.
    FS_Node* clash = File("A", 10);
    EXPECT_EQ(tree.Add(clash, nullptr), engine_error::kTitleExists);
    // The ten bytes of the refused file must not have reached the root before the clash was found.
    EXPECT_EQ(tree.GetRootNode()->dataSize(), 0u);
    delete clash;
    // The root cannot go below one of its own descendants, as that would close a ring.
    EXPECT_EQ(tree.Add(tree.GetRootNode(), a), engine_error::kMoveIntoItself);
    EXPECT_EQ(tree.Add(nullptr, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(tree.TreeNodeAtIndex(nullptr, 0), a);
}

TEST(FS_Tree, MergeBringsChildrenIntoTheExistingFolder) {
    FS_Tree tree;
    FS_Node* docs = Folder("Docs");
    tree.Add(docs, nullptr);
    tree.Add(File("keep"), docs);
    tree.Add(File("same"), docs);

    // Differs from "Docs" only in case, so the two count as the same folder and the contents are
    // merged instead of a second folder being listed.
    FS_Node* imported = Folder("docs");
    FS_Node* fresh = File("new");
    imported->AddChild(fresh);
    FS_Node* same = File("SAME");
    imported->AddChild(same);
    EXPECT_EQ(tree.MergeWithANode(tree.GetRootNode(), imported), engine_error::kNone);
    EXPECT_EQ(fresh->GetParent(), docs);
    // The two files already there plus "new"; "SAME" clashes with "same" and is turned away
    // without stopping the rest of the merge.
    EXPECT_EQ(docs->GetNumberOfChildren(), 3u);
    // Only the refused file is still listed by the merged folder; the caller may destroy it.
    ASSERT_EQ(imported->GetNumberOfChildren(), 1u);
    EXPECT_EQ(imported->GetChildNodeAtIndex(0), same);
    delete imported;

    // A file cannot merge with a folder of its title, so it is refused and remains the caller's to
    // delete.
    FS_Node* file = File("docs");
    EXPECT_EQ(tree.MergeWithANode(tree.GetRootNode(), file), engine_error::kTitleExists);
    delete file;
    EXPECT_EQ(tree.MergeWithANode(nullptr, docs), engine_error::kBadArgument);
    FS_Node* loose = File("loose");
    // With no title in the way, the node itself is listed under the root and now belongs to the
    // tree, so it is not deleted here. The root then holds "Docs" and "loose".
    EXPECT_EQ(tree.MergeWithANode(tree.GetRootNode(), loose), engine_error::kNone);
    EXPECT_EQ(tree.NumNodeChildren(nullptr), 2u);
}

TEST(FS_Tree, MergeOntoAFileLeavesTheFolderWithTheCaller) {
    FS_Tree tree;
    tree.Add(File("x"), nullptr);
    // The reverse clash, a folder meeting a file whose title differs only in case. Its child must
    // stay with it.
    FS_Node* folder = Folder("X");
    folder->AddChild(File("inner"));
    EXPECT_EQ(tree.MergeWithANode(tree.GetRootNode(), folder), engine_error::kTitleExists);
    EXPECT_EQ(folder->GetNumberOfChildren(), 1u);
    delete folder;
}

TEST(FS_Tree, ImportedItems) {
    FS_Tree tree;
    FS_Node* root = tree.GetRootNode();
    FS_Node* old = new FS_Node("old", root, true);  // imported folder
    // The constructor lists the node under the parent it is given, so the pointer need not be
    // kept.
    new FS_Node("o1", old, 20u, 0u);                // imported file
    FS_Node* mixed = new FS_Node("mixed", root, true);
    new FS_Node("o2", mixed, 30u, 0u);
    // Not an imported item. It alone decides that "mixed" survives while "old", with nothing but
    // imported content, goes.
    FS_Node* added = File("added");
    mixed->AddChild(added);
    EXPECT_EQ(tree.RemoveISOImportItems(), engine_error::kNone);
    ASSERT_EQ(tree.NumNodeChildren(nullptr), 1u);
    EXPECT_EQ(tree.TreeNodeAtIndex(nullptr, 0), mixed);
    // The surviving folder loses its import mark, so it counts as an ordinary one from then on.
    EXPECT_FALSE(mixed->IsISO9660ImportItem());
    EXPECT_EQ(mixed->GetNumberOfChildren(), 1u);
    EXPECT_EQ(mixed->GetChildNodeAtIndex(0), added);
}

TEST(FS_Tree, TemporaryNodes) {
    FS_Tree tree;
    FS_Node* keep = Folder("keep");
    tree.Add(keep, nullptr);
    FS_Node* temp = Folder("temp");
    temp->SetTemp(true);
    tree.Add(temp, nullptr);
    // Sits inside a temporary folder, while the next file sits in a lasting one. Removal has to
    // handle both, and lower the totals for each.
    FS_Node* inner = File("inner", 10);
    inner->SetTemp(true);
    tree.Add(inner, temp);
    FS_Node* kept = File("t2", 5);
    kept->SetTemp(true);
    tree.Add(kept, keep);
    EXPECT_EQ(tree.RemoveAllTempNodes(), engine_error::kNone);
    EXPECT_EQ(tree.NumNodeChildren(nullptr), 1u);
    EXPECT_EQ(keep->GetNumberOfChildren(), 0u);
    EXPECT_EQ(tree.GetRootNode()->dataSize(), 0u);
    EXPECT_EQ(tree.GetRootNode()->Subfolders(), 1u);

    // The folder was emptied above, so it needs a child again to show that the mark reaches below
    // the top level.
    tree.Add(File("x"), keep);
    EXPECT_EQ(tree.ResetAllTempNodes(true), engine_error::kNone);
    EXPECT_TRUE(keep->IsTemp());
    EXPECT_TRUE(keep->GetChildNodeAtIndex(0)->IsTemp());
    EXPECT_EQ(tree.ResetAllTempNodes(false), engine_error::kNone);
    EXPECT_FALSE(keep->IsTemp());
}

TEST(FS_Tree, BiggestFileBlocks) {
    FS_Tree tree;
    FS_Node* big = File("big", 10000, 5000);
    // 12288 and 6144 are whole multiples of 2048, the unit the result is expected in: 6 for the
    // data and 3 for the resource fork.
    big->SetDataSizeInBlock(12288);
    big->SetRsrcSizeInBlock(6144);
    tree.Add(big, nullptr);
    EXPECT_EQ(tree.BiggestFileBlks(0, 256, false), 6u + 3u);
    EXPECT_EQ(tree.BiggestFileBlks(0, 16, false), 6u);  // UDF: no resource forks

    // Marked as a package, the folder can be weighed as one item. Its data is 24576 bytes, or 12
    // units, which with the 3 expected on top beats the 6 of "big".
    FS_Node* pkg = Folder("App");
    pkg->SetPackage(true);
    for (const char* name : {"a", "b", "c"}) {
        FS_Node* f = File(name, 8192);
        pkg->AddChild(f);
    }
    tree.Add(pkg, nullptr);  // block-rounded sizes from the folder pass: 3 x 8192
    EXPECT_EQ(tree.BiggestFileBlks(0, 16, true), 12u + 3u);
    // Without packages its files are weighed singly. Each has 8192 bytes, or 4 units, so "big"
    // leads again.
    EXPECT_EQ(tree.BiggestFileBlks(0, 16, false), 6u);
    // A tree with no files gives zero rather than an error.
    FS_Tree empty;
    EXPECT_EQ(empty.BiggestFileBlks(0, 514, true), 0u);
}

// Disc/ { A/ { B/ { f, g }, h, x }, C/ { F, x }, i, j }, twice: once for the nodes moved or
// removed one after the other, once for them all at once.
struct Twin {
    Twin() {
        // Parents must be added before their contents, because the parent is looked up by path and
        // a missing path throws.
        const auto add = [this](const char* name, const char* parent, bool folder) {
            // The size depends on the first letter, so mixing up two files shows in the totals:
            // "f" has code 102 and gets 1102 bytes, "F" has 70 and gets 1070.
            FS_Node* node = folder ? Folder(name) : File(name, 1000 + name[0], 7);
            const std::string key = std::string(parent) + "/" + name;
            tree.Add(node, parent[0] == 0 ? nullptr : nodes.at(parent));
            // Items at the top level have an empty parent and would be stored as "/A"; the leading
            // slash is dropped, giving "A", "A/B" and "A/B/f".
            nodes[key.substr(key[0] == '/' ? 1 : 0)] = node;
        };
        add("A", "", true);
        add("B", "A", true);
        add("f", "A/B", false);
        add("g", "A/B", false);
        add("h", "A", false);
        add("x", "A", false);
        add("C", "", true);
        add("F", "C", false);
        add("x", "C", false);
        add("i", "", false);
        add("j", "", false);
    }
    // Paths are turned into pointers before anything is moved, so they describe the starting
    // layout even when an earlier step in a list relocates a later node. "/" stands for the root,
    // which is not in the map.
    std::vector<FS_Node*> Nodes(const std::vector<std::string>& paths) const {
        std::vector<FS_Node*> found;
        for (const std::string& path : paths)
            found.push_back(path == "/" ? tree.GetRootNode() : nodes.at(path));
        return found;
    }
    // Every item's title, place and, for folders, totals, in walk order.
    std::string Shape() const {
        std::string shape;
        // Held in a std::function so that the lambda can call itself by name. The indent grows
        // with the depth, which is how the text records an item's place.
        const std::function<void(const FS_Node*, int)> walk = [&](const FS_Node* node, int depth) {
            shape += std::string(static_cast<size_t>(depth), ' ') + node->GetTitle();
            if (node->IsFolder()) {
                const Totals t = Of(node);
                shape += " {" + std::to_string(t.data) + " " + std::to_string(t.dataBlocks) + " " +
                         std::to_string(t.rsrc) + " " + std::to_string(t.folders) + " " +
                         std::to_string(t.files) + "}";
            }
            shape += "\n";
            for (const auto& [title, child] : node->GetChildren())
                walk(child, depth + 1);
        };
        walk(tree.GetRootNode(), 0);
        return shape;
    }
    FS_Tree tree{new FS_Node("Disc", nullptr, false)};
    // Does not own the nodes, and keeps the starting paths as keys whatever happens to the tree
    // later.
    std::map<std::string, FS_Node*> nodes;
};

struct ManyCase {
    const char* name;
    std::vector<std::string> nodes;
    std::string target;  // MoveAll's; "" for the root
};

// Moved all at once, the nodes end where Move one after the other leaves them, totals and all:
// a title taken by the folder or by a node moved in before, a move into itself or its own
// folder, and the root stay where they were.
TEST(FS_Tree, ManyNodesMoveAsOneAfterTheOther) {
    // In the fourth case B reaches C first, then f is refused there because of "F" and stays in B.
    // In the third, the first "x" takes the title at the root, so the second stays in C.
    const ManyCase cases[] = {
        {"files of several folders", {"A/B/g", "A/h", "i"}, "C"},
        {"a title the folder has, in another case", {"A/B/f", "j"}, "C"},
        {"two of one title", {"A/x", "C/x", "A/h"}, ""},
        {"a folder and an item of its own", {"A/B", "A/B/f", "A/h"}, "C"},
        {"into itself, below it, the root, its own folder", {"A", "/", "A/B/g", "A/h"}, "A/B"},
        {"onto a file", {"A/h", "i"}, "j"},
        {"nothing", {}, "C"},
    };
    for (const ManyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Two equal trees with separate nodes, so each list of paths has to be looked up in its
        // own tree.
        Twin one;
        Twin all;
        FS_Node* oneTarget = c.target.empty() ? nullptr : one.nodes.at(c.target);
        for (FS_Node* node : one.Nodes(c.nodes))
            one.tree.Move(node, oneTarget);
        // No result is checked on either side, since refusals are part of the cases. What counts
        // is that both trees end up the same.
        all.tree.MoveAll(all.Nodes(c.nodes), c.target.empty() ? nullptr : all.nodes.at(c.target));
        EXPECT_EQ(all.Shape(), one.Shape());
    }
}

// Detached all at once, the nodes leave the tree as Remove one after the other leaves it, and
// come back to the caller, each once: a folder's items before or after it, the root (last,
// leaving an "Untitled" one), a node listed twice, and one in no tree.
TEST(FS_Tree, ManyNodesDetachAsOneAfterTheOther) {
    // Belongs to no tree and lives on the stack. It must not be among the returned owners, which
    // would try to delete it.
    FS_Node loose("loose", nullptr, false);
    const ManyCase cases[] = {
        {"files of one folder, bottom up", {"A/x", "A/h"}, ""},
        {"a folder's items, then the folder", {"A/B/g", "A/B/f", "A/B", "C/x"}, ""},
        {"a folder, then an item of its own", {"A", "A/B/f", "i"}, ""},
        {"the root among them", {"/", "C/F", "j"}, ""},
        {"listed twice", {"i", "i", "C"}, ""},
    };
    for (const ManyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Twin one;
        Twin all;
        std::vector<std::unique_ptr<FS_Node>> removed;
        for (FS_Node* node : one.Nodes(c.nodes)) {
            // Only a node really given up is taken over. For the item listed twice the second
            // removal is refused; without the test two owners would delete the same node.
            if (one.tree.Remove(node, false) == engine_error::kNone)
                removed.emplace_back(node);
        }
        std::vector<FS_Node*> nodes = all.Nodes(c.nodes);
        // Added to this list only, so the sizes compared below match only if the detach leaves it
        // out.
        nodes.push_back(&loose);
        const std::vector<std::unique_ptr<FS_Node>> detached = all.tree.Detach(nodes);
        EXPECT_EQ(all.Shape(), one.Shape());
        EXPECT_EQ(detached.size(), removed.size());
        for (const auto& node : detached)
            EXPECT_EQ(node->GetParent(), nullptr);
        EXPECT_EQ(loose.GetParent(), nullptr);
    }
}

}  // namespace
