// DPM_UDF on trees built in memory: the partition plan, the descriptors' bytes and
// addresses, the mended limits (large files, imported items, names) and the streaming.

#include "Engine/DPMs/UDF/DPM_UDF.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/UDF/UdfFields.h"
#include "Engine/FileTree/FS_Node.h"
#include "tests/Engine/DPMs/UDF/UdfTestImage.h"
#include "tests/support/PinnedDate.h"
#include "tests/support/TempDir.h"

namespace {

using byteorder::LoadLE16;
using byteorder::LoadLE32;
using byteorder::LoadLE64;
using namespace udftest;

constexpr uint16_t k102 = DPM_UDF::kRevision102;
constexpr uint16_t k150 = DPM_UDF::kRevision150;
constexpr uint16_t kDvd = DPM_UDF::kDVDVideo;

// Bytes 12 to 15 of a descriptor tag hold the address the descriptor claims for itself. Depending
// on the descriptor this is a sector of the disc or a block of the partition.
uint32_t TagLocation(const uint8_t* d) {
    return LoadLE32(d + 12);
}

// The descriptors of one image, tag by tag: checksum and CRC as ECMA-167 defines them.
void ExpectTagsSound(const Image& img, uint32_t start) {
    // These are the main volume sequence from 32, its reserve from 48, the integrity sequence at
    // 64 and the first anchor at 256. The partition's sectors and the closing anchor are added
    // below.
    std::vector<uint32_t> sectors = {32, 33, 34, 35, 36, 37, 48, 49, 50, 51, 52, 53, 64, 65, 256};
    // The bridge volume's tables lie between the anchor and the partition.
    for (uint32_t s = 256 + img.gen->ReservedSectors(); s < 256 + img.gen->PartitionSectors(); ++s)
        sectors.push_back(s);
    sectors.push_back(img.total - 1);
    for (uint32_t s : sectors) {
        const uint8_t* d = img.Sector(s);
        // A tag identifier of 0 means an unused sector, which has no checksum to test.
        if (LoadLE16(d) == 0)
            continue;
        EXPECT_EQ(d[4], udf::TagChecksum(d)) << "sector " << s;
        // The CRC covers the bytes after the 16-byte tag, as many as the tag itself states.
        const uint16_t crcLength = LoadLE16(d + 10);
        EXPECT_EQ(LoadLE16(d + 8), udf::UdfCrc({d + 16, crcLength})) << "sector " << s;
        // Descriptors inside the partition name a block counted from its start, so the sum with
        // the session's start holds just for the sectors before 256.
        if (LoadLE16(d) != 257 && s < 256) {
            EXPECT_EQ(TagLocation(d), start + s) << "sector " << s;
        }
    }
}

// One row of expected layout numbers for a tree with nothing but its root. From start 0 the
// partition begins behind the reserved sectors: 256 + 5 = 261, with its file set at block 0. A
// session at 1000 keeps the partition at sector 257 instead, so its file set is block 1000 + 5 - 1
// = 1004, which is sector 257 + 1004 = 1261, and the length 1004 + 3 = 1007 reaches to the end of
// the tables. The DVD-Video row plans 16 sectors, of which 16 - 9 = 7 belong to the partition.
struct PlanCase {
    const char* what;
    uint16_t revision;
    uint32_t start;
    uint32_t blocks;    // C
    uint32_t reserved;  // R
    uint32_t partitionSectors;
    uint32_t firstSector;  // in the partition descriptor
    uint32_t partitionLength;
    uint32_t fileSetBlock;
};

class RootOnly : public testing::TestWithParam<PlanCase> {};

TEST_P(RootOnly, PlanAndAddresses) {
    const PlanCase& c = GetParam();
    auto tree = MakeTree();
    Image img = Make(tree.get(), c.revision, c.start);
    ASSERT_EQ(img.total, 512u);
    ASSERT_EQ(img.bytes.size(), 512u * 2048);
    EXPECT_EQ(img.gen->Plan().blocks, c.blocks);
    EXPECT_EQ(img.gen->ReservedSectors(), c.reserved);
    EXPECT_EQ(img.gen->PartitionSectors(), c.partitionSectors);
    const uint8_t* pd = img.Sector(34);
    EXPECT_EQ(LoadLE16(pd), 5);
    // Bytes 188 and 192 of the partition descriptor are its first sector and length. The integrity
    // descriptor at 64 has to repeat the same length.
    EXPECT_EQ(LoadLE32(pd + 188), c.firstSector);
    EXPECT_EQ(LoadLE32(pd + 192), c.partitionLength);
    EXPECT_EQ(LoadLE32(img.Sector(64) + 84), c.partitionLength);
    EXPECT_EQ(TagLocation(img.Sector(256)), c.start + 256);
    EXPECT_EQ(TagLocation(img.Sector(511)), c.start + 511);
    EXPECT_EQ(LoadLE16(img.Sector(511)), udf::kAnchor);
    const uint8_t* fsd = img.Sector(256 + c.reserved);
    EXPECT_EQ(LoadLE16(fsd), udf::kFileSet);
    EXPECT_EQ(TagLocation(fsd), c.fileSetBlock);
    EXPECT_EQ(LoadLE32(fsd + 404), c.fileSetBlock + 2);  // the root's entry
    // The logical volume descriptor in sector 35 points at the file set, and the file set at the
    // root's entry two blocks on. A reader follows this chain, so the two addresses must agree
    // with where the descriptors really lie.
    EXPECT_EQ(LoadLE32(img.Sector(35) + 252), c.fileSetBlock);
    const uint8_t* root = img.Sector(256 + c.reserved + 2);
    EXPECT_EQ(LoadLE16(root), udf::kFileEntry);
    // A parent descriptor has no name: 38 bytes rounded up to a multiple of four are 40.
    EXPECT_EQ(LoadLE64(root + 56), 40u);  // the parent descriptor alone
    // From the end of the tables to the closing anchor the image is filler; the first eight bytes
    // of each sector stand for the whole.
    for (uint32_t s = 256 + c.partitionSectors; s < 511; ++s)
        ASSERT_EQ(LoadLE64(img.Sector(s)), 0u) << s;
    ExpectTagsSound(img, c.start);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RootOnly,
    testing::Values(PlanCase{"udf102", k102, 0, 3, 5, 8, 261, 3, 0},
                    PlanCase{"udf150", k150, 0, 3, 5, 8, 261, 3, 0},
                    PlanCase{"dvdvideo", kDvd, 0, 4, 9, 16, 265, 7, 0},
                    // A later session: blocks count from sector 257; k = S + R - 1.
                    PlanCase{"start1000", k102, 1000, 3, 5, 8, 257, 1007, 1004}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Plan, EmptyTreeStreamsReadmeVolumeAndSequences) {
    auto tree = MakeTree("Disc");
    Image img = Make(tree.get(), k102);
    // Byte 0 of a volume structure is its type, so the five-letter identifier starts at byte 1.
    EXPECT_EQ(std::memcmp(img.Sector(16) + 1, "CD001", 5), 0);
    EXPECT_EQ(std::memcmp(img.Sector(18) + 1, "BEA01", 5), 0);
    EXPECT_EQ(std::memcmp(img.Sector(19) + 1, "NSR02", 5), 0);
    EXPECT_EQ(std::memcmp(img.Sector(20) + 1, "TEA01", 5), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(img.Sector(24))),
              "Please read this CD in a system with UDF reader driver.");
    // Main and reserve sequences differ in tag locations and checksums only.
    for (uint32_t i = 0; i < 6; ++i) {
        const uint8_t* main = img.Sector(32 + i);
        const uint8_t* reserve = img.Sector(48 + i);
        EXPECT_EQ(TagLocation(reserve), TagLocation(main) + 16);
        // Byte 4 is the tag checksum and bytes 12 to 15 are the location. The CRC in bytes 8 and 9
        // is the same in both sequences, because it does not cover the tag.
        for (uint32_t b = 0; b < 2048; ++b)
            if (b != 4 && (b < 12 || b > 15)) {
                ASSERT_EQ(main[b], reserve[b]) << "descriptor " << i << " byte " << b;
            }
    }
}

TEST(Plan, UniqueIdsAndCounts) {
    testsupport::TempDir dir;
    auto tree = MakeTree();
    FS_Node* a = AddFolder(tree.get(), nullptr, "a");
    AddFolder(tree.get(), nullptr, "b");
    AddFile(tree.get(), a, dir.WriteFile("x", "x").string(), "x");
    AddFile(tree.get(), nullptr, dir.WriteFile("y", "yy").string(), "y");
    AddFile(tree.get(), nullptr, dir.WriteFile("z", "").string(), "z");
    Image img = Make(tree.get(), k102);
    const uint8_t* lvid = img.Sector(64);
    // The next identifier has to lie above those already given out, which end at 21.
    EXPECT_EQ(LoadLE64(lvid + 40), 23u);  // next unique ID
    EXPECT_EQ(LoadLE32(lvid + 120), 3u);  // files
    EXPECT_EQ(LoadLE32(lvid + 124), 3u);  // directories, the root included
    // Walk order a, a/x, b, y, z: unique IDs 0 (root), then 17 on.
    std::vector<uint64_t> ids;
    // Block 2 is the root's entry, after the file set and its terminator. The descriptors of these
    // small folders fit inside their entries, so one block follows another with one entry each.
    for (uint32_t b = 2; b < img.gen->Plan().blocks; ++b)
        ids.push_back(LoadLE64(img.Sector(261 + b) + 160));
    EXPECT_EQ(ids, (std::vector<uint64_t>{0, 17, 18, 19, 20, 21}));
    EXPECT_EQ(LoadLE16(img.Sector(261 + 2) + 48), 3);  // root links: itself and a, b
    ExpectTagsSound(img, 0);
}

// Folders whose names make the root's descriptors exactly `units` long in total.
uint32_t RootWithDescriptors(FS_Tree* tree, bool overTheLimit) {
    // 22 names of 19 units (80 bytes each), one of 15 (72) or 17 units (76): 1872 or 1876.
    for (int i = 0; i < 22; ++i)
        AddFolder(tree, nullptr, (std::string(17, 'a') + std::to_string(10 + i)).c_str());
    // The sum includes the 40 bytes of the parent descriptor: 40 + 22 * 80 + 72 = 1872. That is
    // exactly what a 2048-byte sector has left after the 176 fixed bytes of a file entry.
    AddFolder(tree, nullptr, std::string(overTheLimit ? 17 : 15, 'z').c_str());
    return overTheLimit ? 1876 : 1872;
}

TEST(Plan, DescriptorsUpTo1872BytesStayInsideTheEntry) {
    for (bool over : {false, true}) {
        auto tree = MakeTree();
        const uint32_t bytes = RootWithDescriptors(tree.get(), over);
        Image img = Make(tree.get(), k102);
        const uint8_t* root = img.Sector(261 + 2);
        EXPECT_EQ(img.gen->Plan().Of(tree->GetRootNode()).fidBytes, bytes);
        EXPECT_EQ(LoadLE64(root + 56), bytes);
        // The low bits of the flags tell how the data is stored: 3 means inside the entry itself,
        // 1 means long allocation descriptors. Past the limit the entry therefore holds a single
        // 16-byte descriptor in place of the 1876 bytes.
        EXPECT_EQ(LoadLE16(root + 34), over ? 1 : 3) << bytes;
        EXPECT_EQ(LoadLE32(root + 172), over ? 16u : bytes);
        // 23 folders after the root's entry, and a sector for its descriptors when over.
        EXPECT_EQ(img.gen->Plan().blocks, 3u + 23 + (over ? 1 : 0));
        const ReadVolume v = ReadUdf(img.bytes, 0);
        // The 23 folders and the root.
        EXPECT_EQ(v.items.size(), 24u);
        ExpectTagsSound(img, 0);
    }
}

// Descriptors in sectors of their own cross sector ends; each tag names the block it starts in.
TEST(Plan, IdentifierDescriptorsAcrossSectors) {
    for (uint16_t revision : {k102, kDvd}) {
        auto tree = MakeTree();
        for (int i = 0; i < 200; ++i)
            AddFolder(tree.get(), nullptr,
                      (std::string(27, 'n') + std::to_string(100 + i)).c_str());
        Image img = Make(tree.get(), revision);
        const uint32_t first = 256 + img.gen->ReservedSectors();
        const uint32_t root = first + 2;
        const uint64_t bytes = LoadLE64(img.Sector(root) + 56);
        // Makes sure the case tests what it is meant to: 200 names of 30 characters give 40 + 200
        // * 100 = 20040 bytes with 16-bit characters, and 40 + 200 * 72 = 14440 in the DVD-Video
        // form with 8-bit ones.
        ASSERT_GT(bytes, 4u * 2048);
        const uint8_t* fids = img.Sector(root + 1);
        size_t count = 0;
        for (uint64_t at = 0; at < bytes; ++count) {
            const uint8_t* fid = fids + at;
            ASSERT_EQ(LoadLE16(fid), udf::kFileIdentifier) << at;
            // The root's entry is block 2, so its descriptors begin in block 3, and each further
            // 2048 bytes add one to the expected location.
            EXPECT_EQ(TagLocation(fid), root + 1 - first + at / 2048) << at;
            EXPECT_EQ(fid[4], udf::TagChecksum(fid));
            EXPECT_EQ(LoadLE16(fid + 8), udf::UdfCrc({fid + 16, LoadLE16(fid + 10)}));
            // Byte 19 is the length of the name field. With 61 bytes of name the descriptor takes
            // 38 + 61 = 99, padded to 100; a wrong step would land between descriptors and fail
            // the tag check above.
            at += (38 + fid[19] + 3) / 4 * 4;
        }
        EXPECT_EQ(count, 201u);
        EXPECT_EQ(ReadUdf(img.bytes, 0).items.size(), 201u);
    }
}

TEST(Descriptors, TitleOfTwentyUnitsIsCutToFifteen) {
    auto tree = MakeTree("ABCDEFGHIJKLMNOPQRST");
    Image img = Make(tree.get(), k102);
    // The volume name is a fixed field of 32 bytes: one for the character width, 30 for the text
    // and the last for the used length. At two bytes a character, 15 characters fill it, and the
    // length is 1 + 30 = 31.
    const uint8_t* id = img.Sector(32) + 24;
    EXPECT_EQ(id[0], 16);
    EXPECT_EQ(id[29], 0);
    EXPECT_EQ(id[30], 'O');  // the 15th unit, big-endian
    EXPECT_EQ(id[31], 31);
}

TEST(Descriptors, TimestampsCarryTheZoneInMinutes) {
    struct Case {
        const char* tz;
        uint8_t first, second;
    };
    // The first two bytes are little-endian: type 1 in the top four bits, then a signed 12-bit
    // offset in minutes. POSIX zone names count westwards, so UTC-1 is +60, 0x103C, stored as 3C
    // 10. EST5 is -300, or 0xED4 in 12 bits, giving 0x1ED4, stored as D4 1E.
    for (const Case& c : {Case{"UTC-1", 0x3C, 0x10}, Case{"EST5", 0xD4, 0x1E}}) {
        TimeZone zone(c.tz);
        auto tree = MakeTree();
        AddFolder(tree.get(), nullptr, "f");
        Image img = Make(tree.get(), k102);
        // One stamp from each kind of place: the volume sequence, the integrity descriptor, the
        // file set and the entry of folder f, which is block 3.
        for (const uint8_t* stamp : {img.Sector(32) + 376, img.Sector(64) + 16,
                                     img.Sector(261) + 16, img.Sector(261 + 3) + 72}) {
            EXPECT_EQ(stamp[0], c.first) << c.tz;
            EXPECT_EQ(stamp[1], c.second) << c.tz;
        }
    }
}

// Every date the image writes of itself is its one recording time, even from a date source
// that moves a second at every reading: the UDF descriptors and the bridge's ISO 9660 side.
TEST(Descriptors, OneRecordingTimeThroughout) {
    TimeZone zone("UTC0");
    auto tree = MakeTree();
    // A generator that asked for the time separately for each descriptor would write different
    // seconds, which a fixed date could not show.
    engine::SetDateSource ticking(testsupport::kPinnedDate, 1);
    engine::ScopedDateSource scope(ticking);
    Image img = Make(tree.get(), k102);
    const uint8_t kUdf[] = {0xE8, 0x07, 5, 17, 12, 34, 56};  // 2024-05-17 12:34:56
    // The comparison starts two bytes in, after the type and zone. The year is little-endian:
    // 0x07E8 is 2024.
    for (const uint8_t* stamp :
         {img.Sector(32) + 376, img.Sector(64) + 16, img.Sector(261) + 16})
        EXPECT_EQ(std::memcmp(stamp + 2, kUdf, sizeof kUdf), 0);
    const uint8_t* pvd = img.Sector(16);
    // The volume's creation and modification dates are digits in text form, 17 bytes each, of
    // which the first 14 run down to the seconds.
    for (size_t at : {813u, 830u})
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pvd + at), 14), "20240517123456");
    // The root's directory record keeps its date in binary, with years counted from 1900, so 124
    // is 2024; the last byte is the zone.
    const uint8_t kIso[] = {124, 5, 17, 12, 34, 56, 0};
    EXPECT_EQ(std::vector<uint8_t>(pvd + 156 + 18, pvd + 156 + 25),
              std::vector<uint8_t>(kIso, kIso + sizeof kIso));
}

TEST(Descriptors, DvdVideoEntriesCarryTheCopyAttributes) {
    auto tree = MakeTree();
    Image img = Make(tree.get(), kDvd);
    // The DVD-Video form reserves nine sectors, and the root's entry is block 2 after them.
    const uint8_t* fe = img.Sector(256 + 9 + 2);
    // The low three bits are 0, so the entry uses short allocation descriptors. Bit 4 marks the
    // file as not relocatable and bit 9 as contiguous.
    EXPECT_EQ(LoadLE16(fe + 34), 0x210);
    EXPECT_EQ(LoadLE32(fe + 108), 1u);
    EXPECT_EQ(LoadLE32(fe + 168), 132u);
    // The extended attributes follow the 176 fixed bytes and push the allocation descriptors back
    // by their 132 bytes.
    const uint8_t* ea = fe + 176;
    EXPECT_EQ(LoadLE16(ea), 262);
    EXPECT_EQ(LoadLE16(ea + 10), 8);
    EXPECT_EQ(TagLocation(ea), 2u);
    EXPECT_EQ(LoadLE32(ea + 16), 24u);
    EXPECT_EQ(LoadLE32(ea + 20), 132u);
    EXPECT_EQ(LoadLE32(ea + 24), 2048u);
    EXPECT_EQ(ea[28], 1);
    // The lengths must chain without a gap: a 24-byte header, then an attribute of 52 bytes ending
    // at 76, then one of 56 ending at 132. A reader steps from one to the next by these lengths.
    EXPECT_EQ(LoadLE32(ea + 32), 52u);
    EXPECT_EQ(LoadLE32(ea + 36), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ea + 41)), "*UDF FreeEASpace");
    EXPECT_EQ(LoadLE16(ea + 72), 0x0561);
    EXPECT_EQ(LoadLE32(ea + 84), 56u);
    EXPECT_EQ(LoadLE32(ea + 88), 8u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(ea + 93)), "*UDF DVD CGMS Info");
    EXPECT_EQ(LoadLE16(ea + 124), 0x0549);
    for (uint32_t b = 126; b < 132; ++b)
        EXPECT_EQ(ea[b], 0);
    // The root's descriptors have a sector of their own, described by a short_ad.
    EXPECT_EQ(LoadLE32(fe + 172), 8u);
    // The short descriptor holds a length and a block: 40 bytes of parent descriptor in block 3,
    // right after the entry.
    EXPECT_EQ(LoadLE32(fe + 176 + 132), 40u);
    EXPECT_EQ(LoadLE32(fe + 176 + 136), 3u);
    ExpectTagsSound(img, 0);
}

TEST(Limits, LargeFileTakesSeveralExtents) {
    testsupport::TempDir dir;
    const auto path = dir.WriteFile("big", "");
    // An extent's length has 30 bits, and 0x3FFFF800 is the greatest multiple of 2048 that fits.
    // The file fills two such extents and leaves 4106 bytes for a third.
    constexpr uint64_t kBytes = 0x3FFFF800ull + 0x3FFFF800ull + 4096 + 10;
    std::filesystem::resize_file(path, kBytes);
    auto tree = MakeTree();
    AddFile(tree.get(), nullptr, path.string(), "big");
    for (uint16_t revision : {k102, kDvd}) {
        DPM_UDF gen(tree.get(), 0, 0, revision);
        uint16_t block = 0;
        const uint32_t total = gen.PrepareAll(&block, nullptr, nullptr);
        ASSERT_GT(total, 0u);
        // The buffer covers the front of the image alone, which holds the entries; streaming the
        // data would mean more than 2 GB.
        std::vector<uint8_t> head(size_t{256 + gen.PartitionSectors()} * 2048);
        uint32_t got = 0;
        gen.NextBlocks(head.data(), static_cast<uint32_t>(head.size()),
                       256 + gen.PartitionSectors(), &got);
        const ReadVolume v = ReadUdf(head, 0);
        ASSERT_EQ(v.items.count("/big"), 1u);
        const ReadItem& item = v.items.at("/big");
        EXPECT_EQ(item.length, kBytes);
        ASSERT_EQ(item.extents.size(), 3u);
        const uint32_t first = 256 + gen.PartitionSectors();
        EXPECT_EQ(item.extents[0], std::make_pair(first, 0x3FFFF800u));
        // A full extent covers 0x3FFFF800 / 2048 = 0x7FFFF sectors, so the extents follow one
        // another without a hole.
        EXPECT_EQ(item.extents[1], std::make_pair(first + 0x7FFFF, 0x3FFFF800u));
        EXPECT_EQ(item.extents[2], std::make_pair(first + 2 * 0x7FFFF, 4106u));
        // The remaining 4106 bytes round up to three sectors, and the extra one is the closing
        // anchor.
        EXPECT_EQ(total, first + 1 + 2 * 0x7FFFF + 3);
    }
}

TEST(Limits, ImportedItemBeforeThePartitionIsRefused) {
    struct Case {
        uint32_t lba;
        int result;
    };
    // The session starts at 1000, but its partition begins at sector 257, so older data at 300 can
    // still be addressed. Sector 100 lies before it and would need a negative block number.
    for (const Case& c : {Case{100, engine_error::kBadArgument}, Case{300, 0}}) {
        auto tree = MakeTree();
        AddImported(tree.get(), nullptr, "old.txt", 5000, c.lba);
        DPM_UDF gen(tree.get(), 1000, 0, k102);
        std::string log;
        {
            char* buffer = nullptr;
            size_t size = 0;
            FILE* sink = open_memstream(&buffer, &size);
            {
                engine::ScopedDiagSink scoped(sink);
                EXPECT_EQ(gen.GenerateStuffsForHeaders(), c.result);
            }
            // The buffer's address and size are settled once the stream is closed. The inner scope
            // ends first, so that the diagnostics no longer use the stream by then.
            std::fclose(sink);
            log.assign(buffer, size);
            std::free(buffer);
        }
        uint16_t block = 0;
        const uint32_t total = gen.PrepareAll(&block, nullptr, nullptr);
        if (c.result != 0) {
            EXPECT_EQ(total, 0u);
            EXPECT_NE(log.find("old.txt"), std::string::npos) << log;
            continue;
        }
        std::vector<uint8_t> image(size_t{total} * 2048);
        uint32_t got = 0;
        gen.NextBlocks(image.data(), static_cast<uint32_t>(image.size()), total, &got);
        // The bytes begin at the session's own start, which the reader is told. The imported
        // file's extent points before them, to sector 300, where its data already lies.
        const ReadVolume v = ReadUdf(image, 1000);
        ASSERT_EQ(v.items.count("/old.txt"), 1u);
        EXPECT_EQ(v.items.at("/old.txt").extents.at(0).first, 300u);
    }
}

TEST(Names, ClashesAreNumberedAndSlashesReplaced) {
    auto tree = MakeTree();
    AddFolder(tree.get(), nullptr, "a:b.txt");  // the tree stores ':' as '/'
    AddFolder(tree.get(), nullptr, "a_b.txt");
    AddFolder(tree.get(), nullptr, "\xC3\xA9");   // U+00E9
    AddFolder(tree.get(), nullptr, "e\xCC\x81");  // e and U+0301: the same once composed
    for (uint16_t revision : {k102, kDvd}) {
        Image img = Make(tree.get(), revision);
        const ReadVolume v = ReadUdf(img.bytes, 0);
        std::vector<std::string> names;
        for (const auto& [path, item] : v.items)
            names.push_back(path);
        // The slash becomes an underscore and so clashes with the second folder; the number goes
        // before the extension if there is one. The last literal is split because "\xA91" would be
        // read as one longer escape.
        EXPECT_EQ(names, (std::vector<std::string>{"/", "/a_b.txt", "/a_b1.txt", "/\xC3\xA9",
                                                   "/\xC3\xA9"
                                                   "1"}))
            << revision;
        ExpectTagsSound(img, 0);
    }
    // The DVD-Video form writes 8-bit Latin-1 where every character allows it.
    Image dvd = Make(tree.get(), kDvd);
    FS_Node* latin = tree->GetRootNode()->GetChildren().begin()->second;
    EXPECT_EQ(dvd.gen->Plan().Of(latin).identifier[0], 8) << latin->GetTitle();
    // Added after the other images were made, and given an image of its own, since a plan covers
    // the nodes the tree had when it was made. U+6587 does not fit into 8 bits, so the name
    // switches to 16-bit characters, high byte first.
    FS_Node* wide = AddFolder(tree.get(), nullptr, "\xE6\x96\x87");
    Image dvd2 = Make(tree.get(), kDvd);
    EXPECT_EQ(dvd2.gen->Plan().Of(wide).identifier, (udf::Identifier{16, 0x65, 0x87}));
}

TEST(Streaming, AnchorListAndWideBlocks) {
    // Two generators are compared byte for byte below, so both must see the same date.
    const testsupport::PinnedDate date;
    testsupport::TempDir dir;
    auto tree = MakeTree();
    FS_Node* file =
        AddFile(tree.get(), nullptr, dir.WriteFile("f", std::string(5000, 'q')).string(), "f");
    Image img = Make(tree.get(), k102, 0);
    std::vector<uint8_t> avdp(2048);
    EXPECT_EQ(img.gen->GetAVDP(avdp.data()), 1);
    EXPECT_EQ(std::memcmp(avdp.data(), img.Sector(256), 2048), 0);

    FS_FileLocList* list = nullptr;
    ASSERT_EQ(img.gen->GetFileLocList(&list), 0);
    ASSERT_EQ(list->count, 1u);
    const ReadVolume v = ReadUdf(img.bytes, 0);
    EXPECT_EQ(list->Entries()[0].node, file);
    EXPECT_EQ(list->Entries()[0].dataLBA, v.items.at("/f").extents.at(0).first);
    // 5000 bytes take three sectors of 2048.
    EXPECT_EQ(list->Entries()[0].dataBlocks, 3u);
    std::free(list);
    // Without a place to put the list the call is refused.
    EXPECT_EQ(img.gen->GetFileLocList(nullptr), engine_error::kBadArgument);

    // The same image in 2336-byte blocks: 8 zeros, the sector, 280 zeros.
    DPM_UDF wide(tree.get(), 0, 0, k102);
    uint16_t block = 2336;
    ASSERT_EQ(wide.PrepareAll(&block, nullptr, nullptr), img.total);
    std::vector<uint8_t> out(size_t{img.total} * 2336);
    std::vector<uint8_t> batch(3 * 2336);
    uint32_t got = 0;
    // The step is what the call reports, as the last batch may hold fewer than three blocks.
    for (uint32_t done = 0; done < img.total; done += got) {
        ASSERT_EQ(wide.NextBlocks(batch.data(), 3 * 2336, 3, &got), 0);
        ASSERT_GT(got, 0u);
        std::memcpy(out.data() + size_t{done} * 2336, batch.data(), size_t{got} * 2336);
    }
    // One run of 280 zeros serves for both the 8 bytes in front and the 280 behind: 8 + 2048 + 280
    // = 2336.
    const std::vector<uint8_t> zeros(280, 0);
    for (uint32_t s = 0; s < img.total; ++s) {
        const uint8_t* b = out.data() + size_t{s} * 2336;
        ASSERT_EQ(std::memcmp(b, zeros.data(), 8), 0) << s;
        ASSERT_EQ(std::memcmp(b + 8, img.Sector(s), 2048), 0) << s;
        ASSERT_EQ(std::memcmp(b + 2056, zeros.data(), 280), 0) << s;
    }
}

// The entries are made while they stream: batches that end inside a folder's identifier
// sectors give the bytes of one whole pass.
TEST(Streaming, BlockByBlockMatchesOnePass) {
    const testsupport::PinnedDate date;
    testsupport::TempDir dir;
    auto tree = MakeTree();
    FS_Node* big = AddFolder(tree.get(), nullptr, "big");
    // The folder's identifier descriptors come to more than four sectors in either form, so the
    // one-sector calls below stop in the middle of them again and again.
    for (int i = 0; i < 120; ++i)
        AddFolder(tree.get(), big, (std::string(30, 'f') + std::to_string(i)).c_str());
    AddFile(tree.get(), big, dir.WriteFile("f", std::string(3000, 'q')).string(), "f");
    for (uint16_t revision : {k102, kDvd}) {
        const Image whole = Make(tree.get(), revision);
        DPM_UDF gen(tree.get(), 0, 0, revision);
        uint16_t block = 0;
        // The second generator plans the same tree by itself; equal totals come first because the
        // loop runs over the sectors of the whole image.
        ASSERT_EQ(gen.PrepareAll(&block, nullptr, nullptr), whole.total);
        std::vector<uint8_t> sector(2048);
        for (uint32_t s = 0; s < whole.total; ++s) {
            uint32_t got = 0;
            ASSERT_EQ(gen.NextBlocks(sector.data(), 2048, 1, &got), 0);
            ASSERT_EQ(got, 1u);
            ASSERT_EQ(std::memcmp(sector.data(), whole.Sector(s), 2048), 0) << s;
        }
    }
}

// Planning again once prepared would stream entries of another plan than the one laid out.
TEST(Streaming, PreparedImageKeepsItsPlan) {
    const testsupport::PinnedDate date;
    auto tree = MakeTree();
    for (int i = 0; i < 40; ++i)
        AddFolder(tree.get(), nullptr, ("folder" + std::to_string(i)).c_str());
    const Image before = Make(tree.get(), k102);
    DPM_UDF gen(tree.get(), 0, 0, k102);
    uint16_t block = 0;
    ASSERT_EQ(gen.PrepareAll(&block, nullptr, nullptr), before.total);
    // The tree now differs from the plan. The next call still returns 0, but it must keep the
    // existing plan, or the streamed entries would no longer match the total given out by
    // PrepareAll.
    AddFolder(tree.get(), nullptr, "added");
    EXPECT_EQ(gen.GenerateStuffsForHeaders(), 0);
    std::vector<uint8_t> bytes(before.bytes.size());
    uint32_t got = 0;
    ASSERT_EQ(gen.NextBlocks(bytes.data(), static_cast<uint32_t>(bytes.size()), before.total, &got),
              0);
    EXPECT_EQ(got, before.total);
    EXPECT_EQ(bytes, before.bytes);
}

TEST(Refusals, DvdVideoAwayFromTheStartAndMissingTree) {
    auto tree = MakeTree();
    Image once = Make(tree.get(), k102);
    uint16_t again = 0;
    EXPECT_EQ(once.gen->PrepareAll(&again, nullptr, nullptr), 0u);  // prepared once only
    // The same start of 1000 is accepted for revision 1.02 in the tests above; the DVD-Video form
    // has to begin at 0.
    DPM_UDF later(tree.get(), 1000, 0, kDvd);
    EXPECT_EQ(later.GenerateStuffsForHeaders(), engine_error::kBadArgument);
    uint16_t block = 0;
    EXPECT_EQ(later.PrepareAll(&block, nullptr, nullptr), 0u);
    DPM_UDF none(nullptr, 0, 0, k102);
    EXPECT_EQ(none.GenerateStuffsForHeaders(), engine_error::kGeneratorNoSource);
    EXPECT_EQ(none.PrepareAll(&block, nullptr, nullptr), 0u);
    // Starting at 7 proves that the call writes the count. A generator that was never prepared
    // reports no error here, just zero blocks.
    uint32_t got = 7;
    std::vector<uint8_t> buffer(2048);
    EXPECT_EQ(none.NextBlocks(buffer.data(), 2048, 1, &got), 0);
    EXPECT_EQ(got, 0u);
}

}  // namespace
