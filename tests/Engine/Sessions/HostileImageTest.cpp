// Disc structures that real tools never write: each gives its engine code, without a crash
// and without reading (or allocating) more than the readers' bound.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_Tree.h"
#include "Engine/Sessions/IsoSessionReader.h"
#include "Engine/Sessions/UdfSessionReader.h"
#include "tests/Engine/Sessions/SessionTestSupport.h"

namespace {

using engine::sessions::TreePtr;
using sessiontest::Disc;
using sessiontest::MemorySource;
namespace code = engine_error;

// Builds small damaged or unusual ISO 9660 and UDF volumes in memory and checks what the two
// session readers make of them. Iso and Udf lay down a sound volume, then a callback from the test
// adds the structure under study behind the directory's opening entries. ImportIso and ImportUdf
// serve those bytes through a MemorySource, in which chosen blocks fail to read, and hand back
// both the code and the tree. The tables of refusals expect a null tree beside the error code,
// while the remaining tests look into the nodes that came through.
constexpr uint32_t kRoot = 20;
constexpr uint8_t kDir = 0x02;
constexpr uint8_t kMultiExtent = 0x80;
constexpr uint64_t kBoundBlocks = (16u << 20) / 2048;

// A plain ISO 9660 volume whose root directory lies at block 20; `fill` adds to it.
Disc Iso(const std::function<void(Disc&, size_t rootAt)>& fill) {
    Disc d;
    d.VolumeDescriptor(16, 1, kRoot, 2048);
    // DotRecords returns the offset just behind the "." and ".." records, where the first record
    // from `fill` belongs. A `fill` that writes at offset 0 instead replaces the "." record.
    fill(d, d.DotRecords(kRoot, kRoot, kRoot));
    d.At(60);  // room for the files' extents
    return d;
}

// A UDF volume whose root directory holds the identifiers `fill` writes after "..".
Disc Udf(uint32_t rootIdBytes, uint64_t rootInfo,
         const std::function<void(Disc&, size_t at)>& fill) {
    Disc d;
    d.UdfVolume();
    // Entry block 1 describes the root and block 2 holds its identifiers, both counted from the
    // start of the partition. rootIdBytes is the length of the extent and rootInfo the information
    // length the entry claims, so a case can make the two disagree.
    d.UdfEntry(1, true, rootIdBytes, 2, rootInfo);
    fill(d, d.UdfIdentifier(2, 0, 0x0A, "", 1));
    d.At(sessiontest::kUdfPartition + 40);
    return d;
}

struct Outcome {
    int16_t code;
    TreePtr tree;
};

using Importer = int16_t (*)(engine::sessions::BlockSource&, uint32_t, TreePtr*);

Outcome Import(Importer importer, const Disc& d, std::set<uint32_t> bad) {
    MemorySource source(d.Bytes());
    source.bad = std::move(bad);
    Outcome o;
    o.code = importer(source, 0, &o.tree);
    // Looks at the largest single request, so a length field taken at its word is caught even when
    // the returned code is the expected one.
    EXPECT_LE(source.largestRead, kBoundBlocks);
    return o;
}

// ImportIsoSession is overloaded; the three-parameter Importer type selects the form without a
// block count. The four-argument form has to be called directly.
Outcome ImportIso(const Disc& d, std::set<uint32_t> bad = {}) {
    return Import(engine::sessions::ImportIsoSession, d, std::move(bad));
}

Outcome ImportUdf(const Disc& d, std::set<uint32_t> bad = {}) {
    return Import(engine::sessions::ImportUdfSession, d, std::move(bad));
}

class HostileImageTest : public testing::Test {
  protected:
    engine::ScopedDiagSink quiet{nullptr};
};

TEST_F(HostileImageTest, IsoDirectoriesRefuseTheImport) {
    const struct {
        const char* what;
        std::function<void(Disc&, size_t)> fill;
        std::set<uint32_t> bad;
        int16_t code;
    } cases[] = {
        {"a directory pointing at its parent",
         [](Disc& d, size_t at) {
             d.Record(kRoot, at, 21, 2048, kDir, "SUB");
             const size_t sub = d.DotRecords(21, 21, kRoot);
             // Block 20 is the root itself, so a reader that followed BACK would go from root to
             // SUB and round again without end.
             d.Record(21, sub, kRoot, 2048, kDir, "BACK");
         },
         {},
         code::kNoUsableDescriptor},
        {"a directory of 2 GiB",
         [](Disc& d, size_t at) { d.Record(kRoot, at, 21, 0x80000000u, kDir, "SUB"); },
         {},
         code::kDirectoryUnreadable},
        {"an identifier length past the record",
         [](Disc& d, size_t at) { d.Record(kRoot, at, 30, 10, 0, "NAME_TOO_LONG;1", {}, 40); },
         {},
         code::kNoUsableDescriptor},
        {"a directory that does not begin with '.'",
         [](Disc& d, size_t) { d.Record(kRoot, 0, kRoot, 2048, kDir, "A"); },
         {},
         code::kNoUsableDescriptor},
        {"an unreadable subdirectory",
         [](Disc& d, size_t at) {
             at = d.Record(kRoot, at, 30, 10, 0, "KEPT.TXT;1");
             d.Record(kRoot, at, 21, 2048, kDir, "SUB");
             // Block 21 gets proper records, so the only thing wrong with SUB is the read failure
             // listed in `bad`. KEPT.TXT comes before it and is readable, yet the whole import
             // must still fail.
             d.DotRecords(21, 21, kRoot);
         },
         {21},
         code::kDirectoryUnreadable},
        {"extents of one file that are not contiguous",
         [](Disc& d, size_t at) {
             at = d.Record(kRoot, at, 30, 4096, kMultiExtent, "BIG.BIN;1");
             // The first extent fills blocks 30 and 31, so a contiguous second one would start at
             // 32. A node has one start block and one size, which cannot describe a jump to 40.
             d.Record(kRoot, at, 40, 100, 0, "BIG.BIN;1");
         },
         {},
         code::kNoUsableDescriptor},
        {"two items whose titles clash",
         [](Disc& d, size_t at) {
             at = d.Record(kRoot, at, 30, 1, 0, "name");
             d.Record(kRoot, at, 31, 1, 0, "NAME");
         },
         {},
         code::kTitleExists},
        {"folders nested 70 deep",
         [](Disc& d, size_t at) {
             // Each pass writes "D" into the current directory, then moves into it: the root at 20
             // holds block 100, which holds 101, and so on to 169. `at` must follow `parent`,
             // since it is the free offset inside that directory.
             for (uint32_t level = 0, parent = kRoot; level < 70; ++level) {
                 const uint32_t self = 100 + level;
                 d.Record(parent, at, self, 2048, kDir, "D");
                 at = d.DotRecords(self, self, parent);
                 parent = self;
             }
         },
         {},
         code::kNoUsableDescriptor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = ImportIso(Iso(c.fill), c.bad);
        EXPECT_EQ(o.code, c.code);
        // No partial tree may be left behind, even where some records were read before the fault.
        EXPECT_FALSE(o.tree);
    }
}

TEST_F(HostileImageTest, IsoRecordsThatStillImport) {
    // Contiguous extents of one file become one node with their summed size.
    Outcome o = ImportIso(Iso([](Disc& d, size_t at) {
        at = d.Record(kRoot, at, 30, 4096, kMultiExtent, "BIG.BIN;1");
        at = d.Record(kRoot, at, 32, 4096, kMultiExtent, "BIG.BIN;1");
        d.Record(kRoot, at, 34, 100, 0, "BIG.BIN;1");
    }));
    ASSERT_EQ(o.code, 0);
    auto items = sessiontest::Items(o.tree.get());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items["BIG.BIN"].lbn, 30u);
    EXPECT_EQ(items["BIG.BIN"].size, 8292u);

    // An "AA" tail cut short: bytes that look like one inside the identifier set nothing.
    o = ImportIso(Iso([](Disc& d, size_t at) {
        // The identifier takes all 15 bytes after the 33 fixed ones, giving a record of 48. Its
        // last 14 bytes start at offset 34, right at the "AA" behind the X, so looking back from
        // the record's end is not enough to find a genuine field.
        d.Record(kRoot, at, 30, 5, 0, std::string("XAA\x0e\x02TEXTttxt\x01\x02", 15));
    }));
    ASSERT_EQ(o.code, 0);
    items = sessiontest::Items(o.tree.get());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items.begin()->second.type, 0u);
    EXPECT_EQ(items.begin()->second.finderFlags, 0u);

    // A whole "AA" field after the identifier: type, creator and flags, low byte first.
    o = ImportIso(Iso([](Disc& d, size_t at) {
        // Type and creator keep their byte order, so "TEXT" becomes 0x54455854; only the flags are
        // swapped, 01 02 giving 0x0201.
        d.Record(kRoot, at, 30, 5, 0, "F.TXT;1", std::string("AA\x0e\x02TEXTttxt\x01\x02", 14));
    }));
    ASSERT_EQ(o.code, 0);
    items = sessiontest::Items(o.tree.get());
    ASSERT_TRUE(items.count("F.TXT"));
    EXPECT_EQ(items["F.TXT"].type, 0x54455854u);
    EXPECT_EQ(items["F.TXT"].creator, 0x74747874u);
    EXPECT_EQ(items["F.TXT"].finderFlags, 0x0201u);
    EXPECT_EQ(o.tree->GetRootNode()->GetChildren().begin()->second->modifiedDate()->tm_wday, 7);
}

// Disc blocks 0 to 60 hold the session; a file must lie within them.
TEST_F(HostileImageTest, IsoFileExtentsPastTheSessionAreRefused) {
    // The session has 61 blocks. Three blocks from 58 end exactly at 61 and pass; one byte more
    // needs a fourth block, ends at 62 and fails. The 4 GiB case also guards the rounding:
    // 0xFFFFFFFF + 2047 in 32 bits wraps to 2046, which would count as 0 blocks.
    const struct {
        const char* what;
        uint32_t extent, bytes;
        int16_t code;
    } cases[] = {
        {"a file ending at the session's end", 58, 3 * 2048, code::kNone},
        {"a file one block past it", 58, 3 * 2048 + 1, code::kNoUsableDescriptor},
        {"a file starting past it", 4000, 10, code::kNoUsableDescriptor},
        {"a file of 4 GiB", 30, 0xFFFFFFFFu, code::kNoUsableDescriptor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Disc d = Iso([&c](Disc& disc, size_t at) {
            disc.Record(kRoot, at, c.extent, c.bytes, 0, "F.BIN;1");
        });
        MemorySource source(d.Bytes());
        TreePtr tree;
        EXPECT_EQ(engine::sessions::ImportIsoSession(source, 0, 61, &tree), c.code);
        EXPECT_EQ(tree != nullptr, c.code == code::kNone);
    }
}

// A NUL or '/' in a name is no title: a visible '_' stands for it, in either name space.
TEST_F(HostileImageTest, NamesHoldingNulOrSlashImportVisibly) {
    using namespace std::string_literals;
    const struct {
        const char* what;
        bool joliet;
        std::string id;
        const char* title;
    } cases[] = {
        {"a Joliet NUL", true, "\0A\0\0\0B"s, "A_B"},
        {"a Joliet slash", true, "\0A\0/\0B"s, "A_B"},
        {"a Joliet name of one NUL", true, "\0\0"s, "_"},
        {"a primary NUL", false, "A\0B;1"s, "A_B"},
        {"a primary slash", false, "A/B;1"s, "A_B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Disc d;
        d.VolumeDescriptor(16, 1, kRoot, 2048);
        if (c.joliet)
            d.VolumeDescriptor(17, 2, kRoot, 2048);
        // For Joliet both descriptors name this same directory, so the title shows which one was
        // used. The bytes 00 41 00 00 00 42 are A, NUL, B as 16-bit big-endian characters, whereas
        // byte by byte they would hold four NULs.
        d.Record(kRoot, d.DotRecords(kRoot, kRoot, kRoot), 30, 5, 0, c.id);
        d.At(40);
        const Outcome o = ImportIso(d);
        ASSERT_EQ(o.code, 0);
        const auto items = sessiontest::Items(o.tree.get());
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items.begin()->first, c.title);
    }
}

TEST_F(HostileImageTest, NoDescriptorsIsRefused) {
    Disc d;
    d.At(40);
    EXPECT_EQ(ImportIso(d).code, code::kNoUsableDescriptor);
}

TEST_F(HostileImageTest, UdfStructures) {
    const uint64_t kHuge = uint64_t{1} << 63;
    const auto file = [](Disc& d, size_t at) {
        d.UdfIdentifier(2, at, 0, "a", 3);
        // The extent holds 5 bytes while the information length claims 2^63. The size expected
        // below is 5, so the extent limits what the entry claims.
        d.UdfEntry(3, false, 5, 10, uint64_t{1} << 63);
    };
    const struct {
        const char* what;
        uint32_t rootIdBytes;
        uint64_t rootInfo;
        std::function<void(Disc&, size_t)> fill;
        std::set<uint32_t> bad;
        int16_t code;
        size_t items;
    } cases[] = {
        {"an identifier running past its extent",
         100,
         100,
         [](Disc& d, size_t at) { d.UdfIdentifier(2, at, 0, "a", 3, 100); },
         {},
         code::kNoUsableDescriptor,
         0},
        {"an information length of 2^63", 2048, kHuge, file, {}, 0, 1},
        {"an identifier area of 32 MiB",
         32u << 20,
         32u << 20,
         file,
         {},
         code::kDirectoryUnreadable,
         0},
        {"a file entry that cannot be read",
         2048,
         2048,
         file,
         {sessiontest::kUdfPartition + 3},
         code::kDirectoryUnreadable,
         0},
        {"a directory naming the root",
         2048,
         2048,
         [](Disc& d, size_t at) { d.UdfIdentifier(2, at, 0x02, "loop", 1); },
         {},
         code::kNoUsableDescriptor,
         0},
        {"a file whose descriptors continue in another block",
         2048,
         2048,
         [](Disc& d, size_t at) {
             d.UdfIdentifier(2, at, 0, "a", 3);
             // The top two bits of an extent length are its type, and type 3 says that more
             // descriptors follow in the block named, here 11. Only 2048 of the 6000 bytes are
             // described in the entry itself, so the file's place is not fully known.
             d.UdfFileEntry(3, {{2048, 10}, {3u << 30 | 2048, 11}}, 6000);
         },
         {},
         code::kNoUsableDescriptor,
         0},
        {"a file entry of another tag",
         2048,
         2048,
         [](Disc& d, size_t at) { d.UdfIdentifier(2, at, 0, "a", 5); },
         {},
         code::kDirectoryUnreadable,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome o = ImportUdf(Udf(c.rootIdBytes, c.rootInfo, c.fill), c.bad);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.tree != nullptr, c.code == 0);
        if (o.tree) {
            const auto items = sessiontest::Items(o.tree.get());
            EXPECT_EQ(items.size(), c.items);
            // These lookups fit only the `file` callback, which the one case expecting code 0
            // uses. Another successful case would need its own values here.
            EXPECT_EQ(items.at("a").size, 5u);
            EXPECT_EQ(items.at("a").lbn, sessiontest::kUdfPartition + 10);
        }
    }
}

TEST_F(HostileImageTest, UdfFilesInContiguousExtentsAreOneRun) {
    const Outcome o = ImportUdf(Udf(2048, 2048, [](Disc& d, size_t at) {
        at = d.UdfIdentifier(2, at, 0, "a", 3);
        // Blocks 10 and 11, then 12, then 13 follow on without a gap, and 4096 + 2048 + 5 = 6149.
        d.UdfFileEntry(3, {{4096, 10}, {2048, 12}, {5, 13}}, 6149);
        d.UdfIdentifier(2, at, 0, "empty", 4);
        d.UdfFileEntry(4, {}, 0, true);
    }));
    ASSERT_EQ(o.code, 0);
    const auto items = sessiontest::Items(o.tree.get());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.at("a").size, 6149u);
    EXPECT_EQ(items.at("a").lbn, sessiontest::kUdfPartition + 10);
    EXPECT_EQ(items.at("empty").size, 0u);
}

TEST_F(HostileImageTest, UdfNamesSharingOrLosingTheirEntry) {
    // The deleted bit of an identifier's characteristics. A reader must test it before following
    // the entry: block 0 holds no file entry, so looking there first would fail the whole
    // directory.
    constexpr uint8_t kDeleted = 0x04;
    const Outcome o = ImportUdf(Udf(2048, 2048, [](Disc& d, size_t at) {
        // A deleted name whose entry is gone (block 0 holds the file set).
        at = d.UdfIdentifier(2, at, kDeleted, "gone", 0);
        // Two names of one empty file.
        at = d.UdfIdentifier(2, at, 0, "empty", 4);
        d.UdfIdentifier(2, at, 0, "link", 4);
        d.UdfFileEntry(4, {}, 0);
        // Offset 84 starts the modification time and its year lies 2 bytes in. 2024 reads back as
        // 124, counted from 1900, and both names must carry it although they share one entry.
        byteorder::StoreLE16(d.At(sessiontest::kUdfPartition + 4, 84 + 2), 2024);
    }));
    ASSERT_EQ(o.code, 0);
    const auto items = sessiontest::Items(o.tree.get());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_FALSE(items.count("gone"));
    for (const auto& [title, node] : o.tree->GetRootNode()->GetChildren()) {
        SCOPED_TRACE(node->GetTitle());
        EXPECT_EQ(node->dataSize(), 0u);
        EXPECT_EQ(node->modifiedDate()->tm_year, 124);
    }
}

}  // namespace
