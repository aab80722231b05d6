// Disc spanning: the size estimate, the disc plan, and the discs' trees built one by one.

#include "Engine/FileTree/Spanning.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/FileTree/FileTreeHandles.h"
#include "tests/Engine/FileTree/TreeBuilders.h"

namespace {

using testsupport::File;
using testsupport::Folder;

// 64 bits wide, so that byte sizes computed from block counts do not wrap at 4 GB.
constexpr uint64_t kBlock = 2048;

// Lets a unique_ptr release a disc's tree through termTree. A null tree never reaches it, because
// unique_ptr does not call its deleter for null.
struct TreeDeleter {
    void operator()(FS_Tree* tree) const { termTree(tree); }
};
using TreePtr = std::unique_ptr<FS_Tree, TreeDeleter>;

// What one dspn_NextTree call reports as still unplaced. The defaulted comparison lets a test
// check all three numbers at once, and Left{} stands for nothing left over.
struct Left {
    uint32_t items = 0;
    uint32_t blocks = 0;
    uint32_t largest = 0;
    bool operator==(const Left&) const = default;
};

// discs[i] is the disc numbered i + 1. When the run ends by itself, left has one entry more than
// discs.
struct Span {
    std::vector<TreePtr> discs;
    std::vector<Left> left;  // per call, the last one for the call that found nothing
};

// Runs a whole plan: dspn_Start resets the layout's marks, then dspn_NextTree is called with 1, 2,
// 3 and so on until it returns null. Each call builds on the marks the earlier ones left in the
// layout, so the calls must stay in this order. The limit of 99 discs ends the loop if a plan
// never finishes.
Span SpanAll(FS_Tree* layout, uint32_t capacity, DataDiscFormat format) {
    Span span;
    dspn_Start(layout);
    for (uint32_t disc = 1; disc < 100; ++disc) {
        Left left;
        TreePtr tree(dspn_NextTree(layout, disc, capacity, format, &left.items, &left.blocks,
                                   &left.largest));
        // Recorded before the null check, so that the call that finds nothing also leaves its
        // numbers.
        span.left.push_back(left);
        if (!tree)
            break;
        span.discs.push_back(std::move(tree));
    }
    return span;
}

// Relative path of every item on a disc -> whether it is a folder.
std::map<std::string, bool> Items(FS_Tree* tree) {
    std::map<std::string, bool> items;
    // The callback captures nothing, which lets it pass as a plain function pointer; the map
    // therefore travels through the untyped context argument and is cast back inside.
    WalkWholeTree(
        tree,
        [](FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
            (*static_cast<std::map<std::string, bool>*>(context))[node->RelativePathToMe()] =
                node->IsFolder();
        },
        &items, nullptr);
    return items;
}

// The map hands out its keys in sorted order, so the result can be compared with a literal list
// whatever the order in the tree.
std::vector<std::string> Files(FS_Tree* tree) {
    std::vector<std::string> files;
    for (const auto& [path, folder] : Items(tree))
        if (!folder)
            files.push_back(path);
    return files;
}

// Follows the path one title at a time through the children's keys and gives null as soon as a
// part is not found. A node renamed without rekeying is still found under its old key.
FS_Node* Find(FS_Tree& tree, const std::string& path) {
    FS_Node* node = tree.GetRootNode();
    size_t start = 0;
    while (node != nullptr && start <= path.size()) {
        // The last part has no separator, so npos is cut to the path's length. For "docs\a.txt"
        // the parts end at 4 and 10; start then becomes 11, past the length of 10, and the loop
        // stops.
        const size_t end = std::min(path.find('\\', start), path.size());
        const auto& children = node->GetChildren();
        auto it = children.find(path.substr(start, end - start));
        node = it == children.end() ? nullptr : it->second;
        start = end + 1;
    }
    return node;
}

// Adds `node` under the folder at `parentPath` ("" for the root).
FS_Node* Put(FS_Tree& tree, const std::string& parentPath, FS_Node* node) {
    // The parent has to be added before its children: a path that is not found yields the same
    // null that stands for the root. Returning the node lets a caller set further properties on it
    // directly.
    EXPECT_EQ(tree.Add(node, parentPath.empty() ? nullptr : Find(tree, parentPath)), 0);
    return node;
}

uint64_t Blocks(uint64_t n) {
    return n * kBlock;
}

TEST(Spanning, FileSystemEstimate) {
    struct Case {
        uint32_t format;
        uint64_t folders, files, blocks;
        uint32_t expected;
    } cases[] = {
        {256, 10, 100, 5000, 6037},
        {514, 10, 100, 5000, 6092},
        {512, 10, 100, 5000, 5000 + 1000 + 20 + 5 + 25},
        {1, 10, 100, 5000, 5000 + 1000 + 22 + 20},
        {48, 10, 100, 5000, 5000 + 1000 + 110 + 4 + 520},  // UDF bits: known
        {0, 10, 100, 5000, kUnknownFileSystem},
        {0x400, 10, 100, 5000, kUnknownFileSystem},
        // A huge item must not wrap round into something that fits.
        {256, 0, 1, UINT32_MAX - 500, UINT32_MAX},
        {256, 0, 1, uint64_t{1} << 40, UINT32_MAX},
    };
    // In the rows for huge items, 32-bit arithmetic would give small numbers: UINT32_MAX - 500
    // plus 1000 wraps to 499, and 1 << 40 cut to 32 bits is 0. Either would seem to fit on a disc,
    // so the result has to stop at UINT32_MAX.
    for (const auto& c : cases)
        EXPECT_EQ(fsEstimation(c.format, c.folders, c.files, c.blocks), c.expected)
            << c.format << " " << c.blocks;
}

TEST(Spanning, EmptyRootNeedsNoDiscAndHandsOutNoList) {
    FS_Tree layout;
    // The pointer starts as a value that is neither null nor a list, so the null check below
    // proves that dspn_Estimate wrote to it.
    FS_List* tooBig = reinterpret_cast<FS_List*>(&layout);  // must be overwritten
    EXPECT_EQ(dspn_Estimate(&layout, 100000, 514, &tooBig), 0u);
    EXPECT_EQ(tooBig, nullptr);
    Span span = SpanAll(&layout, 100000, 514);
    EXPECT_TRUE(span.discs.empty());
    EXPECT_EQ(dspn_Stop(&layout), &layout);
}

TEST(Spanning, LayoutThatFitsIsCopiedWholeOntoOneDisc) {
    FS_Tree layout;
    Put(layout, "", Folder("docs"));
    Put(layout, "docs", File("a.txt", 3000));
    Put(layout, "", File("b.bin", Blocks(10)));
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);
    // Gives the original user data, without which the null check on the copy would prove nothing.
    Find(layout, "docs\\a.txt")->SetUserData(std::malloc(4));

    // The list of items that are too big is optional; null is passed where only the count matters.
    EXPECT_EQ(dspn_Estimate(&layout, 5000, 512, nullptr), 1u);
    Span span = SpanAll(&layout, 5000, 512);
    ASSERT_EQ(span.discs.size(), 1u);
    FS_Tree* disc = span.discs[0].get();
    EXPECT_EQ(Items(disc), Items(&layout));
    EXPECT_STREQ(GetTreeTitle(disc), "Untitled");
    // The root is not counted: the three nodes are docs, a.txt and b.bin.
    EXPECT_EQ(NumNodes(disc), 3u);
    for (const char* path : {"docs", "docs\\a.txt", "b.bin"}) {
        EXPECT_EQ(NodeDiscID(Find(layout, path)), 1u) << path;
        // Copies start clean: no disc number, no marks, no user data.
        FS_Node* copy = Find(*disc, path);
        EXPECT_EQ(NodeDiscID(copy), 0u) << path;
        EXPECT_FALSE(copy->IsUsed() || copy->IsPolluted()) << path;
        EXPECT_EQ(UsrData(copy), nullptr) << path;
    }
    // The copy keeps the size in bytes, 3000, and not the 4096 it takes up in blocks.
    EXPECT_EQ(Find(*disc, "docs\\a.txt")->dataSize(), 3000u);
    EXPECT_EQ(span.left.back(), Left{});
}

TEST(Spanning, FolderTooBigForOneDiscIsSplitAndRepeated) {
    FS_Tree layout;
    Put(layout, "", Folder("A"));
    for (const char* name : {"a1", "a2", "a3"})
        Put(layout, "A", File(name, Blocks(1000)));
    Put(layout, "", File("z", Blocks(2)));
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);
    FS_Node* a = Find(layout, "A");

    // The discs are requested one at a time here, because A's marks are checked between the calls.
    // With about 1000 blocks of overhead, 3100 leaves room for two files of 1000 and the 2 blocks
    // of z, but not for a third large file.
    dspn_Start(&layout);
    TreePtr first(dspn_NextTree(&layout, 1, 3100, 256, nullptr, nullptr, nullptr));
    ASSERT_TRUE(first);
    EXPECT_EQ(Files(first.get()), (std::vector<std::string>{"A\\a1", "A\\a2", "z"}));
    // Polluted marks a folder of which only a part is placed so far; used is set once the rest has
    // followed.
    EXPECT_TRUE(a->IsPolluted());
    EXPECT_FALSE(a->IsUsed());

    Left left;
    TreePtr second(dspn_NextTree(&layout, 2, 3100, 256, &left.items, &left.blocks, &left.largest));
    ASSERT_TRUE(second);
    EXPECT_EQ(Files(second.get()), (std::vector<std::string>{"A\\a3"}));
    EXPECT_TRUE(a->IsUsed());  // complete on its last disc
    // A folder spread over discs belongs to no single one, so its number stays 0 while its files
    // carry theirs.
    EXPECT_EQ(NodeDiscID(a), 0u);
    EXPECT_EQ(NodeDiscID(Find(layout, "A\\a3")), 2u);
    // The folder's copy on the disc carries none of the layout's marks.
    EXPECT_FALSE(Find(*second, "A")->IsPolluted() || Find(*second, "A")->IsUsed());
    EXPECT_EQ(left, Left{});
    EXPECT_EQ(dspn_NextTree(&layout, 3, 3100, 256, nullptr, nullptr, nullptr), nullptr);
}

TEST(Spanning, FoldersAnItemBringsCountAgainstTheDisc) {
    FS_Tree layout;
    Put(layout, "", File("a", Blocks(1000)));
    Put(layout, "", Folder("B"));
    Put(layout, "B", File("b1", Blocks(1000)));
    Put(layout, "B", File("b2", Blocks(1000)));
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);
    // Room for a and b1, but not for the copy of B that b1 needs.
    const uint32_t capacity = fsEstimation(256, 0, 2, 2000);

    Span span = SpanAll(&layout, capacity, 256);
    ASSERT_EQ(span.discs.size(), 3u);
    for (const auto& disc : span.discs) {
        uint32_t folders = 0, files = 0;
        uint64_t data = 0;
        TreeInfo(disc.get(), &folders, &files, &data, nullptr, false);
        // The estimate is repeated from what the disc really holds, including the copies of B,
        // which the plan has to count as well.
        EXPECT_LE(fsEstimation(256, folders, files, data / kBlock), capacity);
    }
    EXPECT_EQ(Files(span.discs[0].get()), (std::vector<std::string>{"a"}));
    FS_List* tooBig = nullptr;
    // The estimate must agree with the discs actually built, here even after a finished run has
    // left its marks in the layout.
    EXPECT_EQ(dspn_Estimate(&layout, capacity, 256, &tooBig), 3u);
    termList(tooBig);
}

TEST(Spanning, PackagesStayWholeAndTooBigOnesAreReported) {
    FS_Tree layout;
    Put(layout, "", File("a", Blocks(1000)));
    Put(layout, "", Folder("P"))->SetPackage(true);
    // P needs 2000 blocks and Q 3000, before an overhead of more than 1000. P fits on a disc of
    // 3100 only without a, and Q fits on none. As a plain folder Q would have been split.
    Put(layout, "P", File("p1", Blocks(1000)));
    Put(layout, "P", File("p2", Blocks(1000)));
    Put(layout, "", Folder("Q"))->SetPackage(true);
    for (const char* name : {"q1", "q2", "q3"})
        Put(layout, "Q", File(name, Blocks(1000)));
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);

    FS_List* tooBig = nullptr;
    EXPECT_EQ(dspn_Estimate(&layout, 3100, 256, &tooBig), 2u);
    ASSERT_NE(tooBig, nullptr);
    ASSERT_EQ(SizeOfList(tooBig), 1u);
    // The list points at the layout's own node, not at a copy. Q must outlive the list, since the
    // run below still uses it.
    EXPECT_EQ(NodeAtIndex(tooBig, 0), Find(layout, "Q"));
    ClearList(tooBig, false);
    termList(tooBig);

    Span span = SpanAll(&layout, 3100, 256);
    ASSERT_EQ(span.discs.size(), 2u);
    EXPECT_EQ(Files(span.discs[0].get()), (std::vector<std::string>{"a"}));
    EXPECT_EQ(Files(span.discs[1].get()), (std::vector<std::string>{"P\\p1", "P\\p2"}));
    EXPECT_EQ(NodeDiscID(Find(layout, "P\\p2")), 2u);
    EXPECT_EQ(NodeDiscID(Find(layout, "Q\\q1")), 0u);
    // A package counts as one item. After disc 1, P and Q are left: 2000 + 3000 = 5000 blocks, the
    // largest 3000. After disc 2 only Q is left, and the final call that returns null reports it
    // again.
    const std::vector<Left> expected = {{2, 5000, 3000}, {1, 3000, 3000}, {1, 3000, 3000}};
    EXPECT_EQ(span.left, expected);
}

TEST(Spanning, ResourceForksAndBlockRounding) {
    struct Case {
        DataDiscFormat format;
        uint64_t rsrc;
        uint32_t capacity;
        bool placed;
    } cases[] = {
        // 3,000 bytes round to 4,096: 2 blocks, 1,028 blocks on an ISO 9660 disc.
        {256, 0, 1028, true},
        {256, 0, 1027, false},
        // UDF formats leave the 1,000-block resource fork out; ISO 9660 counts it.
        {16, Blocks(1000), 1600, true},
        {32, Blocks(1000), 1600, true},
        {64, Blocks(1000), 1600, true},
        {256, Blocks(1000), 1600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " capacity " << c.capacity);
        FS_Tree layout;
        Put(layout, "", File("f", 3000, c.rsrc));
        layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);
        FS_List* tooBig = nullptr;
        // The count is 1 even when the only file fits nowhere. The list's size tells the two cases
        // apart, as does the real run, which then builds no disc.
        EXPECT_EQ(dspn_Estimate(&layout, c.capacity, c.format, &tooBig), 1u);
        EXPECT_EQ(SizeOfList(tooBig), c.placed ? 0u : 1u);
        ClearList(tooBig, false);
        termList(tooBig);
        Span span = SpanAll(&layout, c.capacity, c.format);
        EXPECT_EQ(span.discs.size(), c.placed ? 1u : 0u);
        // The leftover size follows the same rule as the plan: with 1000 blocks of resource fork,
        // format 256 gives 2 + 1000 = 1002, the other formats 2.
        const auto blocks = static_cast<uint32_t>(c.format == 256 ? 2 + c.rsrc / kBlock : 2);
        const Left expected = c.placed ? Left{} : Left{1, blocks, blocks};
        EXPECT_EQ(span.left.back(), expected);
    }
}

TEST(Spanning, ItemsFarBelowTheTopStillLandOnADisc) {
    FS_Tree layout;
    FS_Node* deepest = layout.GetRootNode();
    for (int level = 0; level < 1100; ++level) {
        FS_Node* folder = Folder(("d" + std::to_string(level)).c_str());
        // Children are attached to the node at hand, which avoids looking up a path of up to 1100
        // parts for each level.
        EXPECT_EQ(deepest->AddChild(folder), 0);
        deepest = folder;
    }
    for (const char* name : {"f1", "f2"})
        EXPECT_EQ(deepest->AddChild(File(name, Blocks(1000))), 0);
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);

    // The chain with one file fits; with both it does not.
    const uint32_t capacity = fsEstimation(256, 1100, 1, 1000);
    Span span = SpanAll(&layout, capacity, 256);
    ASSERT_EQ(span.discs.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const auto files = Files(span.discs[i].get());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].substr(files[0].size() - 2), i == 0 ? "f1" : "f2");
        // Each disc repeats the entire chain: 1100 folders and one file.
        EXPECT_EQ(NumNodes(span.discs[i].get()), 1101u);
    }
    EXPECT_EQ(span.left.back(), Left{});
}

TEST(Spanning, ItemTheDiscTreeRefusesStaysUnplacedUntilALaterDisc) {
    FS_Tree layout;
    Put(layout, "", File("a", Blocks(1)));
    FS_Node* b = Put(layout, "", File("b", Blocks(1)));
    b->SetTitle("A", false);  // renamed without rekeying: clashes with "a" on a disc
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);

    // By size both files fit on one disc, so the clash of titles alone forces the second. The
    // refused item must not be marked as placed, or it would be lost.
    Span span = SpanAll(&layout, 100000, 256);
    ASSERT_EQ(span.discs.size(), 2u);
    EXPECT_EQ(span.left[0], (Left{1, 2, 2}));
    EXPECT_EQ(Files(span.discs[1].get()), (std::vector<std::string>{"A"}));
    // Checked through the saved pointer, because the layout still keeps this node under the key
    // "b".
    EXPECT_EQ(NodeDiscID(b), 2u);
    EXPECT_EQ(span.left.back(), Left{});
}

// A fixed pseudo-random sequence.
class Sequence {
  public:
    // The seed must not be 0: shifts and exclusive-ors of zero give zero, and the sequence would
    // never leave it.
    explicit Sequence(uint32_t seed) : x_(seed) {}
    uint32_t operator()() {
        x_ ^= x_ << 13;
        x_ ^= x_ >> 17;
        x_ ^= x_ << 5;
        return x_;
    }

  private:
    uint32_t x_;
};

// Small layouts of random shape: files, folders and packages hung under random folders.
void BuildRandomLayout(FS_Tree& layout, Sequence& next) {
    // The null entry stands for the root, so the first item always has a parent to go under.
    std::vector<FS_Node*> folders{nullptr};
    const uint32_t items = 5 + next() % 60;
    for (uint32_t i = 0; i < items; ++i) {
        FS_Node* parent = folders[next() % folders.size()];
        const std::string title = "n" + std::to_string(i);
        // About one item in four is a folder. File sizes run from 0 to 399 * 5 = 1995 blocks, so
        // some files may be too big for the smaller capacities.
        FS_Node* node = next() % 4 == 0
                            ? Folder(title.c_str())
                            : File(title.c_str(), Blocks(next() % 400 * (1 + next() % 5)));
        EXPECT_EQ(layout.Add(node, parent), 0);
        if (node->IsFolder()) {
            node->SetPackage(next() % 5 == 0);
            // Packages join the list too, so later items, even other packages, can end up inside
            // one.
            folders.push_back(node);
        }
    }
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);
}

TEST(Spanning, RandomLayoutsNeverOverfillADiscNorLoseAFile) {
    // A single sequence runs through all rounds, so a round's layout depends on the rounds before
    // it. To repeat one, start from the first.
    Sequence next(12345);
    for (int round = 0; round < 300; ++round) {
        FS_Tree layout;
        BuildRandomLayout(layout, next);
        // Capacities run from 1100 to 4099 blocks. The low end leaves little beyond the overhead,
        // so both split folders and items without a disc can occur.
        const uint32_t capacity = 1100 + next() % 3000;
        const DataDiscFormat format = next() % 2 ? 256 : 514;
        SCOPED_TRACE(testing::Message() << "round " << round);

        Span span = SpanAll(&layout, capacity, format);
        std::map<std::string, uint32_t> discOf;
        for (uint32_t i = 0; i < span.discs.size(); ++i) {
            FS_Tree* disc = span.discs[i].get();
            uint32_t folders = 0, files = 0;
            uint64_t data = 0;
            TreeInfo(disc, &folders, &files, &data, nullptr, false);
            EXPECT_LE(fsEstimation(format, folders, files, data / kBlock), capacity);
            for (const auto& path : Files(disc))
                EXPECT_TRUE(discOf.emplace(path, i + 1).second) << path << " on two discs";
        }
        bool missing = false;
        for (const auto& path : Files(&layout)) {
            const auto it = discOf.find(path);
            missing |= it == discOf.end();
            // The mark in the layout and the disc tree must tell the same story: the disc's number
            // if the file was placed, 0 if not.
            EXPECT_EQ(NodeDiscID(Find(layout, path)), it == discOf.end() ? 0u : it->second) << path;
        }
        // A file on no disc is always reported as left over.
        EXPECT_EQ(span.left.back().items != 0, missing);
    }
}

// A few thousand files in nested folders with sizes from a fixed pseudo-random sequence.
void BuildGeneratedLayout(FS_Tree& layout) {
    Sequence next(2463534242u);
    for (int d = 0; d < 40; ++d) {
        const std::string top = "dir" + std::to_string(d);
        Put(layout, "", Folder(top.c_str()));
        for (int f = 0; f < 5; ++f)
            Put(layout, top, File(("f" + std::to_string(f)).c_str(), next() % 40000));
        for (int s = 0; s < 6; ++s) {
            const std::string sub = "sub" + std::to_string(s);
            Put(layout, top, Folder(sub.c_str()));
            for (int f = 0; f < 10; ++f)
                Put(layout, top + "\\" + sub,
                    File(("g" + std::to_string(f)).c_str(), next() % 40000, next() % 3000));
        }
    }
    layout.TreeInfo(nullptr, nullptr, nullptr, nullptr, true);
}

// What a copy must share with its original. Sizes in blocks are compared beside those in bytes, so
// a copy with the right length but a wrong block count is noticed. Marks and disc numbers are left
// out because planning changes them.
struct Facts {
    bool folder;
    uint64_t data, rsrc, dataBlocks, rsrcBlocks;
    uint32_t subfolders, subfiles;
    bool operator==(const Facts&) const = default;
};

std::map<std::string, Facts> Walk(FS_Tree* tree) {
    std::map<std::string, Facts> facts;
    WalkWholeTree(
        tree,
        [](FS_Node* n, int32_t*, void* context, uint16_t, int32_t*) {
            (*static_cast<std::map<std::string, Facts>*>(context))[n->RelativePathToMe()] = {
                n->IsFolder(),        n->dataSize(),   n->rsrcSize(), n->dataSizeInBlock(),
                n->rsrcSizeInBlock(), n->Subfolders(), n->Subfiles()};
        },
        &facts, nullptr);
    return facts;
}

TEST(Spanning, GeneratedLayoutOverThreeDiscs) {
    FS_Tree layout;
    BuildGeneratedLayout(layout);
    // Taken before any planning, as the reference both for the copies on the discs and for the
    // layout itself afterwards.
    const auto before = Walk(&layout);
    constexpr uint32_t kCapacity = 13000;
    constexpr DataDiscFormat kFormat = 514;

    FS_List* tooBig = nullptr;
    EXPECT_EQ(dspn_Estimate(&layout, kCapacity, kFormat, &tooBig), 3u);
    EXPECT_EQ(SizeOfList(tooBig), 0u);
    termList(tooBig);
    Span span = SpanAll(&layout, kCapacity, kFormat);
    ASSERT_EQ(span.discs.size(), 3u);

    std::map<std::string, uint32_t> discOf;
    for (uint32_t i = 0; i < span.discs.size(); ++i) {
        FS_Tree* disc = span.discs[i].get();
        uint32_t folders = 0, files = 0;
        uint64_t data = 0, rsrc = 0;
        TreeInfo(disc, &folders, &files, &data, &rsrc, false);
        EXPECT_LE(fsEstimation(kFormat, folders, files, (data + rsrc) / kBlock), kCapacity);
        for (const auto& [path, facts] : Walk(disc)) {
            if (facts.folder)
                continue;
            EXPECT_TRUE(discOf.emplace(path, i + 1).second) << path << " on two discs";
            // at() throws for a path the layout does not have, so an invented file fails the test
            // as well.
            EXPECT_EQ(facts, before.at(path)) << path;
        }
    }
    size_t sourceFiles = 0;
    for (const auto& [path, facts] : before) {
        if (facts.folder) {
            // Placed whole or completed; folders inside a whole one keep no mark.
            if (path.find('\\') == std::string::npos) {
                EXPECT_TRUE(Find(layout, path)->IsUsed()) << path;
            }
            continue;
        }
        ++sourceFiles;
        // Has to stop the test, since the next line looks the path up with at().
        ASSERT_TRUE(discOf.contains(path)) << path << " on no disc";
        EXPECT_EQ(NodeDiscID(Find(layout, path)), discOf.at(path)) << path;
    }
    // Each of the 40 top folders holds 5 files of its own and 6 * 10 in subfolders, 65 together
    // and 2600 in all. The fixed number guards against a walk that misses part of the layout.
    EXPECT_EQ(sourceFiles, 40u * 65u);
    EXPECT_EQ(discOf.size(), sourceFiles);
    EXPECT_EQ(Walk(&layout), before);
    EXPECT_EQ(span.left.back(), Left{});

    // A new start clears the numbers and marks of the finished run, so the same layout can be
    // planned again.
    dspn_Start(&layout);
    EXPECT_EQ(NodeDiscID(Find(layout, "dir0\\f0")), 0u);
    EXPECT_FALSE(Find(layout, "dir0")->IsUsed() || Find(layout, "dir0")->IsPolluted());
}

}  // namespace
