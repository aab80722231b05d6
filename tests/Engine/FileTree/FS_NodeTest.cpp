// Nodes: title order and renaming, reading from paths, walks, copies, user data.

#include "Engine/FileTree/FS_Node.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "tests/Engine/FileTree/TreeBuilders.h"
#include "tests/Platform/Files/AppleDoubleBuilder.h"
#include "tests/support/TempDir.h"

using testsupport::File;
using testsupport::Folder;

namespace {

// Gives the present titles in the order of the container's keys. After SetTitle without rekeying a
// child's title and key differ, so the tests below compare this list with the keys to tell the two
// apart.
std::vector<std::string> ChildTitles(const FS_Node& node) {
    std::vector<std::string> titles;
    for (const auto& [key, child] : node.GetChildren())
        titles.push_back(child->GetTitle());
    return titles;
}

// Letters are compared as capitals: '_' (5Fh) sorts after 'A' (41h), though it would come before
// 'a' (61h). Bytes above 7Fh count as negative, as in a signed char, so C3h is -61 and sorts
// before 'A'. A title that is the beginning of another comes first.
TEST(CharCompare, OrdersTitles) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"readme", "README", 0},
        {"readme", "Readme2", -1},
        {"Readme2", "readme", 1},
        {"\xC3\xA9t\xC3\xA9", "A", -1},
        {"a", "B", -1},
        {"_", "a", 1},  // '_' > 'A'
        {"", "a", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const int r = CharCompare(c.a, c.b);
        // Only the sign of the result counts, so any positive or negative number is brought to 1
        // or -1 before the comparison.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    // nocase_compare is a strict "less than" for single characters, not a test for equality.
    EXPECT_TRUE(nocase_compare('a', 'B'));
    EXPECT_FALSE(nocase_compare('b', 'A'));
}

TEST(FS_Node, ChildrenAreUniqueIgnoringCase) {
    FS_Node parent("p", nullptr, false);
    FS_Node* readme = File("README");
    EXPECT_EQ(parent.AddChild(readme), engine_error::kNone);
    FS_Node* clash = File("readme");
    EXPECT_EQ(parent.AddChild(clash), engine_error::kTitleExists);
    // A refused node is not taken over: it has no parent and still belongs to the caller, who has
    // to delete it.
    EXPECT_EQ(clash->GetParent(), nullptr);
    delete clash;
    parent.AddChild(File("Readme2"));
    parent.AddChild(File("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(ChildTitles(parent),
              (std::vector<std::string>{"\xC3\xA9t\xC3\xA9", "README", "Readme2"}));
    EXPECT_EQ(parent.AddChild(nullptr), engine_error::kBadArgument);
    EXPECT_EQ(parent.AddChild(&parent), engine_error::kMoveIntoItself);
    EXPECT_EQ(parent.GetChildNodeAtIndex(1), readme);
    // Three children have the indexes 0 to 2, so 3 is the first index past the end and gives null.
    EXPECT_EQ(parent.GetChildNodeAtIndex(3), nullptr);
}

// A folder p holding files a and b.
class Siblings : public ::testing::Test {
  protected:
    Siblings() {
        parent.AddChild(a);
        parent.AddChild(b);
    }
    FS_Node parent{"p", nullptr, false};
    FS_Node* a = File("a");
    FS_Node* b = File("b");
};

TEST_F(Siblings, RenamesWithRekeying) {
    // The second argument asks for rekeying: the parent then lists the child under its new title.
    // A ':' is stored as '/', in the title and in the key alike.
    EXPECT_EQ(a->SetTitle("a:b", true), engine_error::kNone);
    EXPECT_STREQ(a->GetTitle(), "a/b");
    EXPECT_EQ(parent.GetChildren().at("a/b"), a);
    // "B" clashes with the sibling "b" because titles are compared without case. The refused
    // rename leaves both the title and the key as they were.
    EXPECT_EQ(a->SetTitle("B", true), engine_error::kTitleExists);
    EXPECT_STREQ(a->GetTitle(), "a/b");
    EXPECT_EQ(b->SetTitle("B", true), engine_error::kNone);  // its own title, other case
    EXPECT_EQ(parent.GetNumberOfChildren(), 2u);
    EXPECT_EQ(b->SetTitle(nullptr, true), engine_error::kBadArgument);
    EXPECT_EQ(b->SetTitle("", false), engine_error::kBadArgument);
    FS_Node detached("d", nullptr, false);
    // On a node without a parent an empty title with rekeying is answered with kNone, yet the old
    // title stays.
    EXPECT_EQ(detached.SetTitle("", true), engine_error::kNone);
    EXPECT_STREQ(detached.GetTitle(), "d");
}

TEST_F(Siblings, StaleKeyStillFindsTheRightChild) {
    a->SetTitle("b", false);  // stored without rekeying: the key stays "a"
    // Both children are now titled "b", and the key "b" belongs to the other one. Removal must go
    // by the node itself; a lookup by title alone would take out the wrong child.
    EXPECT_EQ(parent.RemoveChild(a, true), engine_error::kNone);
    EXPECT_EQ(ChildTitles(parent), std::vector<std::string>{"b"});
    EXPECT_EQ(parent.AddChild(b), engine_error::kTitleExists);
    b->SetTitle("c", false);
    // The node is already listed, and its new title "c" is free. Adding it again must still be
    // refused, or one node would stand under two keys and be counted twice.
    EXPECT_EQ(parent.AddChild(b), engine_error::kTitleExists);  // listed once, under "b"
    EXPECT_EQ(parent.GetNumberOfChildren(), 1u);
    FS_Node stranger("s", nullptr, false);
    EXPECT_EQ(parent.RemoveChild(&stranger, false), engine_error::kNotAChild);
}

TEST_F(Siblings, StaleKeyKeepsItsPlaceUntilListedAgain) {
    parent.AddChild(File("c"));
    a->SetTitle("z", false);  // listed first, under "a", whatever its title says
    std::vector<std::string> keys;
    for (const auto& [key, child] : parent.GetChildren())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ChildTitles(parent), (std::vector<std::string>{"z", "b", "c"}));
    // Lookup goes by key and ignores case, so "A" finds the child whose title is "z" by now, while
    // "z" finds nothing.
    EXPECT_EQ(parent.GetChildren().find("A")->second, a);
    EXPECT_EQ(parent.GetChildren().find("z"), parent.GetChildren().end());
    EXPECT_EQ(parent.GetChildNodeAtIndex(0), a);
    FS_Node* other = File("a");
    // The key "a" is still taken although no child bears that title any more, so a new "a" is
    // refused.
    EXPECT_EQ(parent.AddChild(other), engine_error::kTitleExists);
    delete other;
    // Listed again, it goes under its own title.
    EXPECT_EQ(parent.RemoveChild(a, false), engine_error::kNone);
    // Removal with false left the node alive, so it can be added again.
    EXPECT_EQ(parent.AddChild(a), engine_error::kNone);
    EXPECT_EQ(ChildTitles(parent), (std::vector<std::string>{"b", "c", "z"}));
    EXPECT_EQ(parent.GetChildren().at("Z"), a);
    // Moved to another folder by AddChild, it leaves the first under its old key.
    a->SetTitle("y", false);
    // The node is listed under "z" but titled "y" when it moves. The old parent must drop the
    // entry by its key, and the new one lists it under the current title.
    FS_Node other_parent("q", nullptr, false);
    EXPECT_EQ(other_parent.AddChild(a), engine_error::kNone);
    EXPECT_EQ(ChildTitles(parent), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(other_parent.GetChildren().at("y"), a);
    // Rekeyed, the stale key is gone too.
    a->SetTitle("x", false);
    EXPECT_EQ(a->SetTitle("w", true), engine_error::kNone);
    EXPECT_EQ(other_parent.GetChildren().at("w"), a);
    EXPECT_EQ(other_parent.GetChildren().count("y"), 0u);
    // "x" was a title set without rekeying and never became a key, so at() throws as it does for
    // any unknown key.
    EXPECT_THROW(other_parent.GetChildren().at("x"), std::out_of_range);
}

TEST(FS_Node, ChildrenStayInTitleOrderWhateverTheOrderAdded) {
    FS_Node parent("p", nullptr, false);
    std::vector<std::string> titles;
    // 7919 leaves 119 when divided by 300 and shares no factor with 300, so the numbers 0 to 299
    // each come up once, in scattered order: 0, 119, 238, 57 and so on. Odd turns get the capital
    // spelling, which must not affect the order.
    for (int i = 0; i < 300; ++i)
        titles.push_back((i % 2 ? "File" : "file") + std::to_string((i * 7919) % 300));
    for (const std::string& t : titles)
        parent.AddChild(File(t.c_str()));
    ASSERT_EQ(parent.GetNumberOfChildren(), 300u);
    std::vector<std::string> listed = ChildTitles(parent);
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end(), FS_TitleLess()));
    for (uint32_t i = 0; i < 300; ++i) {
        FS_Node* child = parent.GetChildNodeAtIndex(i);
        // Lookup by title and by position must lead to the same child, whatever the order of
        // insertion was.
        EXPECT_EQ(parent.GetChildren().find(listed[i])->second, child);
        EXPECT_EQ(listed[i], child->GetTitle());
    }
    parent.RemoveChildren();
    EXPECT_EQ(parent.GetNumberOfChildren(), 0u);
    // Emptying must leave nothing to iterate over as well as a count of zero.
    EXPECT_EQ(parent.GetChildren().begin(), parent.GetChildren().end());
}

TEST(FS_Node, DestroyingAnAttachedNodeUnlinksIt) {
    FS_Node parent("p", nullptr, false);
    FS_Node* child = Folder("c");
    parent.AddChild(child);
    // The destructor takes the node out of its parent's children; otherwise the parent would keep
    // a pointer to freed memory.
    delete child;
    EXPECT_EQ(parent.GetNumberOfChildren(), 0u);
}

// Restores the working directory when the test leaves.
class ScopedCwd {
  public:
    // The old directory is taken in the initializer list, before the body changes it. The other
    // way round the new directory would be the one restored.
    explicit ScopedCwd(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    ~ScopedCwd() { std::filesystem::current_path(old_); }

  private:
    std::filesystem::path old_;
};

TEST(FS_Node, PathlessNodesNeverReachTheFileSystem) {
    // A layout folder "Music" must not pick up ./Music, nor "-" a file named "-".
    testsupport::TempDir dir;
    // Both entries really exist in the working directory, so a node that took its title or the "-"
    // placeholder for a path would find something and fail the checks below.
    dir.WriteFile("Music/song", "x");
    dir.WriteFile("-", "x");
    // Declared after the temporary directory and so destroyed before it: the process has left the
    // directory by the time it is removed.
    ScopedCwd cwd(dir.Path());

    FS_Node folder("Music", nullptr, false);
    EXPECT_STREQ(folder.GetFullPathName(), "-");
    struct stat st {};
    EXPECT_FALSE(folder.GetPOSIX_lstat(&st));
    // A null path is refused and leaves the node without a path, so the next query still has
    // nothing to look at.
    EXPECT_FALSE(folder.SetFullPathName(nullptr, false));
    EXPECT_FALSE(folder.GetPOSIX_lstat(&st));

    // Here "Music" and "-" are given as paths, not only as titles. Both would resolve from the
    // working directory, yet the nodes stay invalid.
    FS_Node relative("Music", "Music", nullptr, false);
    FS_Node dash("-", "x", nullptr, false);
    EXPECT_FALSE(relative.IsValid());
    EXPECT_FALSE(relative.IsFolder());
    EXPECT_FALSE(dash.IsValid());
    EXPECT_EQ(dash.dataSize(), 0u);

    // The cast selects the constructor that takes a path, since another takes an FSRef pointer. A
    // null path makes a valid folder that exists only in the layout, unlike the unusable paths
    // above.
    FS_Node empty(static_cast<const char*>(nullptr), "e", nullptr, false);
    EXPECT_TRUE(empty.IsValid());
    EXPECT_TRUE(empty.IsFolder());
    EXPECT_EQ(empty.GetPauseLength(), -1);
}

TEST(FS_Node, ReadsPropertiesFromThePath) {
    testsupport::TempDir dir;
    const auto file = dir.WriteFile("doc", std::string(5000, 'd'));
    // The "._doc" companion carries what the data file cannot hold: the two bytes "RS" as resource
    // fork, the file type, the creator and the Finder flags. The node for "doc" must pick them up
    // by itself.
    dir.WriteFile("._doc", testsupport::MakeAppleDouble("RS", 0x54455854, 0x74747874, 0x20));
    dir.WriteFile("sub/x", "1");
    std::filesystem::create_symlink(file, dir.Path() / "link");

    FS_Node doc(file.c_str(), "doc", nullptr, false);
    EXPECT_TRUE(doc.IsValid());
    EXPECT_FALSE(doc.IsFolder());
    EXPECT_EQ(doc.dataSize(), 5000u);
    EXPECT_EQ(doc.rsrcSize(), 2u);
    EXPECT_EQ(doc.HFS_fileType(), 0x54455854u);
    EXPECT_EQ(doc.HFS_creatorType(), 0x74747874u);
    EXPECT_EQ(doc.HFS_finderFlags(), 0x20);
    EXPECT_STREQ(doc.GetFullPathName(), file.c_str());
    struct stat st {};
    EXPECT_TRUE(doc.GetPOSIX_lstat(&st));

    const std::string sub = (dir.Path() / "sub").string();
    FS_Node folder(sub.c_str(), "sub", nullptr, false);
    EXPECT_TRUE(folder.IsFolder());
    EXPECT_EQ(folder.HFS_fileType(), 0u);

    const std::string linkPath = (dir.Path() / "link").string();
    FS_Node link(linkPath.c_str(), "link", nullptr, false);
    // The constructor follows the link, so the node describes the file behind it. Only
    // SetFullPathName with true makes it describe the link itself.
    EXPECT_FALSE(link.IsShortcut());
    EXPECT_TRUE(link.SetFullPathName(linkPath.c_str(), true));
    EXPECT_TRUE(link.IsShortcut());
    EXPECT_TRUE(link.IsSymbolic());
    EXPECT_TRUE(link.GetFSRef()->designatesLink);
    // The size of a symbolic link is the length of the path it holds, not the 5000 bytes of its
    // target.
    EXPECT_EQ(link.dataSize(), file.string().size());

    const std::string gone = (dir.Path() / "gone").string();
    FS_Node missing(gone.c_str(), "gone", nullptr, false);
    EXPECT_FALSE(missing.IsValid());
    // The path is kept although nothing is there, so that the missing item can still be named.
    EXPECT_STREQ(missing.GetFullPathName(), gone.c_str());
    EXPECT_FALSE(doc.SetFullPathName(gone.c_str(), false));
    EXPECT_TRUE(doc.GetFSRef()->IsNull());  // no stale source left behind

    // A kept path stays the path first read, when the reference later changes.
    FS_Node kept(file.c_str(), "doc", nullptr, false);
    // The reference now points to the folder "sub", while the path given to the constructor stays.
    // The two may thus name different items.
    FSRef subRef{sub, false};
    EXPECT_TRUE(kept.SetPropertiesByFSRef(&subRef, nullptr));
    EXPECT_EQ(kept.GetFSRef()->path, sub);
    EXPECT_STREQ(kept.GetFullPathName(), file.c_str());

    FSRef ref{file.string(), false};
    // A node made from a reference has no path text until GetFullPathName is first called. That
    // call takes the path of the reference and keeps it from then on.
    FS_Node byRef(&ref, "r", nullptr, nullptr);
    EXPECT_TRUE(byRef.IsValid());
    EXPECT_EQ(byRef.dataSize(), 5000u);
    EXPECT_STREQ(byRef.GetFullPathName(), file.c_str());
    EXPECT_TRUE(byRef.SetPropertiesByFSRef(&subRef, nullptr));
    EXPECT_STREQ(byRef.GetFullPathName(), file.c_str());  // kept at the first call
    // The counterpart of byRef: nobody asked for the path before the reference changed, so the
    // first call returns the new one.
    FS_Node late(&subRef, "late", nullptr, nullptr);
    EXPECT_TRUE(late.SetPropertiesByFSRef(&ref, nullptr));
    EXPECT_STREQ(late.GetFullPathName(), file.c_str());  // none kept before: the current one
    FS_Node parent("p", nullptr, false);
    FSRef bad{gone, false};
    // The constructor is given a parent, but its reference leads nowhere, so the node does not
    // join that parent and has to be deleted here.
    auto* refused = new FS_Node(&bad, "r", &parent, nullptr);
    EXPECT_FALSE(refused->IsValid());
    EXPECT_EQ(parent.GetNumberOfChildren(), 0u);
    delete refused;
}

// The context handed to the callbacks below. visits and depths grow together, one entry per call
// of LogProc. stopAt and deleteAt name the node at which to act and match no node of these trees
// when left unset. GrowProc reads deleteAt as the place where it adds siblings.
struct WalkLog {
    std::vector<std::string> visits;
    std::vector<uint16_t> depths;
    std::string stopAt;
    std::string deleteAt;
};

void LogProc(FS_Node* node, int32_t* stop, void* context, uint16_t depth, int32_t*) {
    auto& log = *static_cast<WalkLog*>(context);
    log.visits.push_back(node->GetTitle());
    log.depths.push_back(depth);
    if (log.stopAt == node->GetTitle())
        *stop = 1;
    // Must stay last, since the lines above still read the node's title. After this the walk holds
    // a pointer to a destroyed node and must not use it.
    if (log.deleteAt == node->GetTitle())
        delete node;  // unlinks itself from its parent
}

// root: a/ (a1, a2/ (x)), b, c/
class Walks : public ::testing::Test {
  protected:
    Walks() {
        FS_Node* a = Folder("a");
        root.AddChild(a);
        a->AddChild(File("a1"));
        FS_Node* a2 = Folder("a2");
        a->AddChild(a2);
        a2->AddChild(File("x"));
        root.AddChild(File("b"));
        root.AddChild(Folder("c"));
    }
    FS_Node root{"root", nullptr, false};
    WalkLog log;
};

TEST_F(Walks, PreAndPostOrder) {
    uint16_t depth = 0;
    // With true a folder is reported before its contents, with false after them. The depth is 1
    // for the children of the start node, which is not reported itself, and the caller's counter
    // is back at 0 once the walk ends. A null counter is accepted.
    EXPECT_EQ(root.WalkAllChildren(LogProc, &log, &depth, true), engine_error::kNone);
    EXPECT_EQ(log.visits, (std::vector<std::string>{"a", "a1", "a2", "x", "b", "c"}));
    EXPECT_EQ(log.depths, (std::vector<uint16_t>{1, 2, 2, 3, 1, 1}));
    EXPECT_EQ(depth, 0);
    WalkLog post;
    EXPECT_EQ(root.WalkAllChildren(LogProc, &post, nullptr, false), engine_error::kNone);
    EXPECT_EQ(post.visits, (std::vector<std::string>{"a1", "x", "a2", "a", "b", "c"}));
    EXPECT_EQ(root.WalkAllChildren(nullptr, nullptr, nullptr, true), engine_error::kBadArgument);
}

TEST_F(Walks, StopAtTheFirstFolder) {
    log.stopAt = "a";
    // A stop ends the whole walk, not just the current folder: neither the contents of "a" nor its
    // siblings follow.
    EXPECT_EQ(root.WalkAllChildren(LogProc, &log, nullptr, true), engine_error::kWalkStopped);
    EXPECT_EQ(log.visits, std::vector<std::string>{"a"});
    WalkLog post;
    post.stopAt = "x";
    EXPECT_EQ(root.WalkAllChildren(LogProc, &post, nullptr, false), engine_error::kWalkStopped);
    // In the other order "x" comes before the folders around it, so "a2" and "a" are never
    // reported after the stop.
    EXPECT_EQ(post.visits, (std::vector<std::string>{"a1", "x"}));
}

TEST_F(Walks, CallbackMayDestroyTheNodeItIsGiven) {
    log.deleteAt = "a";  // a folder: the walk must not enter it afterwards
    // Everything under "a" goes with it, yet "b" and "c" are still visited. The walk therefore has
    // to get hold of its next child without the destroyed one.
    EXPECT_EQ(root.WalkAllChildren(LogProc, &log, nullptr, true), engine_error::kNone);
    EXPECT_EQ(log.visits, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(ChildTitles(root), (std::vector<std::string>{"b", "c"}));
    WalkLog post;
    post.deleteAt = "b";
    EXPECT_EQ(root.WalkAllChildren(LogProc, &post, nullptr, false), engine_error::kNone);
    EXPECT_EQ(ChildTitles(root), std::vector<std::string>{"c"});
}

void GrowProc(FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
    auto& log = *static_cast<WalkLog*>(context);
    log.visits.push_back(node->GetTitle());
    if (log.deleteAt == node->GetTitle()) {
        FS_Node* parent = node->GetParent();
        // "bb" lies behind the walk, "d" ahead of it, "0" before everything.
        for (const char* title : {"bb", "d", "0"}) {
            FS_Node* added = File(title);
            // The parent takes the new node only if its title is free. A refused one is still
            // owned here, which is the usual case in the second walk of the test below.
            if (parent->AddChild(added) != engine_error::kNone)
                delete added;
        }
    }
}

TEST_F(Walks, ItemsAddedDuringAWalkAheadOfItAreVisited) {
    log.deleteAt = "b";
    EXPECT_EQ(root.WalkAllChildren(GrowProc, &log, nullptr, true), engine_error::kNone);
    // "bb" sorts between "b" and "c" but is missed: the next child is settled before the callback
    // for "b" runs. "d" comes after "c" and is reached in the normal course.
    EXPECT_EQ(log.visits, (std::vector<std::string>{"a", "a1", "a2", "x", "b", "c", "d"}));
    EXPECT_EQ(ChildTitles(root), (std::vector<std::string>{"0", "a", "b", "bb", "c", "d"}));
    WalkLog post;
    post.deleteAt = "b";  // adds nothing new: every title is taken
    EXPECT_EQ(root.WalkAllChildren(GrowProc, &post, nullptr, false), engine_error::kNone);
    EXPECT_EQ(post.visits,
              (std::vector<std::string>{"0", "a1", "x", "a2", "a", "b", "bb", "c", "d"}));
}

TEST_F(Walks, FolderSizesAndChildrenInfo) {
    FS_Node* a = root.GetChildren().at("a");
    a->GetChildren().at("a1")->SetDataSize(5000);
    a->GetChildren().at("a2")->GetChildren().at("x")->SetRsrcSize(10);
    root.GetChildren().at("b")->SetDataSize(1);
    // Sizes are rounded up to whole blocks file by file and then added: 5000 bytes take two blocks
    // of 4096 and 1 byte takes one, 12288 together. The 10 resource bytes of "x" take one block.
    root.CollectAndSetFolderSize(4096);
    EXPECT_EQ(root.Subfolders(), 3u);
    EXPECT_EQ(root.Subfiles(), 3u);
    EXPECT_EQ(root.dataSize(), 5001u);
    EXPECT_EQ(root.dataSizeInBlock(), 8192u + 4096u);
    EXPECT_EQ(root.rsrcSizeInBlock(), 4096u);
    EXPECT_EQ(a->Subfolders(), 1u);

    uint32_t folders = 0, files = 0;
    uint64_t data = 0, rsrc = 0;
    // Without recursion only the direct children are counted: "a" and "c" as folders, "b" as a
    // file. The sizes still cover the whole tree, because "a" carries the total that
    // CollectAndSetFolderSize stored in it.
    root.GetChildrenInfo(&folders, &files, &data, &rsrc, false);
    EXPECT_EQ(folders, 2u);
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(data, 5001u);
    EXPECT_EQ(rsrc, 10u);
    // With recursion the total stays 5001, so the size stored in a folder is not added on top of
    // its files.
    root.GetChildrenInfo(&folders, &files, &data, &rsrc, true);
    EXPECT_EQ(folders, 3u);
    EXPECT_EQ(files, 3u);
    EXPECT_EQ(data, 5001u);
    // A file has no children and gives 0. Outputs passed as null are skipped.
    root.GetChildren().at("b")->GetChildrenInfo(&folders, nullptr, nullptr, nullptr, true);
    EXPECT_EQ(folders, 0u);
}

TEST_F(Walks, RelativePathAndDescendants) {
    FS_Node* a = root.GetChildren().at("a");
    FS_Node* x = a->GetChildren().at("a2")->GetChildren().at("x");
    // The parts are joined by backslashes, and the topmost node is left out, so its own path is
    // empty.
    EXPECT_STREQ(x->RelativePathToMe(), "a\\a2\\x");
    EXPECT_STREQ(a->RelativePathToMe(), "a");
    EXPECT_STREQ(root.RelativePathToMe(), "");
    EXPECT_TRUE(x->IsDescendant(a));
    // A node counts as its own descendant, so a caller that means real descendants must exclude
    // this case itself.
    EXPECT_TRUE(a->IsDescendant(a));
    EXPECT_FALSE(a->IsDescendant(x));
}

TEST_F(Walks, DeepCopySharesNothing) {
    FS_Node* a = root.GetChildren().at("a");
    a->SetUserData(std::malloc(8));
    // The second argument is stored in the source node, not only used for the copy, so copying
    // changes the node it reads from.
    FS_Node* copy = a->CopyNode(true, 3);
    EXPECT_EQ(a->dspn_GetDiscID(), 3u);
    // The user data stays with the original. If both nodes held the block, each would release it.
    EXPECT_EQ(copy->UsrData(), nullptr);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_EQ(ChildTitles(*copy), (std::vector<std::string>{"a1", "a2"}));
    EXPECT_NE(copy->GetChildren().at("a1"), a->GetChildren().at("a1"));
    EXPECT_EQ(copy->GetChildren().at("a2")->GetNumberOfChildren(), 1u);
    delete copy;
    a->Set_HFS_fileType(0x54455854);
    a->Set_HFS_finderFlags(0x20);
    a->SetSubfiles(7);
    // A copy without children still takes over the properties. The creator type and the number of
    // subfolders were never set, so they read 0.
    FS_Node* facts = a->CopyNode(false, 0);
    EXPECT_EQ(facts->HFS_fileType(), 0x54455854u);
    EXPECT_EQ(facts->HFS_creatorType(), 0u);
    EXPECT_EQ(facts->HFS_finderFlags(), 0x20);
    EXPECT_EQ(facts->Subfiles(), 7u);
    EXPECT_EQ(facts->Subfolders(), 0u);
    // The copy holds its own values: clearing the type there leaves the original's in place.
    facts->Set_HFS_fileType(0);
    EXPECT_EQ(facts->HFS_fileType(), 0u);
    EXPECT_EQ(a->HFS_fileType(), 0x54455854u);
    delete facts;
    FS_Node* shallow = a->CopyNode(false, 0);
    EXPECT_EQ(shallow->GetNumberOfChildren(), 0u);
    delete shallow;
}

// Global because the release function is given only the block and no context. The test sets it
// back to 0 before it counts.
int releases = 0;
void CountingRelease(void* block) {
    ++releases;
    std::free(block);
}

TEST(FS_Node, UserDataIsReleasedOnce) {
    releases = 0;
    auto* node = File("f");
    void* first = std::malloc(4);
    node->SetUserData(first, CountingRelease);
    // Setting the same block again must not release it, or the node would be left holding freed
    // memory.
    node->SetUserData(first, CountingRelease);  // same block: kept
    EXPECT_EQ(releases, 0);
    node->SetUserData(std::malloc(4), CountingRelease);
    EXPECT_EQ(releases, 1);
    delete node;
    // The first block was released when it was replaced and the second by the destructor, which
    // makes two.
    EXPECT_EQ(releases, 2);
    auto* plain = File("g");
    plain->SetUserData(std::malloc(16));  // freed with free
    delete plain;
}

}  // namespace
