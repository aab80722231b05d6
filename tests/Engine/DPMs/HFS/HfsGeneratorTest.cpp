// DPM_FS_HFS on trees built in memory: the planned layout, the header bytes, names and key
// order, the refusals and the catalog as a reader checks it.

#include "Engine/DPMs/HFS/DPM_FS_HFS.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/HFS/HfsNames.h"
#include "tests/Engine/DPMs/AppleVolume/BTreeChecker.h"
#include "tests/Engine/DPMs/AppleVolume/VolumeTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using macvolumetest::CheckCatalog;
using macvolumetest::Flavor;
using macvolumetest::MakeTree;

// Checks what DPM_FS_HFS plans against the bytes it then writes. A test builds a tree and gives it
// to Volume, whose construction already prepares the generator, so sectors and GetLayout() can be
// read at once. Stream or StreamHeader then fills image, and only after that do Mdb() and
// Catalog() have bytes to read. The layout and refusal tables stop at the plan or the error code
// and write no image. Expected offsets are spelled out as numbers, so a change to the layout has
// to be carried through several tests.
constexpr uint32_t kMdb = 0x4C00;

// Widens MacRoman bytes one for one and does not convert them to Unicode, since the catalog is
// searched by raw byte value: 0x8E becomes 0x008E, not U+00E9. The unsigned loop variable matters
// where char is signed, because 0x8E would otherwise be sign-extended to 0xFF8E.
std::u16string Units(const std::string& bytes) {
    std::u16string out;
    for (unsigned char c : bytes)
        out.push_back(c);
    return out;
}

// A prepared generator, its image and its catalog as a reader sees it.
struct Volume : macvolumetest::PreparedVolume<DPM_FS_HFS> {
    using PreparedVolume::PreparedVolume;
    // The bitmap starts at 0x4E00 and the allocation blocks follow it directly. A plain volume
    // with 16 bitmap sectors gives 0x4E00 + 0x2000 = 0x6E00; the hybrid one below has 13 and gives
    // 0x6800.
    uint32_t AllocationStart() const { return 0x4E00 + gen.GetLayout().bitmapSectors * 512; }
    // Finds the catalog from the plan: it follows the extents file, which begins at allocation
    // block 0. With one 2048-byte extents block after 0x6E00 it starts at byte 30208. Both sizes
    // are in allocation blocks, while the 512 passed on is the B-tree node size.
    macvolumetest::CatalogReport Catalog() const {
        const auto& l = gen.GetLayout();
        const size_t at = AllocationStart() + size_t(l.extentsBlocks) * l.allocBlockSize;
        return CheckCatalog(image.data() + at, size_t(l.catalogBlocks) * l.allocBlockSize, 512,
                            Flavor::kHFS);
    }
    const uint8_t* Mdb() const { return image.data() + kMdb; }
};

// The smallest useful volume, with its numbers worked out by hand: allocation block 0 is the
// extents file, 1 the catalog and 2 the file's data.
TEST(HfsGenerator, RootAndOneTenByteFile) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "0123456789"));
    Volume v(tree.get());
    v.Stream();
    const auto& l = v.gen.GetLayout();
    EXPECT_EQ(l.catalog.LeafRecords(), 4u);
    EXPECT_EQ(l.catalog.leaves.size(), 1u);
    // Header node, one leaf and one index node above it. Three 512-byte nodes take 1536 bytes,
    // hence the single 2048-byte catalog block below.
    EXPECT_EQ(l.catalog.usedNodes, 3u);
    EXPECT_EQ(l.catalog.Depth(), 2);
    EXPECT_EQ(l.catalog.RootNode(), 2u);  // the last node written
    EXPECT_EQ(l.allocBlockSize, 2048u);
    EXPECT_EQ(l.catalogBlocks, 1u);
    EXPECT_EQ(l.extentsBlocks, 1u);
    EXPECT_EQ(l.dataBlocks, 1u);
    // 0x6E00 (28160) plus the extents and catalog blocks, 2 x 2048.
    EXPECT_EQ(v.gen.GetDataAreaOffset(), 32256u);
    ASSERT_EQ(v.sectors, 18u);
    ASSERT_EQ(v.image.size(), 18u * 2048);

    const uint8_t* img = v.image.data();
    EXPECT_EQ(LoadBE16(img), 0x4552);
    EXPECT_EQ(LoadBE16(img + 2), 512);
    // The driver descriptor counts 512-byte blocks: 18 sectors x 4.
    EXPECT_EQ(LoadBE32(img + 4), 72u);
    EXPECT_EQ(LoadBE16(img + 10), 0);  // device id: HFS
    const uint8_t* map = img + 512;
    EXPECT_EQ(LoadBE16(map), 0x504D);
    EXPECT_EQ(LoadBE32(map + 4), 2u);
    EXPECT_EQ(LoadBE32(map + 8), 1u);
    EXPECT_EQ(LoadBE32(map + 12), 2u);
    EXPECT_STREQ(reinterpret_cast<const char*>(map + 48), "Apple_partition_map");
    const uint8_t* hfs = img + 1024;
    // The HFS partition begins at block 36 (36 x 512 = 0x4800) and takes the other 36 of the 72
    // blocks.
    EXPECT_EQ(LoadBE32(hfs + 8), 36u);
    EXPECT_EQ(LoadBE32(hfs + 12), 36u);
    EXPECT_EQ(LoadBE32(hfs + 84), 36u);
    EXPECT_EQ(LoadBE32(hfs + 88), 0x33u);
    EXPECT_STREQ(reinterpret_cast<const char*>(hfs + 16), "VYR HFS/HFS+ Engine");
    EXPECT_STREQ(reinterpret_cast<const char*>(hfs + 48), "Apple_HFS");

    const uint8_t* m = v.Mdb();
    EXPECT_EQ(LoadBE16(m), 0x4244);
    EXPECT_EQ(LoadBE16(m + 12), 1);     // files in the root
    EXPECT_EQ(LoadBE16(m + 18), 3);     // allocation blocks
    // Counted from the start of the partition: the bitmap is at sector 3 and fills 16, so 3 + 16 =
    // 19.
    EXPECT_EQ(LoadBE16(m + 28), 19);    // first allocation block sector
    EXPECT_EQ(LoadBE32(m + 30), 201u);  // next identifier: the last handed out + 1
    EXPECT_EQ(LoadBE32(m + 84), 1u);    // files
    EXPECT_EQ(LoadBE32(m + 88), 0u);    // folders besides the root
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m + 37), m[36]), "Disc");
    // The copy sits 1024 bytes before the end of the image: 36864 - 1024 = 35840.
    EXPECT_EQ(0, std::memcmp(img + 35840, m, 512));  // alternate MDB
    EXPECT_EQ(img[0x4E00], 0xE0);                    // three blocks in use
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img + 32256), 10), "0123456789");

    const auto catalog = v.Catalog();
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(catalog.problems.empty()) << catalog.problems.front();
    const auto* a = macvolumetest::FindRecord(catalog, 2, u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadBE32(a->data + 26), 10u);    // logical length
    // Ten bytes still occupy one whole allocation block.
    EXPECT_EQ(LoadBE32(a->data + 30), 2048u);  // physical length
    EXPECT_EQ(LoadBE16(a->data + 74), 2);      // first block after the extents and catalog
    EXPECT_EQ(LoadBE16(a->data + 76), 1);
}

// fileBytes is the size given to the tree node. The file on disk holds one byte, which is enough
// because these cases only plan and do not stream.
struct LayoutCase {
    const char* what;
    uint64_t fileBytes;
    bool hybrid;
    uint32_t isoBytes;
    uint32_t allocBlockSize;
    uint32_t extentsBlocks;
};

class HfsLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(HfsLayout, AllocationBlockSizeAndExtentsFile) {
    const LayoutCase& c = GetParam();
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::FileNode(tree->GetRootNode(), "f", dir.WriteFile("f", "x"), c.fileBytes);
    Volume v(tree.get(), c.hybrid, c.isoBytes);
    ASSERT_GT(v.sectors, 0u);
    EXPECT_EQ(v.gen.GetLayout().allocBlockSize, c.allocBlockSize);
    EXPECT_EQ(v.gen.GetLayout().extentsBlocks, c.extentsBlocks);
}

// Block numbers are 16-bit, so 150000 blocks of 2048 bytes need a larger unit: 4096 would still
// leave 75000, while 6144 gives 50000. In the hybrid case the extents file must reach past the ISO
// header: from 0x6800, 23 x 2048 bytes end at 0x12000, which is 0x8000 + 40960.
INSTANTIATE_TEST_SUITE_P(
    Table, HfsLayout,
    testing::Values(LayoutCase{"small", 10, false, 0, 2048, 1},
                    LayoutCase{"150000 blocks", 150000ull * 2048, false, 0, 6144, 1},
                    LayoutCase{"hybrid over a 40960-byte ISO header", 10, true, 40960, 2048, 23}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a case name, so "150000
        // blocks" becomes "150000_blocks".
        std::string s = info.param.what;
        for (char& ch : s)
            if (!isalnum(uint8_t(ch)))
                ch = '_';
        return s;
    });

struct RefusalCase {
    const char* what;
    uint32_t files;
    uint64_t fileBytes;
    bool hybrid;
    int code;
};

class HfsRefusal : public testing::TestWithParam<RefusalCase> {};

// The specific code comes from GenerateStuffsForHeaders, while PrepareAll can only answer 0. Both
// are called on the same generator, so a refusal must also hold on the second attempt.
TEST_P(HfsRefusal, HeaderGenerationFailsAndPrepareAllAnswersZero) {
    const RefusalCase& c = GetParam();
    testsupport::TempDir dir;
    const auto source = dir.WriteFile("f", "x");
    auto tree = MakeTree("Disc");
    // The names differ (f0, f1, ...) but share one source file, so a case with 65537 entries needs
    // only one file on disk.
    for (uint32_t i = 0; i < c.files; ++i)
        macvolumetest::FileNode(tree->GetRootNode(), ("f" + std::to_string(i)).c_str(), source,
                                c.fileBytes);
    DPM_FS_HFS gen(tree.get(), 0);
    gen.Hybrid(c.hybrid);
    engine::ScopedDiagSink quiet(nullptr);
    EXPECT_EQ(gen.GenerateStuffsForHeaders(), c.code);
    uint16_t block = 0;
    EXPECT_EQ(gen.PrepareAll(&block, nullptr, nullptr), 0u);
}

// The empty files have no data to store, so that case turns on the count alone: 65536 does not fit
// the 16-bit number of root files in the MDB. The fork of 1 << 31 bytes is one byte over the
// largest accepted size, tested below.
INSTANTIATE_TEST_SUITE_P(Table, HfsRefusal,
                         testing::Values(RefusalCase{"65537 files", 65537, 1, false,
                                                     engine_error::kHfsTooManyItems},
                                         RefusalCase{"65536 empty files in the root", 65536, 0,
                                                     false, engine_error::kHfsTooManyItems},
                                         RefusalCase{"a 2 GiB fork", 1, 1ull << 31, false,
                                                     engine_error::kFileTooLarge},
                                         RefusalCase{"hybrid without ISO size", 1, 1, true,
                                                     engine_error::kGeneratorNoSource}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// The accepting side of the fork limit: 2^31 - 1 bytes pass where 2^31 is refused. A generator
// without a tree must return an error and not dereference the null pointer.
TEST(HfsGenerator, LargestForkAndTheNoRootRefusal) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::FileNode(tree->GetRootNode(), "f", dir.WriteFile("f", "x"), (1ull << 31) - 1);
    Volume v(tree.get());
    EXPECT_GT(v.sectors, 0u);
    DPM_FS_HFS none(nullptr, 0);
    EXPECT_EQ(none.GenerateStuffsForHeaders(), engine_error::kHfsLayoutFailed);
}

TEST(HfsGenerator, CombineIsoHeaderChecksItsSizeAndItsRoom) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "abc"));
    const std::vector<uint8_t> iso(40960, 0xA5);
    DPM_FS_HFS early(tree.get(), 0);
    // Called before PrepareAll, when no header exists yet to copy into.
    EXPECT_EQ(early.CombineISO9660Header(iso.data(), 40960), engine_error::kNoMemory);

    Volume v(tree.get(), true, 40960);
    ASSERT_GT(v.sectors, 0u);
    engine::ScopedDiagSink quiet(nullptr);
    EXPECT_EQ(v.gen.CombineISO9660Header(nullptr, 40960), engine_error::kBadArgument);
    // The size must equal the one announced before preparing; one byte less is refused.
    EXPECT_EQ(v.gen.CombineISO9660Header(iso.data(), 40959), engine_error::kHybridHeaderWrongSize);
    v.StreamHeader();
    // The ISO header would land here, and its bytes are 0xA5, so a zero shows that neither refused
    // call wrote anything.
    EXPECT_EQ(v.image[0x8000], 0);  // nothing copied
    EXPECT_EQ(v.gen.CombineISO9660Header(iso.data(), 40960), 0);

    // A fresh volume is combined before it is streamed, so the copied header can be seen in the
    // image.
    Volume again(tree.get(), true, 40960);
    ASSERT_EQ(again.gen.CombineISO9660Header(iso.data(), 40960), 0);
    again.StreamHeader();
    EXPECT_EQ(0, std::memcmp(again.image.data() + 0x8000, iso.data(), iso.size()));
    // Thirteen bitmap sectors put the start on a 2048-byte boundary, 13 x 2048. The plain volume's
    // 0x6E00 is not on one.
    EXPECT_EQ(again.AllocationStart(), 0x6800u);
    // The ISO bytes fall inside the extents file and end where the catalog begins, so the catalog
    // must still be sound.
    EXPECT_TRUE(again.Catalog().problems.empty());

    // A plain volume has no room for an ISO header.
    Volume plain(tree.get(), false, 40960);
    EXPECT_EQ(plain.gen.CombineISO9660Header(iso.data(), 40960),
              engine_error::kHybridHeaderWrongSize);
}

// The titles are chosen to collide once converted. The two accented words differ only in case and
// count as equal, Cyrillic letters become underscores, and cutting keeps the extension: 27
// characters + ".txt" = 31. Both "Quarterly" titles cut to the same 31 characters, so one gives up
// two more to make room for "~1".
TEST(HfsGenerator, NamesAreMacRomanCutTo31AndUniqueAmongSiblings) {
    testsupport::TempDir dir;
    const auto src = dir.WriteFile("x", "x");
    auto tree = MakeTree("A root title of forty bytes, for the MDB");
    FS_Node* root = tree->GetRootNode();
    for (const char* title :
         {"caf\xC3\xA9", "caf\xC3\x89", "\xD0\x9F\xD1\x80\xD0\xB8",
          "0123456789012345678901234567890-a.txt", "Quarterly figures 2024-report.pdf",
          "Quarterly figures 2024-repor2.pdf"})
        macvolumetest::FileNode(root, title, src, 1);
    Volume v(tree.get());
    v.StreamHeader();
    const auto catalog = v.Catalog();
    ASSERT_TRUE(catalog.problems.empty()) << catalog.problems.front();
    // A volume name holds at most 27 characters, fewer than the 31 of a file name.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.Mdb() + 37), v.Mdb()[36]),
              "A root title of forty bytes");
    for (const std::string& name :
         {std::string("caf\x83"), std::string("caf\x8E~1"), std::string("___"),
          std::string("012345678901234567890123456.txt"),
          std::string("Quarterly figures 2024-repo.pdf"),
          std::string("Quarterly figures 2024-re~1.pdf")})
        EXPECT_NE(macvolumetest::FindRecord(catalog, 2, Units(name)), nullptr) << name;
}

// The catalog's keys have to be sorted by this comparison, because a reader searches the tree with
// the same order. Plain byte order would put 0x8E after "z" and 0x80 after "b".
TEST(HfsGenerator, KeysFollowTheMacRelativeOrder) {
    // Case and some accents fold together; MacRoman letters sort among the ASCII ones.
    EXPECT_EQ(hfs::CompareNames("abc", "ABC"), 0);
    EXPECT_LT(hfs::CompareNames("ab", "abc"), 0);
    EXPECT_LT(hfs::CompareNames("caf\x8E", "cafz"), 0);  // e-acute sorts with e
    EXPECT_LT(hfs::CompareNames("a", "\x80"), 0);        // A-umlaut after a
    EXPECT_LT(hfs::CompareNames("\x80", "b"), 0);
    // Holds only if case is folded upwards: "Z" is 0x5A and "_" is 0x5F, but "z" would be 0x7A.
    EXPECT_LT(hfs::CompareNames("Z", "_"), 0);
}

TEST(HfsGenerator, UnreadableItemIsLeftOutWithItsSubtreeAndReported) {
    testsupport::TempDir dir;
    const auto src = dir.WriteFile("x", "x");
    const auto loop = dir.Path() / "loop";
    // A link to itself exists but cannot be followed, so reading the file's facts fails whatever
    // user runs the test.
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    auto tree = MakeTree("Disc");
    FS_Node* root = tree->GetRootNode();
    macvolumetest::FileNode(root, "a", src, 1);
    macvolumetest::FileNode(root, "b", loop, 1);  // its facts cannot be read
    macvolumetest::FileNode(root, "c", src, 1);
    FS_Node* d = macvolumetest::Folder(root, "d");
    macvolumetest::FileNode(d, "e", src, 1);
    Volume v(tree.get());
    ASSERT_GT(v.sectors, 0u);
    v.StreamHeader();
    const auto catalog = v.Catalog();
    ASSERT_TRUE(catalog.problems.empty()) << catalog.problems.front();
    EXPECT_EQ(macvolumetest::FindRecord(catalog, 2, u"b"), nullptr);
    for (const char16_t* name : {u"a", u"c", u"d"})
        EXPECT_NE(macvolumetest::FindRecord(catalog, 2, name), nullptr);
    const auto* folder = macvolumetest::FindRecord(catalog, 2, u"d");
    ASSERT_NE(folder, nullptr);
    EXPECT_NE(macvolumetest::FindRecord(catalog, folder->id, u"e"), nullptr);
    // a, c and e; the root's own count below leaves out e, which is inside d.
    EXPECT_EQ(LoadBE32(v.Mdb() + 84), 3u);  // files written
    EXPECT_EQ(LoadBE16(v.Mdb() + 12), 2);
    // The volume is still made; the left-out item is reported only here.
    EXPECT_EQ(v.gen.SourceResult(), engine_error::kSourceFileNotFound);
}

TEST(HfsGenerator, FoldersFromDiskCarryNoDirectoryBit) {
    testsupport::TempDir dir;
    dir.WriteFile("src/inner/f", "x");
    auto tree = MakeTree("Disc");
    // Made from a real path, unlike macvolumetest::Folder, so attributes read from the disk could
    // reach the record's flags.
    new FS_Node((dir.Path() / "src/inner").c_str(), "inner", tree->GetRootNode(), false);
    Volume v(tree.get());
    v.StreamHeader();
    const auto catalog = v.Catalog();
    const auto* inner = macvolumetest::FindRecord(catalog, 2, u"inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->flags, 0);
}

// 5000 bytes take three 2048-byte blocks and 10 bytes take one, so the total is 4 in both modes,
// even where the plain volume gives no positions.
TEST(HfsGenerator, FileLocationsForVerification) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::FileNode(tree->GetRootNode(), "a", dir.WriteFile("a", "x"), 5000);
    macvolumetest::FileNode(tree->GetRootNode(), "b", dir.WriteFile("b", "y"), 10);
    for (bool hybrid : {false, true}) {
        Volume v(tree.get(), hybrid, hybrid ? 40960 : 0, 100);
        FS_FileLocList* list = nullptr;
        ASSERT_EQ(v.gen.GetFileLocList(&list), 0);
        ASSERT_EQ(list->count, 2u);
        EXPECT_EQ(list->totalBlocks, 4u);
        const auto& l = v.gen.GetLayout();
        const auto* e = list->Entries();
        if (hybrid) {
            // Session start 100, then 13 sectors up to 0x6800, then the two B-tree files. Adding
            // block counts to sector numbers works because the allocation block is 2048 bytes
            // here.
            const uint32_t first = 100 + 13 + l.catalogBlocks + l.extentsBlocks;
            EXPECT_EQ(e[0].dataLBA, first);
            EXPECT_EQ(e[0].dataBlocks, 3u);
            EXPECT_EQ(e[1].dataLBA, first + 3);
            // The same blocks as the catalog's extents, seen from the disc's sector 0.
            v.StreamHeader();
            const auto catalog = v.Catalog();
            const auto* b = macvolumetest::FindRecord(catalog, 2, u"b");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(e[1].dataLBA, 100 + v.AllocationStart() / 2048 + LoadBE16(b->data + 74));
        } else {
            // Plain HFS forks do not start on 2048-byte sectors: no blocks to compare.
            EXPECT_EQ(e[0].dataLBA, 0u);
            EXPECT_EQ(e[0].dataBlocks, 0u);
            EXPECT_NE(e[0].node, nullptr);
        }
        // The caller owns the list and releases it with free, not delete.
        std::free(list);
    }
    DPM_FS_HFS gen(tree.get(), 0);
    EXPECT_EQ(gen.GetFileLocList(nullptr), engine_error::kBadArgument);
}

// The short alphabet mixes cases and accents that compare equal, so siblings collide often and the
// renaming and key order are put to work.
TEST(HfsGenerator, RandomTreesGiveSoundCatalogs) {
    testsupport::TempDir dir;
    const auto src = dir.WriteFile("x", "x");
    for (uint32_t seed : {1u, 2u, 3u}) {
        const auto tree = macvolumetest::RandomTree(
            {seed, seed == 3 ? 6000 : 300 * seed, 40, 10000},
            {"a", "A", "b", "B", "\xC3\xA9", "\xC3\x89", "z", "Z", "_", ".", " ", "0", "9", "-"},
            src);
        Volume v(tree.get());
        ASSERT_GT(v.sectors, 0u);
        v.StreamHeader();
        const auto catalog = v.Catalog();
        EXPECT_TRUE(catalog.problems.empty()) << seed << ": " << catalog.problems.front();
        if (seed == 3) {
            // The header node's own map covers 2048 nodes of 512 bytes. The largest tree must
            // exceed that, or the extra map nodes would go untested.
            EXPECT_GT(v.gen.GetLayout().catalog.mapNodes, 0u);
        }
    }
}

}  // namespace
