// DPM_FS_HFSPlus on trees built in memory: the planned layout, the header bytes, names and
// key order, the refusals and the catalog as a reader checks it.

#include "Engine/DPMs/HFSPlus/DPM_FS_HFSPlus.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "tests/Engine/DPMs/AppleVolume/BTreeChecker.h"
#include "tests/Engine/DPMs/AppleVolume/VolumeTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::LoadBE64;
using macvolumetest::Flavor;
using macvolumetest::MakeTree;

// Checks DPM_FS_HFSPlus by its plan, its raw header bytes and its catalog. As in the HFS tests,
// constructing Volume prepares the generator, and Stream or StreamHeader must run before Block(),
// Vh() or Catalog() are used on the image. Positions are worked out in 4096-byte allocation blocks
// counted from the partition start, while the image and the file locations use 2048-byte sectors.
// The tests also cover 2336-byte output, hybrid headers, name collisions, left-out items and
// refusals.
constexpr uint32_t kVh = 0x4C00;
// Start of the partition and of allocation block 0. The volume header lies 1024 bytes into that
// block, hence 0x4C00.
constexpr uint32_t kVolume = 0x4800;

struct Volume : macvolumetest::PreparedVolume<DPM_FS_HFSPlus> {
    using PreparedVolume::PreparedVolume;
    // Allocation blocks count from the volume start, unlike HFS, where they begin after the
    // bitmap. Block 6 is at 18432 + 6 x 4096 = 43008.
    const uint8_t* Block(uint32_t b) const { return image.data() + kVolume + size_t(b) * 4096; }
    macvolumetest::CatalogReport Catalog() const {
        const auto& l = gen.GetLayout();
        return macvolumetest::CheckCatalog(Block(l.catalogStart), size_t(l.catalogBlocks) * 4096,
                                           4096, Flavor::kHFSPlus);
    }
    const uint8_t* Vh() const { return image.data() + kVh; }
};

// Eight blocks worked out by hand: 0 holds the volume header, 1 the allocation file, 2 the extents
// file, 3 to 5 the catalog, 6 the data and 7 the alternate header. 0x4800 + 8 x 4096 = 51200
// bytes, or 25 sectors.
TEST(HfsPlusGenerator, RootAndOneTenByteFile) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "0123456789"));
    Volume v(tree.get(), false, 0, 100);
    v.Stream();
    const auto& l = v.gen.GetLayout();
    EXPECT_EQ(l.extentsBlocks, 1u);
    EXPECT_EQ(l.allocationBlocks, 1u);
    EXPECT_EQ(l.catalogBlocks, 3u);
    EXPECT_EQ(l.catalog.Depth(), 2);
    EXPECT_EQ(l.allocationStart, 1u);
    EXPECT_EQ(l.extentsStart, 2u);
    EXPECT_EQ(l.catalogStart, 3u);
    EXPECT_EQ(l.dataStart, 6u);
    EXPECT_EQ(l.totalBlocks, 8u);
    EXPECT_EQ(v.gen.GetDataAreaOffset(), 43008u);
    ASSERT_EQ(v.sectors, 25u);
    ASSERT_EQ(v.image.size(), 25u * 2048);

    const uint8_t* img = v.image.data();
    EXPECT_EQ(LoadBE32(img + 4), 100u);  // driver descriptor: 25 sectors x 4
    EXPECT_EQ(LoadBE16(img + 10), 1);    // device id: HFS+
    // The partition's length in 512-byte blocks: 8 x 4096 / 512.
    EXPECT_EQ(LoadBE32(img + 1024 + 12), 64u);
    const uint8_t* vh = v.Vh();
    EXPECT_EQ(LoadBE16(vh), 0x482B);
    EXPECT_EQ(LoadBE16(vh + 2), 4);
    EXPECT_EQ(LoadBE32(vh + 32), 1u);  // files
    EXPECT_EQ(LoadBE32(vh + 36), 0u);  // folders besides the root
    EXPECT_EQ(LoadBE32(vh + 40), 4096u);
    EXPECT_EQ(LoadBE32(vh + 44), 8u);
    EXPECT_EQ(LoadBE32(vh + 64), 201u);  // next identifier: the last handed out + 1
    EXPECT_EQ(LoadBE64(vh + 72), 1u);
    // A fork's description is 80 bytes and its first extent starts 16 bytes in, as start block and
    // then block count.
    EXPECT_EQ(LoadBE32(vh + 112 + 16), 1u);  // allocation file extent
    EXPECT_EQ(LoadBE32(vh + 192 + 16), 2u);  // extents file
    EXPECT_EQ(LoadBE32(vh + 272 + 16), 3u);  // catalog file
    EXPECT_EQ(LoadBE32(vh + 272 + 20), 3u);
    // 1024 bytes before the end of the image: 51200 - 1024.
    EXPECT_EQ(0, std::memcmp(img + 50176, vh, 512));  // alternate volume header
    EXPECT_EQ(*v.Block(1), 0xFF);                     // all eight blocks in use
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img + 43008), 10), "0123456789");

    // B-tree header records: attributes 2 (extents) and 6 (catalog), as readers require.
    EXPECT_EQ(LoadBE32(v.Block(2) + 14 + 38), 2u);
    EXPECT_EQ(LoadBE16(v.Block(2) + 14 + 20), 10);
    EXPECT_EQ(LoadBE32(v.Block(3) + 14 + 38), 6u);
    EXPECT_EQ(LoadBE16(v.Block(3) + 14 + 20), 516);

    const auto catalog = v.Catalog();
    ASSERT_TRUE(catalog.problems.empty()) << catalog.problems.front();
    EXPECT_EQ(catalog.root, 2u);
    const auto* a = macvolumetest::FindRecord(catalog, 2, u"a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(LoadBE16(a->data + 2), 2);         // thread record exists
    EXPECT_EQ(LoadBE64(a->data + 88), 10u);      // data fork logical size
    EXPECT_EQ(LoadBE32(a->data + 88 + 16), 6u);  // extent start
    EXPECT_EQ(LoadBE32(a->data + 88 + 20), 1u);

    FS_FileLocList* list = nullptr;
    ASSERT_EQ(v.gen.GetFileLocList(&list), 0);
    ASSERT_EQ(list->count, 1u);
    EXPECT_EQ(list->Entries()[0].dataLBA, 121u);  // start + 9 + 2 x 6
    // Ten bytes fill one 4096-byte allocation block, which counts as two sectors.
    EXPECT_EQ(list->Entries()[0].dataBlocks, 2u);
    EXPECT_EQ(list->totalBlocks, 2u);
    std::free(list);
}

// A 2336-byte block is an 8-byte subheader, 2048 bytes of data and 280 bytes after them, which
// must stay zero. PrepareAll must still answer the same number of sectors as for plain output.
TEST(HfsPlusGenerator, Mode2BlocksCarryTheSameSectors) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "0123456789"));
    Volume plain(tree.get());
    plain.Stream();
    DPM_FS_HFSPlus gen(tree.get(), 0);
    uint16_t block = 2336;
    ASSERT_EQ(gen.PrepareAll(&block, nullptr, nullptr), plain.sectors);
    std::vector<uint8_t> wide(size_t(plain.sectors) * 2336);
    uint32_t got = 0;
    ASSERT_EQ(gen.NextBlocks(wide.data(), uint32_t(wide.size()), plain.sectors, &got), 0);
    ASSERT_EQ(got, plain.sectors);
    const std::vector<uint8_t> zeros(280, 0);
    for (uint32_t s = 0; s < got; ++s) {
        const uint8_t* w = wide.data() + size_t(s) * 2336;
        EXPECT_EQ(0, std::memcmp(w, zeros.data(), 8)) << s;
        EXPECT_EQ(0, std::memcmp(w + 2056, zeros.data(), 280)) << s;
    }
    // The data sector and the partition map (dates elsewhere may differ by a second).
    for (uint32_t s : {0u, 21u})
        EXPECT_EQ(0, std::memcmp(wide.data() + size_t(s) * 2336 + 8,
                                 plain.image.data() + size_t(s) * 2048, 2048))
            << s;
}

// The ISO header occupies 0x8000 to 0x12000. The extents file starts at block 1 (0x5800); twelve
// blocks would end at 0x11800, so it takes thirteen, and the allocation file moves behind it to
// block 14.
TEST(HfsPlusGenerator, HybridExtentsFileReachesOverTheIsoHeader) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "abc"));
    const std::vector<uint8_t> iso(40960, 0x5A);
    Volume v(tree.get(), true, 40960);
    ASSERT_GT(v.sectors, 0u);
    const auto& l = v.gen.GetLayout();
    EXPECT_EQ(l.extentsStart, 1u);
    EXPECT_EQ(l.extentsBlocks, 13u);  // 0x5800 to 0x12800
    EXPECT_EQ(l.allocationStart, 14u);
    EXPECT_EQ(l.catalogStart, 14u + l.allocationBlocks);
    engine::ScopedDiagSink quiet(nullptr);
    EXPECT_EQ(v.gen.CombineISO9660Header(iso.data(), 40961), engine_error::kHybridHeaderWrongSize);
    ASSERT_EQ(v.gen.CombineISO9660Header(iso.data(), 40960), 0);
    v.StreamHeader();
    EXPECT_EQ(0, std::memcmp(v.image.data() + 0x8000, iso.data(), iso.size()));
    EXPECT_TRUE(v.Catalog().problems.empty());
    // The extents header node ends at 0x6800, before the ISO header starts, so combining must
    // leave it intact.
    EXPECT_EQ(LoadBE16(v.Block(1)), 0u);  // extents header node's forward link
    EXPECT_EQ(v.Block(1)[8], 1);          // header node kind
}

// HFS+ keys are compared with case folded and ignorable characters skipped, so names that look
// different can be the same key. Such siblings get a "~1" suffix.
TEST(HfsPlusGenerator, NamesAreDecomposedCutAndNeverDuplicateKeys) {
    testsupport::TempDir dir;
    const auto src = dir.WriteFile("x", "x");
    auto tree = MakeTree("Disc");
    FS_Node* root = tree->GetRootNode();
    const std::string longName(300, 'n');
    // The title with U+200C is written as two literals because "b" is a hex digit and would be
    // read as part of the \x8C escape.
    for (const std::string& title : {std::string("caf\xC3\xA9"), std::string("\xD0\x94om"),
                                     std::string("\xD0\xB4om"), longName, std::string("ab"),
                                     std::string("a\xE2\x80\x8C"
                                                 "b"),
                                     std::string("\xE2\x80\x8C")})
        macvolumetest::FileNode(root, title.c_str(), src, 1);
    Volume v(tree.get());
    v.StreamHeader();
    const auto catalog = v.Catalog();
    ASSERT_TRUE(catalog.problems.empty()) << catalog.problems.front();
    // The accented letter is stored as "e" followed by the combining accent U+0301.
    EXPECT_NE(macvolumetest::FindRecord(catalog, 2, u"cafe\u0301"), nullptr);
    EXPECT_NE(macvolumetest::FindRecord(catalog, 2, u"\u0414om"), nullptr);
    EXPECT_NE(macvolumetest::FindRecord(catalog, 2, u"\u0434om~1"), nullptr);
    EXPECT_NE(macvolumetest::FindRecord(catalog, 2, std::u16string(255, u'n')), nullptr);
    // Equal once the ignorable U+200C is skipped; the first in title order keeps its name.
    EXPECT_NE(macvolumetest::FindRecord(catalog, 2, u"a\u200Cb"), nullptr);
    EXPECT_NE(macvolumetest::FindRecord(catalog, 2, u"ab~1"), nullptr);
    // With its only character skipped this name would compare as empty, and the empty name is the
    // key of the folder's thread record.
    EXPECT_NE(macvolumetest::FindRecord(catalog, 2, u"\u200C~1"), nullptr);  // not the thread key
}

// One file cannot be read and another does not exist; both are left out, while the siblings and
// the folder after them are still written.
TEST(HfsPlusGenerator, UnreadableItemIsLeftOutAndMissingFilesTakeNoBlocks) {
    testsupport::TempDir dir;
    const auto src = dir.WriteFile("x", "x");
    const auto loop = dir.Path() / "loop";
    ASSERT_EQ(::symlink("loop", loop.c_str()), 0);
    auto tree = MakeTree("Disc");
    FS_Node* root = tree->GetRootNode();
    macvolumetest::FileNode(root, "a", src, 5000);
    macvolumetest::FileNode(root, "b", loop, 5000);
    macvolumetest::FileNode(root, "c", dir.Path() / "gone", 5000);
    FS_Node* d = macvolumetest::Folder(root, "d");
    macvolumetest::FileNode(d, "e", src, 1);
    Volume v(tree.get());
    ASSERT_GT(v.sectors, 0u);
    v.StreamHeader();
    const auto catalog = v.Catalog();
    ASSERT_TRUE(catalog.problems.empty()) << catalog.problems.front();
    EXPECT_EQ(macvolumetest::FindRecord(catalog, 2, u"b"), nullptr);
    EXPECT_EQ(macvolumetest::FindRecord(catalog, 2, u"c"), nullptr);
    const auto* folder = macvolumetest::FindRecord(catalog, 2, u"d");
    ASSERT_NE(folder, nullptr);
    EXPECT_NE(macvolumetest::FindRecord(catalog, folder->id, u"e"), nullptr);
    // 5000 bytes round up to two blocks of 4096. Had b and c kept their space, the total would be
    // 7.
    EXPECT_EQ(v.gen.GetLayout().dataBlocks, 3u);  // a (2 blocks) and e (1)
    EXPECT_EQ(LoadBE32(v.Vh() + 32), 2u);
    EXPECT_EQ(LoadBE32(v.Vh() + 36), 1u);
    EXPECT_EQ(v.gen.SourceResult(), engine_error::kSourceFileNotFound);
}

// Refusals must come back as codes or a zero count, including for null arguments and for calls
// made before a successful PrepareAll.
TEST(HfsPlusGenerator, Refusals) {
    DPM_FS_HFSPlus none(nullptr, 0);
    EXPECT_EQ(none.GenerateStuffsForHeaders(), engine_error::kHfsLayoutFailed);
    auto tree = MakeTree("Disc");
    DPM_FS_HFSPlus hybrid(tree.get(), 0);
    hybrid.Hybrid(true);
    // Hybrid mode was switched on without giving an ISO header size.
    EXPECT_EQ(hybrid.GenerateStuffsForHeaders(), engine_error::kGeneratorNoSource);
    engine::ScopedDiagSink quiet(nullptr);
    uint16_t block = 0;
    EXPECT_EQ(hybrid.PrepareAll(&block, nullptr, nullptr), 0u);
    EXPECT_EQ(hybrid.PrepareAll(nullptr, nullptr, nullptr), 0u);
    const uint8_t iso[4] = {};
    EXPECT_EQ(hybrid.CombineISO9660Header(iso, 4), engine_error::kNoMemory);
    EXPECT_EQ(hybrid.GetFileLocList(nullptr), engine_error::kBadArgument);

    Volume once(tree.get());
    ASSERT_GT(once.sectors, 0u);
    // The constructor of Volume has already prepared this generator, so another call is refused.
    EXPECT_EQ(once.gen.PrepareAll(&block, nullptr, nullptr), 0u);  // prepared once
}

// The alphabet is picked for collisions: the accented letter in composed and decomposed form, a
// Cyrillic letter in both cases, and an ignorable character. The emoji adds a surrogate pair,
// which takes two of a name's 255 units.
TEST(HfsPlusGenerator, RandomTreesGiveSoundCatalogs) {
    testsupport::TempDir dir;
    const auto src = dir.WriteFile("x", "x");
    for (uint32_t seed : {1u, 2u, 3u}) {
        const auto tree =
            macvolumetest::RandomTree({seed, seed == 3 ? 6000 : 300 * seed, 60, 100000},
                                      {"a", "A", "\xC3\xA9", "e\xCC\x81", "\xD0\x94", "\xD0\xB4",
                                       "\xE2\x80\x8C", "_", ".", "9", "\xF0\x9F\x98\x80", " "},
                                      src);
        Volume v(tree.get());
        ASSERT_GT(v.sectors, 0u);
        v.StreamHeader();
        const auto catalog = v.Catalog();
        EXPECT_TRUE(catalog.problems.empty()) << seed << ": " << catalog.problems.front();
        if (seed == 3) {
            // Shows that the large tree has index nodes above index nodes, which the small volumes
            // with depth 2 do not reach.
            EXPECT_GE(v.gen.GetLayout().catalog.Depth(), 3);
        }
    }
}

}  // namespace
