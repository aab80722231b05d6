// Layout records: the exact byte layout, round trips of trees and lists, and hostile blocks.

#include "Engine/FileTree/LayoutRecords.h"

#include "Engine/FileTree/FileTreeHandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/EngineErrors.h"
#include "tests/Engine/FileTree/TreeBuilders.h"
#include "tests/support/TempDir.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One record assembled field by field, independently of the writer.
struct Rec {
    std::string title = "";
    // A path of "-" stands for no source. An empty path is something else: the reader refuses such
    // a record, as the case "no path at all" shows.
    std::string path = "-";
    // 1 marks a folder and 2 a link; 0 is a plain file.
    uint16_t flags = 0;
    uint16_t expanded = 0;
    // The parent's position in the block, counted from 0, so children of the root hold 0, as does
    // the root itself. kTNC_NoNode here marks a record that holds no node.
    uint32_t parent = 0;
    // -1 means that no pause is set and is stored as 0xFFFF; 0 is a real pause of no length.
    int16_t pause = -1;
    int lengthAdjust = 0;  // hostile: a length field that lies
    const char* magic = "TMND";
    // The reader takes version 2; the hostile cases below show 0, 1, 3 and 0xFFFF refused.
    uint16_t version = 2;
    int titleLengthAdjust = 0;  // hostile: title and path lengths that disagree with the text
    int pathLengthAdjust = 0;
    std::string spare = "";  // hostile: bytes after the path, counted in the record's length
};

// Builds a 59-byte header with big-endian numbers, then title, path and spare bytes without
// terminators or padding. The resize fills the header with zeros, so bytes 22 to 58, which are not
// set here, stay zero as the exact comparison with the writer needs.
void Append(Bytes& out, const Rec& r) {
    const size_t at = out.size();
    out.resize(at + 59, 0);
    // Valid until the first insert below, which may move the vector's storage, so every header
    // field has to be stored before the texts are added.
    uint8_t* p = out.data() + at;
    std::copy(r.magic, r.magic + 4, p);
    byteorder::StoreBE16(p + 4, r.version);
    // The length covers header, texts and spare bytes: title "x" with path "-" gives 59 + 1 + 1 =
    // 61. A lengthAdjust of -61 therefore stores 0, and the cast keeps the low 16 bits.
    byteorder::StoreBE16(p + 6, static_cast<uint16_t>(59 + r.title.size() + r.path.size() +
                                                      r.spare.size() + r.lengthAdjust));
    // The two adjustments change the stored numbers and leave the text alone, so a test can make
    // the header disagree with the bytes that follow it.
    byteorder::StoreBE16(p + 8, static_cast<uint16_t>(r.title.size() + r.titleLengthAdjust));
    byteorder::StoreBE16(p + 10, static_cast<uint16_t>(r.path.size() + r.pathLengthAdjust));
    byteorder::StoreBE16(p + 12, r.flags);
    byteorder::StoreBE16(p + 14, r.expanded);
    byteorder::StoreBE32(p + 16, r.parent);
    byteorder::StoreBE16(p + 20, static_cast<uint16_t>(r.pause));
    out.insert(out.end(), r.title.begin(), r.title.end());
    out.insert(out.end(), r.path.begin(), r.path.end());
    out.insert(out.end(), r.spare.begin(), r.spare.end());
}

// The order of the list sets the parent numbers: the first record is 0, the next is 1, and so on.
// Putting a record in between shifts the parent values needed by those after it.
Bytes Block(std::initializer_list<Rec> records) {
    Bytes out;
    for (const Rec& r : records)
        Append(out, r);
    return out;
}

// The writers' blocks are released with std::free, so a unique_ptr holding one needs this in place
// of its default delete.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Copies the written block into a vector and frees the original on return, so callers can compare
// results with == and have nothing to release.
Bytes WriteTree(FS_Tree& tree) {
    void* block = nullptr;
    uint32_t length = 0;
    EXPECT_EQ(TNC_FSTreeToTreeMap(&tree, &block, &length), engine_error::kNone);
    std::unique_ptr<void, FreeDeleter> owned(block);
    const auto* p = static_cast<const uint8_t*>(block);
    return Bytes(p, p + length);
}

// Takes over the tree that the reader hands out. A failed read is reported here but does not stop
// the calling test, because a function that returns a value cannot use ASSERT; the pointer may
// then be null.
std::unique_ptr<FS_Tree> ReadTree(const Bytes& block) {
    FS_Tree* tree = nullptr;
    EXPECT_EQ(TNC_TreeMapToFSTree(block.data(), static_cast<uint32_t>(block.size()), &tree),
              engine_error::kNone);
    return std::unique_ptr<FS_Tree>(tree);
}

// "Title(children...)" of a subtree, in title order.
std::string Shape(const FS_Node* node) {
    std::string s = node->GetTitle();
    // A folder without children prints like a file, as its bare title, so a test that cares about
    // the difference has to ask IsFolder as well.
    if (node->GetNumberOfChildren() == 0)
        return s;
    s += '(';
    bool first = true;
    // The children are held in title order without regard to letter case, so the text does not
    // depend on the order in which they were added: c, B, a prints as a,B,c.
    for (const auto& [key, child] : node->GetChildren()) {
        if (!first)
            s += ',';
        first = false;
        // One call for each level of nesting, so this is for shallow trees; the test of very deep
        // chains counts subfolders instead.
        s += Shape(child);
    }
    return s + ')';
}

// A tree with real files behind it: root "Disc" holds the expanded folder A, with b inside, and
// beside it c with a pause. It covers a folder without a source, a nested file and an item at the
// root, so each field of the record format except the link flag is put to use.
class SmallTree : public ::testing::Test {
  protected:
    SmallTree() {
        // 5000 bytes need two 4096-byte tree blocks and the 2 bytes of c need one, so that plain
        // and block-rounded totals come out different.
        bPath = dir.WriteFile("b", std::string(5000, 'b')).string();
        cPath = dir.WriteFile("c", "cc").string();
        tree.SetTreeTitle("Disc");
        a = testsupport::Folder("A");
        a->SetExpanded(true);
        // A null parent puts the node directly below the root.
        tree.Add(a, nullptr);
        tree.Add(new FS_Node(bPath.c_str(), "b", nullptr, false), a);
        FS_Node* c = new FS_Node(cPath.c_str(), "c", nullptr, false);
        c->SetPauseLength(150);
        tree.Add(c, nullptr);
    }
    // Declared before the tree, so it is destroyed after it.
    testsupport::TempDir dir;
    std::string bPath, cPath;
    FS_Tree tree;
    // Points into the tree, which took the node over in Add; a test must not delete it.
    FS_Node* a = nullptr;
};

TEST_F(SmallTree, WritesTheRecordLayoutExactly) {
    // Records run parent first, and a folder's contents come before its next sibling: Disc is 0, A
    // is 1, b follows with parent 1, then c with parent 0. A changed walking order would change
    // the parent numbers as well as the order of the bytes.
    const Bytes expected = Block({
        {.title = "Disc", .path = "-", .flags = 1, .parent = 0},
        {.title = "A", .path = "-", .flags = 1, .expanded = 1, .parent = 0},
        {.title = "b", .path = bPath, .parent = 1},
        {.title = "c", .path = cPath, .parent = 0, .pause = 150},
    });
    EXPECT_EQ(WriteTree(tree), expected);
}

TEST_F(SmallTree, ReadsBackTheSameTree) {
    auto back = ReadTree(WriteTree(tree));
    ASSERT_TRUE(back);
    FS_Node* root = back->GetRootNode();
    EXPECT_EQ(Shape(root), "Disc(A(b),c)");
    // Children are looked up by title. at() throws when the title is missing, so the test fails
    // there instead of going on with a null node.
    FS_Node* readA = root->GetChildren().at("A");
    EXPECT_TRUE(readA->IsFolder());
    EXPECT_TRUE(readA->IsExpanded());
    // A folder without a source is valid, since it exists in the layout alone. A file with the
    // path "-" is not, as RelativePathsAreNoSource shows.
    EXPECT_TRUE(readA->IsValid());
    EXPECT_STREQ(readA->GetFullPathName(), "-");
    FS_Node* readC = root->GetChildren().at("c");
    EXPECT_TRUE(readC->IsValid());
    EXPECT_FALSE(readC->IsFolder());
    EXPECT_EQ(readC->GetPauseLength(), 150);
    // Sizes read again from the sources and totalled with the tree's 4096-byte blocks.
    EXPECT_EQ(readA->dataSize(), 5000u);
    // 5000 bytes of b and 2 of c. In blocks, b takes 8192 and c takes 4096, which makes 12288.
    // None of these sizes is in the records.
    EXPECT_EQ(root->dataSize(), 5002u);
    EXPECT_EQ(root->dataSizeInBlock(), 8192u + 4096u);
    EXPECT_EQ(root->Subfolders(), 1u);
    EXPECT_EQ(root->Subfiles(), 2u);
    // Writing the tree that was read gives the same bytes again, so reading loses nothing that the
    // format holds.
    EXPECT_EQ(WriteTree(*back), WriteTree(tree));
}

TEST_F(SmallTree, MissingSourcesAndTitles) {
    // A missing source, a colon in a title, a slash in a title and an empty title. None of them
    // costs an item its place in the tree.
    const Bytes block = Block({
        {.title = "Disc", .path = "-", .flags = 1},
        {.title = "gone", .path = dir.Path().string() + "/gone", .parent = 0},
        {.title = "a:b", .path = cPath, .parent = 0},
        {.title = "x/y", .path = cPath, .parent = 0},
        {.title = "", .path = "-", .flags = 1, .parent = 0},
    });
    auto back = ReadTree(block);
    FS_Node* root = back->GetRootNode();
    // The colon is read as a slash, a slash stays, and the empty title becomes "Untitled". It
    // sorts between "gone" and "x/y" because letter case does not count; by plain byte order the
    // capital U would come first.
    EXPECT_EQ(Shape(root), "Disc(a/b,gone,Untitled,x/y)");
    FS_Node* gone = root->GetChildren().at("gone");
    // A record whose source is gone still makes a node, marked as not valid. The folder flag comes
    // from the record, so it stays a file.
    EXPECT_FALSE(gone->IsValid());
    EXPECT_FALSE(gone->IsFolder());
}

TEST(LayoutRecords, RelativePathsAreNoSource) {
    testsupport::TempDir dir;
    dir.WriteFile("Music/song", std::string(100, 's'));
    dir.WriteFile("-", std::string(100, 'd'));
    const auto old = std::filesystem::current_path();
    // The working folder is moved to where "Music" and even a file named "-" exist. A reader that
    // opened relative paths would find them, and the 100 bytes of "-" would show in the total
    // checked at the end.
    std::filesystem::current_path(dir.Path());
    auto tree = ReadTree(Block({
        {.title = "Disc", .flags = 1},
        {.title = "Music", .path = "Music", .flags = 1, .parent = 0},
        {.title = "dash", .path = "-", .parent = 0},
    }));
    // The working folder belongs to the whole process, so it is put back right after the read,
    // before the lookups below can throw.
    std::filesystem::current_path(old);
    FS_Node* music = tree->GetRootNode()->GetChildren().at("Music");
    // The folder flag of the record is enough: the item stays a valid folder although its relative
    // path is not looked up.
    EXPECT_TRUE(music->IsFolder());
    EXPECT_TRUE(music->IsValid());
    FS_Node* dash = tree->GetRootNode()->GetChildren().at("dash");
    EXPECT_FALSE(dash->IsValid());
    EXPECT_EQ(tree->GetRootNode()->dataSize(), 0u);
}

// Read from a project file, a relative path lies within the file's folder, whatever the
// working folder; "-" stays no source, an absolute path stays as it is.
TEST(LayoutRecords, RelativePathsLieWithinTheProjectsFolder) {
    testsupport::TempDir dir;
    const std::string song = dir.WriteFile("Music/song", std::string(100, 's')).string();
    const std::string other = dir.WriteFile("other", std::string(7, 'o')).string();
    const Bytes block = Block({
        {.title = "Disc", .flags = 1},
        {.title = "Music", .path = "Music", .flags = 1, .parent = 0},
        {.title = "song", .path = "Music/song", .parent = 1},
        {.title = "dash", .path = "-", .parent = 0},
        {.title = "other", .path = other, .parent = 0},
    });
    // The project folder is given with and without a closing slash. Both must join to the same
    // path, without a doubled slash, because the paths are compared as exact strings below.
    for (const std::string& folder : {dir.Path().string(), dir.Path().string() + "/"}) {
        SCOPED_TRACE(folder);
        FS_Tree* read = nullptr;
        ASSERT_EQ(TNC_TreeMapToFSTree(block.data(), static_cast<uint32_t>(block.size()), &read,
                                      folder.c_str()),
                  engine_error::kNone);
        const std::unique_ptr<FS_Tree> tree(read);
        FS_Node* music = tree->GetRootNode()->GetChildren().at("Music");
        EXPECT_TRUE(music->IsValid());
        EXPECT_EQ(std::string(music->GetFullPathName()), (dir.Path() / "Music").string());
        FS_Node* found = music->GetChildren().at("song");
        EXPECT_TRUE(found->IsValid());
        EXPECT_EQ(std::string(found->GetFullPathName()), song);
        // The joined path is also opened: the size is that of the file in the project folder.
        EXPECT_EQ(found->dataSize(), 100u);
        EXPECT_FALSE(tree->GetRootNode()->GetChildren().at("dash")->IsValid());
        EXPECT_EQ(std::string(tree->GetRootNode()->GetChildren().at("other")->GetFullPathName()),
                  other);
    }

    // The list reader has to follow the same rule. This record is the first in its block, which
    // for a list is an ordinary entry and not a root.
    const Bytes list = Block({{.title = "song", .path = "Music/song"}});
    FS_List* read = nullptr;
    ASSERT_EQ(TNC_ListMapToFSList(list.data(), static_cast<uint32_t>(list.size()), &read,
                                  dir.Path().c_str()),
              engine_error::kNone);
    const std::unique_ptr<FS_List> tracks(read);
    ASSERT_EQ(tracks->SizeOfList(), 1u);
    EXPECT_EQ(std::string(tracks->NodeAtIdx(0)->GetFullPathName()), song);
}

// An older layout kept links as themselves: a link the link rule now follows to a file is
// its target; one to nothing stays a link, found by nothing, for the checks before a burn to
// name.
TEST(LayoutRecords, ALinkItemOfAnOlderLayoutIsReadByTheLinkRule) {
    testsupport::TempDir dir;
    const std::string target = dir.WriteFile("target.txt", std::string(300, 't')).string();
    const std::string link = (dir.Path() / "link").string(), gone = (dir.Path() / "gone").string();
    std::filesystem::create_symlink(target, link);
    std::filesystem::create_symlink(dir.Path() / "nowhere", gone);
    // Both items carry flag 2, so the reader has to look at the disk to tell them apart. The first
    // link leads to 300 bytes, the second to nothing.
    auto tree = ReadTree(Block({
        {.title = "Disc", .flags = 1},
        {.title = "link", .path = link, .flags = 2, .parent = 0},
        {.title = "gone", .path = gone, .flags = 2, .parent = 0},
    }));
    FS_Node* followed = tree->GetRootNode()->GetChildren().at("link");
    EXPECT_FALSE(followed->IsSymbolic());
    // The reference is the target's as well, and the size is the target's 300 bytes, not the
    // length of the link.
    EXPECT_FALSE(followed->GetFSRef()->designatesLink);
    EXPECT_EQ(followed->dataSize(), 300u);
    FS_Node* kept = tree->GetRootNode()->GetChildren().at("gone");
    EXPECT_TRUE(kept->IsSymbolic());
    EXPECT_FALSE(kept->IsValid());
    // The path kept is that of the link itself, not of the missing place it points to.
    EXPECT_EQ(std::string(kept->GetFullPathName()), gone);
}

TEST(LayoutRecords, ListsRoundTripAndIgnoreStrayBytes) {
    testsupport::TempDir dir;
    FS_List list;
    for (const char* name : {"one", "two", "three"}) {
        // Each file holds its own name, so its size gives it away: "two" has 3 bytes, which is
        // checked after reading back.
        const auto path = dir.WriteFile(name, name).string();
        list.Append(new FS_Node(path.c_str(), name, nullptr, false));
    }
    // 0 must come back as 0 and not as -1, the value for no pause set.
    list.NodeAtIdx(1)->SetPauseLength(0);
    void* block = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(TNC_FSListToListMap(&list, &block, &length), engine_error::kNone);
    std::unique_ptr<void, FreeDeleter> owned(block);
    const auto* p = static_cast<const uint8_t*>(block);
    // After the last whole record the reader has to stop without an error. "TMN" is the hard one:
    // it starts like the magic but is too short to hold a header, so nothing may be read beyond
    // it.
    for (const std::string stray : {"", "junk after the records", "TMN"}) {
        SCOPED_TRACE(stray);
        Bytes withStray(p, p + length);
        withStray.insert(withStray.end(), stray.begin(), stray.end());
        FS_List* back = nullptr;
        ASSERT_EQ(
            TNC_ListMapToFSList(withStray.data(), static_cast<uint32_t>(withStray.size()), &back),
            engine_error::kNone);
        ASSERT_EQ(back->SizeOfList(), 3u);
        EXPECT_STREQ(back->NodeAtIdx(2)->GetTitle(), "three");
        EXPECT_EQ(back->NodeAtIdx(1)->GetPauseLength(), 0);
        EXPECT_EQ(back->NodeAtIdx(1)->dataSize(), 3u);
        delete back;
    }
    FS_List empty;
    // An empty list is no error: the result is a null block of length 0. Reusing the variable
    // loses nothing, as the first block is still held by owned.
    EXPECT_EQ(TNC_FSListToListMap(&empty, &block, &length), engine_error::kNone);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(length, 0u);
}

// A temporary file that stands for the user's (a conversion, a CD track's copy) is kept as the
// user's file, in trees and lists alike; a node given a source again forgets what it stood for.
TEST(LayoutRecords, AnItemStandingForTheUsersFileKeepsThatFile) {
    testsupport::TempDir dir;
    const std::string song = dir.WriteFile("Caf\xC3\xA9 song.m4a", "aac").string();
    const std::string converted = dir.WriteFile("converted.aif", "aiff bytes").string();
    FS_List list;
    auto* node = new FS_Node(converted.c_str(), "Café song.aif", nullptr, false);
    // The node goes on reading the converted file, while the path to be saved becomes the user's.
    // The two differ from here on, which the next lines check.
    node->SetOriginPath(song.c_str());
    list.Append(node);
    EXPECT_STREQ(node->GetFullPathName(), converted.c_str());
    EXPECT_STREQ(node->SavedPath(), song.c_str());
    // The length counts the path that will be saved, not the one being read. If it used the other,
    // the record's size and its contents would disagree.
    EXPECT_EQ(TNC_RecordLength(node), kTNC_HeaderBytes + std::strlen(node->GetTitle()) + song.size());
    void* block = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(TNC_FSListToListMap(&list, &block, &length), engine_error::kNone);
    std::unique_ptr<void, FreeDeleter> owned(block);
    FS_List* back = nullptr;
    ASSERT_EQ(TNC_ListMapToFSList(block, length, &back), engine_error::kNone);
    std::unique_ptr<FS_List> backOwned(back);
    ASSERT_EQ(back->SizeOfList(), 1u);
    EXPECT_STREQ(back->NodeAtIdx(0)->GetFullPathName(), song.c_str());
    EXPECT_EQ(back->NodeAtIdx(0)->dataSize(), 3u) << "the user's file is read, not the copy";
    // Once read back, the user's file is the node's direct source, so it no longer stands for
    // another.
    EXPECT_EQ(back->NodeAtIdx(0)->OriginPath(), nullptr);

    FS_Tree* tree = initTree(nullptr);
    // Trees made through the plain functions are given back through termTree here, so that
    // function serves as the deleter.
    std::unique_ptr<FS_Tree, void (*)(FS_Tree*)> treeOwned(tree, termTree);
    FS_Node* file = initNode(converted.c_str(), "Café song.mp3", nullptr, false);
    SetOriginPathNode(file, song.c_str());
    ASSERT_EQ(AddTreeNode(tree, file, GetRootTreeNode(tree)), engine_error::kNone);
    ASSERT_EQ(TNC_FSTreeToTreeMap(tree, &block, &length), engine_error::kNone);
    // The variable block was overwritten by the tree's block, which needs an owner of its own; the
    // list's block is still with the first.
    std::unique_ptr<void, FreeDeleter> treeBlock(block);
    FS_Tree* read = nullptr;
    ASSERT_EQ(TNC_TreeMapToFSTree(block, length, &read), engine_error::kNone);
    std::unique_ptr<FS_Tree, void (*)(FS_Tree*)> readOwned(read, termTree);
    FS_Node* kept = TreeNodeAtIndex(read, GetRootTreeNode(read), 0);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(GetFullPathNameNode(kept), song.c_str());

    // Read again (an encoding swapped in and out around a burn), it still stands for it.
    EXPECT_EQ(RetakeSourceNode(node, converted.c_str()), 1u);
    EXPECT_STREQ(node->SavedPath(), song.c_str());
    // Retaking a source keeps the saved path, but setting a full path makes the node stand for
    // itself: the origin is dropped, and the saved path is the converted file from here on.
    node->SetFullPathName(converted.c_str(), false);
    EXPECT_EQ(node->OriginPath(), nullptr);
    EXPECT_STREQ(node->SavedPath(), converted.c_str());
}

// A source whose name is not UTF-8 is stored and read back by its bytes, and read again; its
// title reads each stray byte as Windows-1252 (the track lists' records, as the windows'
// projects keep them).
TEST(LayoutRecords, ASourceNamedOutsideUtf8KeepsItsBytes) {
    testsupport::TempDir dir;
    const std::string path = dir.WriteFile("caf\xE9.wav", "sound").string();
    FS_List list;
    list.Append(new FS_Node(path.c_str(), "caf\xE9.wav", nullptr, false));
    // The single byte E9 is no valid UTF-8. Read as Windows-1252 it is é, which the title holds as
    // the two bytes C3 A9, while the path must keep E9 or the file would not be found.
    EXPECT_STREQ(list.NodeAtIdx(0)->GetTitle(), "caf\xC3\xA9.wav");
    void* block = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(TNC_FSListToListMap(&list, &block, &length), engine_error::kNone);
    std::unique_ptr<void, FreeDeleter> owned(block);
    FS_List* back = nullptr;
    ASSERT_EQ(TNC_ListMapToFSList(block, length, &back), engine_error::kNone);
    std::unique_ptr<FS_List> kept(back);
    ASSERT_EQ(back->SizeOfList(), 1u);
    // Compared as bytes: a path converted to UTF-8 anywhere on the way would differ here and name
    // no file on disk.
    EXPECT_EQ(std::string(back->NodeAtIdx(0)->GetFullPathName()), path);
    EXPECT_STREQ(back->NodeAtIdx(0)->GetTitle(), "caf\xC3\xA9.wav");
    EXPECT_TRUE(back->NodeAtIdx(0)->IsValid());
    EXPECT_EQ(back->NodeAtIdx(0)->dataSize(), 5u);
}

// Entries that only name files of a tree keep their paths and titles, their sources unread.
TEST(LayoutRecords, AListReadWithoutItsSourcesOnlyNamesThem) {
    testsupport::TempDir dir;
    const std::string song = dir.WriteFile("Music/song", std::string(100, 's')).string();
    const Bytes list = Block(
        {{.title = "song.mp3", .path = "Music/song"}, {.title = "gone.mp3", .path = "Music/gone"}});
    // The same block is read both ways. Titles and joined paths must agree in the two passes;
    // validity and size are what change.
    for (const bool read : {true, false}) {
        SCOPED_TRACE(read ? "sources read" : "sources named");
        FS_List* made = nullptr;
        ASSERT_EQ(TNC_ListMapToFSList(list.data(), static_cast<uint32_t>(list.size()), &made,
                                      dir.Path().c_str(), {.readSources = read}),
                  engine_error::kNone);
        const std::unique_ptr<FS_List> entries(made);
        ASSERT_EQ(entries->SizeOfList(), 2u);
        FS_Node* found = entries->NodeAtIdx(0);
        // The title comes from the record, not from the file, which is called "song".
        EXPECT_STREQ(found->GetTitle(), "song.mp3");
        EXPECT_EQ(std::string(found->GetFullPathName()), song);
        EXPECT_EQ(found->IsValid(), read);
        // 0 with the sources unread, although a file of 100 bytes is there.
        EXPECT_EQ(found->dataSize(), read ? 100u : 0u);
        EXPECT_EQ(std::string(entries->NodeAtIdx(1)->GetFullPathName()),
                  (dir.Path() / "Music/gone").string());
    }
}

TEST(LayoutRecords, ListSlotsHoldingNoNodeStoreNothing) {
    FS_List list;
    list.Append(nullptr);
    void* block = nullptr;
    uint32_t length = 0;
    // A list holding nothing but null slots is written like an empty one, with success and no
    // block.
    EXPECT_EQ(TNC_FSListToListMap(&list, &block, &length), engine_error::kNone);
    EXPECT_EQ(block, nullptr);
    list.Append(new FS_Node("one", nullptr, false));
    list.Append(nullptr);
    ASSERT_EQ(TNC_FSListToListMap(&list, &block, &length), engine_error::kNone);
    std::unique_ptr<void, FreeDeleter> owned(block);
    FS_List* back = nullptr;
    ASSERT_EQ(TNC_ListMapToFSList(block, length, &back), engine_error::kNone);
    std::unique_ptr<FS_List> ownedBack(back);
    // The null slots before and after the node leave no trace in the block, so the places of
    // entries can shift between writing and reading: "one" was at index 1 and comes back at 0.
    ASSERT_EQ(back->SizeOfList(), 1u);
    EXPECT_STREQ(back->NodeAtIdx(0)->GetTitle(), "one");
}

TEST(LayoutRecords, ListPassesOverRecordsHoldingNoNode) {
    // A list steps over a record marked kTNC_NoNode and goes on to "two". A tree ends at such a
    // record, as the item cap test below shows.
    const Bytes block = Block({
        {.title = "one"},
        {.title = "none", .parent = kTNC_NoNode},
        {.title = "two"},
    });
    FS_List* list = nullptr;
    ASSERT_EQ(TNC_ListMapToFSList(block.data(), static_cast<uint32_t>(block.size()), &list),
              engine_error::kNone);
    std::unique_ptr<FS_List> owned(list);
    ASSERT_EQ(list->SizeOfList(), 2u);
    EXPECT_STREQ(list->NodeAtIdx(0)->GetTitle(), "one");
    EXPECT_STREQ(list->NodeAtIdx(1)->GetTitle(), "two");
}

TEST(LayoutRecords, NullArguments) {
    FS_Tree tree;
    FS_List list;
    void* block = nullptr;
    uint32_t length = 0;
    FS_Tree* outTree = nullptr;
    FS_List* outList = nullptr;
    // Gives the readers a real address, so that the refusal of length 0 cannot come from a null
    // pointer. The end one past it is a valid pointer to form.
    const uint8_t byte = 0;
    EXPECT_EQ(TNC_FSTreeToTreeMap(nullptr, &block, &length), engine_error::kBadArgument);
    EXPECT_EQ(TNC_FSTreeToTreeMap(&tree, nullptr, &length), engine_error::kBadArgument);
    EXPECT_EQ(TNC_FSListToListMap(&list, &block, nullptr), engine_error::kBadArgument);
    EXPECT_EQ(TNC_TreeMapToFSTree(&byte, 0, &outTree), engine_error::kBadArgument);
    EXPECT_EQ(TNC_TreeMapToFSTree(nullptr, 1, &outTree), engine_error::kBadArgument);
    EXPECT_EQ(TNC_ListMapToFSList(&byte, 1, nullptr), engine_error::kBadArgument);
    // The record functions have no error code: nodeToRec answers 0 and recToNode answers null when
    // a pointer they need is missing.
    EXPECT_EQ(nodeToRec(nullptr, nullptr, 0), 0);
    const uint8_t* cursor = &byte;
    uint32_t parent = 0;
    EXPECT_EQ(recToNode(&cursor, &byte + 1, nullptr), nullptr);
    EXPECT_EQ(recToNode(nullptr, &byte + 1, &parent), nullptr);
    // A refused read leaves the caller's pointer as it was, so a pointer that starts as null may
    // be tested or deleted afterwards.
    EXPECT_EQ(outTree, nullptr);
    EXPECT_EQ(outList, nullptr);
}

TEST(LayoutRecords, WriterZeroesOnlyTheHeader) {
    FS_Node node("t", nullptr, false);
    // The record takes 59 + 1 + 1 = 61 bytes, for the header, the title "t" and the path "-". Four
    // more bytes of 0xEE stand guard behind it and show whether the writer clears or fills too
    // much.
    Bytes record(59 + 1 + 1 + 4, 0xEE);
    ASSERT_EQ(TNC_RecordLength(&node), 61u);
    ASSERT_EQ(nodeToRec(&node, record.data(), 7), 1);
    EXPECT_EQ(record[59], 't');
    // A node without a source is saved with "-" as its path.
    EXPECT_EQ(record[60], '-');
    EXPECT_EQ(record[61], 0xEE);  // past the record: untouched
    // The caller supplies the parent number, stored big-endian in bytes 16 to 19; the node alone
    // does not determine it.
    EXPECT_EQ(byteorder::LoadBE32(record.data() + 16), 7u);
}

// A chain of folders, each the child of the record before it.
Bytes FolderChain(uint32_t count) {
    Bytes out;
    // Each record takes 61 bytes, a 59-byte header and one byte each for title and path. Reserving
    // them at once spares the longest chain repeated copying.
    out.reserve(size_t(count) * 61);
    // Record 0 is the root. Record 1 names 0, record 2 names 1, and so on, so each record lies one
    // level deeper than the one before.
    for (uint32_t i = 0; i < count; ++i)
        Append(out, {.title = "x", .path = "-", .flags = 1, .parent = i == 0 ? 0 : i - 1});
    return out;
}

TEST(LayoutRecords, NestingDeeperThanAnyPathIsLeftOut) {
    // 100,000 levels once overflowed the stack of the folder-size pass.
    for (uint32_t levels : {kTNC_MaxDepth, kTNC_MaxDepth + 1, 100000u}) {
        SCOPED_TRACE(levels);
        // One record more than the levels, because the root is record 0 and does not count as a
        // level.
        auto tree = ReadTree(FolderChain(levels + 1));
        ASSERT_TRUE(tree);
        // At the limit every folder stays. One level more leaves out the deepest folder, and with
        // 100,000 levels whatever lies below the limit goes, since those folders have lost their
        // parent.
        EXPECT_EQ(tree->GetRootNode()->Subfolders(), std::min(levels, kTNC_MaxDepth));
    }
}

struct HostileCase {
    const char* name;
    Bytes block;
    const char* shape;  // the tree that survives
    bool damaged;       // what the reading reports of the tree block
};

TEST(LayoutRecords, HostileBlocksEndCleanly) {
    const Rec root{.title = "R", .path = "-", .flags = 1};
    const Rec folder{.title = "F", .path = "-", .flags = 1, .parent = 0};
    // Cutting one byte leaves F with 60 of the 61 bytes its length promises. It must be left out,
    // while the root before it stays.
    Bytes truncated = Block({root, folder});
    truncated.resize(truncated.size() - 1);
    // What was read before the broken record stays, and an unusable root gives an empty "Untitled"
    // tree. A stored length of 0 would never move the reader forward. Title and path lengths must
    // add up to the record's length exactly: "song.mp3" at "/m/song.mp3" makes 59 + 8 + 11 = 78,
    // and with a title length of 0 the parts come to 70, so it is refused. An item also goes when
    // its parent is itself, a file, later in the block or left out. The title clash alone is not
    // reported as damage.
    const HostileCase cases[] = {
        {"bad magic", Block({{.title = "R", .path = "-", .flags = 1, .magic = "XXXX"}}),
         "Untitled", true},
        {"length 0", Block({root, {.title = "x", .flags = 1, .lengthAdjust = -61}}), "R", true},
        {"length below header",
         Block({root, {.title = "x", .path = "-", .flags = 1, .lengthAdjust = -5}}), "R", true},
        {"length past the end", Block({root, {.title = "x", .path = "-", .lengthAdjust = 500}}),
         "R", true},
        {"truncated record", truncated, "R", true},
        {"text past the record", Block({root, folder, {.title = "x", .lengthAdjust = -1}}), "R(F)", true},
        {"parent is itself", Block({root, folder, {.title = "s", .flags = 1, .parent = 2}}),
         "R(F)", true},
        {"forward cycle",
         Block({root,
                {.title = "p", .flags = 1, .parent = 2},
                {.title = "q", .flags = 1, .parent = 1}}),
         "R", true},
        {"parent is a file",
         Block({root, {.title = "file", .path = "-", .parent = 0}, {.title = "x", .parent = 1}}),
         "R(file)", true},
        {"parent left out",
         Block({root,
                {.title = "f", .flags = 1, .parent = 9},
                {.title = "g", .flags = 1, .parent = 1},
                {.title = "h", .parent = 2}}),
         "R", true},
        {"title clash",
         Block({root,
                {.title = "a", .flags = 1},
                {.title = "A", .flags = 1},
                {.title = "kid", .flags = 1, .parent = 2}}),
         "R(a)", false},
        {"no-node marker", Block({root, folder, {.title = "z", .parent = kTNC_NoNode}, folder}),
         "R(F)", true},
        {"file as root", Block({{.title = "file", .path = "-"}, {.title = "x", .parent = 0}}),
         "Untitled", true},
        {"lengths 0xFFFF", Block({root, {.title = "x", .lengthAdjust = 0xFFFF - 60}}), "R", true},
        {"version 0", Block({root, folder, {.title = "x", .version = 0}}), "R(F)", true},
        {"version 0xFFFF", Block({root, folder, {.title = "x", .version = 0xFFFF}}), "R(F)", true},
        {"version 3", Block({root, folder, {.title = "x", .version = 3}}), "R(F)", true},
        {"root of version 1", Block({{.title = "R", .flags = 1, .version = 1}, folder}),
         "Untitled", true},
        {"title length 0 beside its bytes",
         Block({root, folder, {.title = "song.mp3", .path = "/m/song.mp3", .titleLengthAdjust = -8}}),
         "R(F)", true},
        {"path length 0 beside its bytes",
         Block({root, folder, {.title = "song.mp3", .path = "/m/song.mp3", .pathLengthAdjust = -11}}),
         "R(F)", true},
        {"no path at all", Block({root, folder, {.title = "x", .path = ""}}), "R(F)", true},
        {"spare bytes in the record", Block({root, folder, {.title = "x", .spare = "zz"}}),
         "R(F)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNC_ReadReport report;
        FS_Tree* read = nullptr;
        // Damage is no error: the call succeeds for each of these blocks, so a caller who wants to
        // know has to look at the report.
        ASSERT_EQ(TNC_TreeMapToFSTree(c.block.data(), static_cast<uint32_t>(c.block.size()), &read,
                                      nullptr, {engine::filetree::kMaxLayoutItems, &report}),
                  engine_error::kNone);
        std::unique_ptr<FS_Tree> tree(read);
        EXPECT_EQ(Shape(tree->GetRootNode()), c.shape);
        EXPECT_EQ(report.damaged, c.damaged);
        FS_List* list = nullptr;
        // The same bytes read as a list. What it keeps is not compared here; it has to end with
        // success and give a list that can be deleted.
        EXPECT_EQ(TNC_ListMapToFSList(c.block.data(), static_cast<uint32_t>(c.block.size()), &list),
                  engine_error::kNone);
        delete list;
    }
}

// Blocks read with an item cap: the first items stay, the records past the cap are counted
// and the first of them named, and records whose title a sibling already holds are told.
TEST(LayoutRecords, ReadingStopsAtTheItemCapAndTellsWhatItLeftOut) {
    constexpr uint32_t kCap = 4;
    // Makes a root and count files below it, either f0, f1 and so on or all titled "same". The
    // path repeats the name, so a report can be matched to its record.
    const auto files = [](int count, bool same) {
        Bytes out;
        Append(out, {.title = "R", .flags = 1});
        for (int i = 0; i < count; ++i) {
            const std::string name = same ? "same" : "f" + std::to_string(i);
            Append(out, {.title = name, .path = "/nowhere/" + name});
        }
        return out;
    };
    struct Case {
        const char* name;
        Bytes block;
        const char* shape;       // the tree read
        uint32_t listSize;       // the list read from the same block (the root a record too)
        uint32_t treePastLimit;  // records after the cap, read as a tree
        const char* firstPast;
        uint32_t clashing;
    };
    // The tree's cap does not count the root, so 7 files keep f0 to f3 and leave 3, the first
    // being f4. A clashing record still uses a place: of 9 identical ones the first four fill the
    // cap, one kept and three clashing, and 5 are past it. The list counts the root as an entry,
    // so it ends at R and three files. In the last case "after" follows the no-node record and is
    // not counted, which leaves f4 alone past the cap.
    const Case cases[] = {
        {"under the cap", files(3, false), "R(f0,f1,f2)", 4, 0, "", 0},
        {"at the cap", files(4, false), "R(f0,f1,f2,f3)", 4, 0, "", 0},
        {"past the cap", files(7, false), "R(f0,f1,f2,f3)", 4, 3, "/nowhere/f4", 0},
        {"identical records", files(4, true), "R(same)", 4, 0, "", 3},
        {"identical past the cap", files(9, true), "R(same)", 4, 5, "/nowhere/same", 3},
        {"a no-node record ends the count",
         [&files] {
             Bytes out = files(5, false);
             Append(out, {.title = "end", .parent = kTNC_NoNode});
             Append(out, {.title = "after"});
             return out;
         }(),
         "R(f0,f1,f2,f3)", 4, 1, "/nowhere/f4", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto size = static_cast<uint32_t>(c.block.size());
        TNC_ReadReport tree;
        FS_Tree* read = nullptr;
        ASSERT_EQ(TNC_TreeMapToFSTree(c.block.data(), size, &read, nullptr, {kCap, &tree}),
                  engine_error::kNone);
        std::unique_ptr<FS_Tree> ownedTree(read);
        EXPECT_EQ(Shape(read->GetRootNode()), c.shape);
        EXPECT_EQ(tree.pastLimit, c.treePastLimit);
        EXPECT_EQ(tree.firstPastLimit, c.firstPast);
        EXPECT_EQ(tree.clashing, c.clashing);
        // Three clashes are few enough for each to be named, so the two numbers agree here; the
        // next test goes beyond that limit.
        EXPECT_EQ(tree.clashingNamed.size(), c.clashing);
        for (const std::string& named : tree.clashingNamed)
            EXPECT_EQ(named, "/nowhere/same");
        // Either reason is enough for the report to say that something was left out.
        EXPECT_EQ(tree.leftOut(), c.treePastLimit != 0 || c.clashing != 0);

        TNC_ReadReport list;
        FS_List* entries = nullptr;
        ASSERT_EQ(TNC_ListMapToFSList(c.block.data(), size, &entries, nullptr, {kCap, &list}),
                  engine_error::kNone);
        std::unique_ptr<FS_List> ownedList(entries);
        ASSERT_EQ(entries->SizeOfList(), c.listSize);
        EXPECT_STREQ(entries->NodeAtIdx(0)->GetTitle(), "R");  // the first records stay
        EXPECT_EQ(list.clashing, 0u);  // a list keeps twins: an audio CD may play one twice
    }
}

// Clashes are named up to a handful and counted beyond; without a report nothing changes.
TEST(LayoutRecords, ManyClashesAreCountedAndAFewNamed) {
    Bytes block;
    Append(block, {.title = "R", .flags = 1});
    // The same title with a path of its own each time, so that the report shows which of the
    // records were dropped.
    for (int i = 0; i < 40; ++i)
        Append(block, {.title = "x", .path = "/nowhere/x" + std::to_string(i)});
    TNC_ReadReport report;
    FS_Tree* read = nullptr;
    ASSERT_EQ(TNC_TreeMapToFSTree(block.data(), static_cast<uint32_t>(block.size()), &read, nullptr,
                                  {engine::filetree::kMaxLayoutItems, &report}),
              engine_error::kNone);
    std::unique_ptr<FS_Tree> owned(read);
    // The first of the 40 records takes the title and the other 39 clash with it. The names
    // therefore begin with x1, not x0, and stop at kNamed while the count goes on.
    EXPECT_EQ(report.clashing, 39u);
    ASSERT_EQ(report.clashingNamed.size(), TNC_ReadReport::kNamed);
    EXPECT_EQ(report.clashingNamed.front(), "/nowhere/x1");
    EXPECT_EQ(report.pastLimit, 0u);
    // Read once more without a report or a cap: the tree is the same, so asking for a report does
    // not change what is kept.
    EXPECT_EQ(Shape(ReadTree(block)->GetRootNode()), "R(x)");
}

// Records in any order give the tree in title order; of two titles equal but for letter case
// the earlier record stays, whatever their order by title.
TEST(LayoutRecords, RecordsInAnyOrderAttachAsTheWritersDo) {
    // The records are R 0, d 1, c 2, B 3, a 4, A 5, b 6 and inside 7. The parent numbers refer to
    // these places in the block, not to the title order of the finished tree.
    Bytes block;
    Append(block, {.title = "R", .flags = 1});
    Append(block, {.title = "d", .flags = 1});
    for (const char* title : {"c", "B", "a"})
        Append(block, {.title = title, .parent = 1});
    Append(block, {.title = "A", .path = "/nowhere/A", .parent = 1});
    Append(block, {.title = "b"});
    Append(block, {.title = "inside", .parent = 2});  // a file is no parent
    TNC_ReadReport report;
    FS_Tree* read = nullptr;
    ASSERT_EQ(TNC_TreeMapToFSTree(block.data(), static_cast<uint32_t>(block.size()), &read,
                                  nullptr, {engine::filetree::kMaxLayoutItems, &report}),
              engine_error::kNone);
    std::unique_ptr<FS_Tree> owned(read);
    // "A" came after "a" and is dropped, although both would sort to the same place. The b at the
    // root does not clash with the B inside d, as titles need to differ within one folder and not
    // across the tree. "inside" names c, which is a file, and is left out.
    EXPECT_EQ(Shape(read->GetRootNode()), "R(b,d(a,B,c))");
    EXPECT_EQ(report.clashing, 1u);
    EXPECT_EQ(report.clashingNamed, std::vector<std::string>{"/nowhere/A"});
}

}  // namespace

// "." and ".." are a folder's own entries on every disc: an item stored under one keeps its
// place under "_" or "__" and is told by its path.
TEST(LayoutRecords, DotTitlesAreRenamedAndTold) {
    // "..." is an ordinary title and must pass unchanged. The kid names record 2, the folder
    // stored as "..", to show that a renamed folder still takes its children.
    const Bytes block = Block({
        {.title = "R", .flags = 1},
        {.title = ".", .path = "/m/one.flac"},
        {.title = "..", .flags = 1},
        {.title = "...", .path = "/m/three.wav"},
        {.title = "kid", .parent = 2},
    });
    TNC_ReadReport report;
    FS_Tree* read = nullptr;
    ASSERT_EQ(TNC_TreeMapToFSTree(block.data(), static_cast<uint32_t>(block.size()), &read, nullptr,
                                  {engine::filetree::kMaxLayoutItems, &report}),
              engine_error::kNone);
    std::unique_ptr<FS_Tree> tree(read);
    EXPECT_EQ(Shape(tree->GetRootNode()), "R(...,_,__(kid))");
    EXPECT_EQ(report.renamed, 2u);
    // An item is told by its source path. The folder has none, so its stored title ".." is given
    // instead.
    EXPECT_EQ(report.renamedNamed, (std::vector<std::string>{"/m/one.flac", ".."}));
    EXPECT_FALSE(report.damaged);
    // Renaming is not damage, yet leftOut() answers true here although each item kept its place. A
    // caller must not read it as a sign that items are missing.
    EXPECT_TRUE(report.leftOut());
}
