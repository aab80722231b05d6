// DPM_FS_Hybrid on trees built in memory: where the two volumes lie in the one image, that
// both name the same sectors for every file, the refusals and the parts' failures.

#include "Engine/DPMs/Hybrid/DPM_FS_Hybrid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/ISO9660/DPM_FS_ISO9660.h"
#include "tests/Engine/DPMs/AppleVolume/VolumeTestSupport.h"
#include "tests/Engine/DPMs/Hybrid/HybridImage.h"
#include "tests/support/AllocationFailure.h"
#include "tests/support/TempDir.h"

namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using macvolumetest::MakeTree;

// Sector 16, where ISO 9660 places its first volume descriptor. It lies inside the Mac volume,
// which begins at 0x4800.
constexpr uint32_t kIsoAt = 0x8000;
constexpr uint32_t kHeaderAt = 0x4C00;

// The diagnostics written while alive.
class CapturedDiagnostics {
  public:
    // The file is declared before the sink, so it is opened first and closed last; the sink never
    // outlives the file it writes to.
    CapturedDiagnostics() : file_(std::tmpfile(), std::fclose), sink_(file_.get()) {}
    // Can be called repeatedly: each call reads from the beginning and leaves the position at the
    // end, where later messages continue.
    std::string Text() const {
        // Standard C streams need a flush or a seek between writing and reading, otherwise the
        // read is undefined.
        std::fflush(file_.get());
        std::rewind(file_.get());
        std::string text;
        for (int c; (c = std::fgetc(file_.get())) != EOF;)
            text.push_back(char(c));
        return text;
    }

  private:
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    engine::ScopedDiagSink sink_;
};

// A generator already prepared by its constructor. A zero in sectors means the preparation was
// refused, so tests check it before they stream. Each object prepares once; tests that need the
// refusal or its log use DPM_FS_Hybrid directly.
struct Hybrid {
    Hybrid(FS_Tree* tree, uint16_t format, uint32_t start)
        : gen(tree, format, start, true, true, false) {
        engine::ScopedDiagSink quiet(nullptr);
        // Zero leaves the block size to the generator, which then uses 2048 bytes.
        uint16_t block = 0;
        sectors = gen.PrepareAll(&block, nullptr, nullptr);
    }
    // Streams the first `count` sectors. Byte 0 of the result is the session's first sector, so
    // disc sector s is found at (s - start) x 2048.
    std::string Image(uint32_t count) {
        engine::ScopedDiagSink quiet(nullptr);
        const auto bytes = macvolumetest::StreamAll(gen, count);
        return std::string(bytes.begin(), bytes.end());
    }
    // The generator's own account of where the forks lie, in the same sector-to-length form as
    // MacForkSectors and IsoForkSectors, so the three can be compared with ==.
    hybridtest::ForkSectors Listed() {
        FS_FileLocList* list = nullptr;
        EXPECT_EQ(gen.GetFileLocList(&list), 0);
        hybridtest::ForkSectors out;
        for (uint32_t i = 0; list && i < list->count; ++i) {
            const auto& e = list->Entries()[i];
            // A fork without blocks has no sector of its own. The readers of the finished image
            // leave out empty forks too, which keeps the maps equal.
            if (e.dataBlocks)
                out[e.dataLBA] = e.node->dataSize();
            if (e.rsrcBlocks)
                out[e.rsrcLBA] = e.node->rsrcSize();
        }
        // The caller owns the list. The sizes were copied into the result above, so nothing refers
        // to it any longer.
        std::free(list);
        return out;
    }

    DPM_FS_Hybrid gen;
    uint32_t sectors = 0;
};

// The ISO header a lone ISO part makes of the same tree.
uint32_t IsoHeaderBytes(FS_Tree* tree, DPM_FS_ISO9660::ISOFormat format) {
    // Start sector 0 is enough here, as only the length of the header is used and not the sectors
    // written in it.
    DPM_FS_ISO9660 iso(tree, format, 0, true, true, false);
    iso.Hybrid(true);
    EXPECT_EQ(iso.GenerateStuffsForHeaders(), 0);
    return iso.GetISO9660HeaderSize();
}

const uint8_t* At(const std::string& image, size_t offset) {
    return reinterpret_cast<const uint8_t*>(image.data()) + offset;
}

// The parameter is the disc sector at which the session starts.
class HfsPlusJoliet : public testing::TestWithParam<uint32_t> {};

TEST_P(HfsPlusJoliet, OneTenByteFileIsStoredOnceForBothVolumes) {
    const uint32_t start = GetParam();
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "0123456789"));
    // 514 is 0x0202: the high byte 2 asks for Joliet, the low byte 2 for HFS+.
    Hybrid h(tree.get(), 514, start);
    ASSERT_GT(h.sectors, 0u);
    EXPECT_EQ(h.gen.BlockSize(), 2048u);
    const std::string image = h.Image(h.sectors);

    // "ER" is the signature of the driver descriptor map that opens a partitioned Apple disc.
    EXPECT_EQ(image.substr(0, 2), "ER");
    EXPECT_EQ(LoadBE16(At(image, kHeaderAt)), 0x482B);
    // The extents file starts at block 1 (0x5800) and reaches over the whole ISO header.
    const uint8_t* extents = At(image, kHeaderAt + 192);
    EXPECT_EQ(LoadBE32(extents + 16), 1u);
    // The end of the extents file as an image offset. With 8 blocks it would be 0x4800 + 9 x 4096
    // = 0xD800, leaving room for 0x5800 bytes of ISO header from 0x8000. Blocks owned by the
    // extents file cannot be given to a file, so this is what keeps file data off the ISO header.
    const uint64_t extentsEnd = 0x4800 + (1 + uint64_t(LoadBE32(extents + 20))) * 4096;
    EXPECT_GE(extentsEnd, kIsoAt + IsoHeaderBytes(tree.get(), DPM_FS_ISO9660::ISOFormat::kJoliet));
    EXPECT_EQ(image.substr(kIsoAt, 6), std::string("\x01"
                                                   "CD001"));
    EXPECT_EQ(image.substr(kIsoAt + 2048, 6), std::string("\x02"
                                                          "CD001"));
    EXPECT_EQ(image.substr(kIsoAt + 2048 + 88, 3), "%/@");  // UCS-2 level 1

    std::string problem;
    const auto mac = hybridtest::MacForkSectors(image, start, &problem);
    ASSERT_EQ(mac.size(), 1u) << problem;
    // The catalog's first extent, seen from the disc: S + 9 + 2 x its start block.
    const uint32_t sector = mac.begin()->first;
    // The volume begins at sector 9 and a 4096-byte block spans two sectors. Start block 14, for
    // example, lies at S + 9 + 28 = S + 37, so the distance is even.
    EXPECT_EQ((sector - start - 9) % 2, 0u);
    // Sector 16 holds the primary descriptor and 17 the Joliet one. Both directory trees must lead
    // to the very sector the Mac catalog names.
    EXPECT_EQ(hybridtest::IsoForkSectors(image, start, 16), mac);
    EXPECT_EQ(hybridtest::IsoForkSectors(image, start, 17), mac);
    EXPECT_EQ(h.Listed(), mac);
    // The maps hold disc sectors while the image begins at the session, so the start is subtracted
    // before indexing.
    EXPECT_EQ(image.substr(size_t(sector - start) * 2048, 10), "0123456789");
    EXPECT_EQ(h.gen.SourceResult(), 0);
}

// Recorded sectors count from the start of the disc. With 0 a forgotten session start would go
// unnoticed; with 1000 it shows.
INSTANTIATE_TEST_SUITE_P(SessionStart, HfsPlusJoliet, testing::Values(0u, 1000u));

struct HfsIsoCase {
    const char* what;
    uint32_t start;
    uint64_t bigBytes;  // planned only
    // The expected allocation block size, counted in 2048-byte sectors.
    uint32_t sectorsPerBlock;
};

void PrintTo(const HfsIsoCase& c, std::ostream* os) {
    *os << c.what;
}

class HfsIso : public testing::TestWithParam<HfsIsoCase> {};

TEST_P(HfsIso, ThirteenBitmapSectorsPutEveryFileOnASector) {
    const HfsIsoCase& c = GetParam();
    testsupport::TempDir dir;
    // One byte on disk stands behind all four nodes; their sizes are merely declared, so a 300 MB
    // layout can be planned without writing such a file.
    const auto source = dir.WriteFile("f", "x");
    auto tree = MakeTree("Disc");
    FS_Node* root = tree->GetRootNode();
    FS_Node* sub = macvolumetest::Folder(root, "sub");
    macvolumetest::FileNode(root, "a", source, 10);
    macvolumetest::FileNode(sub, "b", source, 5000);
    macvolumetest::FileNode(sub, "c", source, 2048);
    macvolumetest::FileNode(root, "big", source, c.bigBytes);
    // 257 is 0x0101: plain ISO 9660 with HFS, and no Joliet tree.
    Hybrid h(tree.get(), 257, c.start);
    ASSERT_GT(h.sectors, 0u);
    const auto listed = h.Listed();
    ASSERT_EQ(listed.size(), 4u);
    // Stops right before the first file's sector. That covers the structures read below without
    // streaming contents the one-byte source could not supply.
    const std::string image = h.Image(listed.begin()->first - c.start);

    const uint8_t* mdb = At(image, kHeaderAt);
    ASSERT_EQ(LoadBE16(mdb), 0x4244);
    EXPECT_EQ(LoadBE16(mdb + 14), 3);   // bitmap at 0x4E00
    // The field counts 512-byte units from the volume's start: 0x4800 + 16 x 512 = 0x6800, exactly
    // sector 13. With 12 bitmap sectors the area would start at 0x6600, in the middle of sector
    // 12, and so would every block after it.
    EXPECT_EQ(LoadBE16(mdb + 28), 16);  // allocation area at 0x6800: 13 bitmap sectors
    // HFS numbers its blocks with 16 bits. The big file of 307,200,000 bytes would need 75,000
    // blocks of 4096 bytes, too many, but 50,000 of 6144.
    EXPECT_EQ(LoadBE32(mdb + 20), c.sectorsPerBlock * 2048);
    EXPECT_EQ(image.substr(kIsoAt, 6), std::string("\x01"
                                                   "CD001"));
    EXPECT_EQ(At(image, kIsoAt + 2048)[0], 255);  // no Joliet: the terminator follows

    std::string problem;
    const auto mac = hybridtest::MacForkSectors(image, c.start, &problem);
    EXPECT_TRUE(problem.empty()) << problem;
    // S + 13 + (catalog + extents + start) x k for every file, whichever side is asked.
    const uint32_t firstFileBlock =
        (LoadBE32(mdb + 130) + LoadBE32(mdb + 146)) / LoadBE32(mdb + 20);
    // The extents and catalog files take the first blocks, so a lower sector would overlap them.
    // The remainder check proves that each file starts on a block boundary.
    for (const auto& [sector, bytes] : mac) {
        EXPECT_GE(sector, c.start + 13 + firstFileBlock * c.sectorsPerBlock) << bytes;
        EXPECT_EQ((sector - c.start - 13) % c.sectorsPerBlock, 0u) << bytes;
    }
    EXPECT_EQ(mac, listed);
    EXPECT_EQ(hybridtest::IsoForkSectors(image, c.start, 16), listed);
}

INSTANTIATE_TEST_SUITE_P(Table, HfsIso,
                         testing::Values(HfsIsoCase{"small", 0, 100000, 1},
                                         HfsIsoCase{"session 1000, 6144-byte blocks", 1000,
                                                    150000ull * 2048, 3}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

class NotAHybrid : public testing::TestWithParam<uint16_t> {};

// An unusable format has to be refused by every entry point, also when callers ignore the first
// error and carry on.
TEST_P(NotAHybrid, RefusedWithoutParts) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "abc"));
    DPM_FS_Hybrid gen(tree.get(), GetParam(), 0, true, true, false);
    EXPECT_EQ(gen.Init(), engine_error::kHybridFormatInvalid);
    CapturedDiagnostics log;
    uint16_t block = 0;
    // PrepareAll returns a sector count and can only answer 0, so the reason has to be found in
    // the log.
    EXPECT_EQ(gen.PrepareAll(&block, nullptr, nullptr), 0u);
    EXPECT_NE(log.Text().find("-1219"), std::string::npos) << log.Text();
    EXPECT_EQ(gen.GenerateStuffsForHeaders(), engine_error::kHybridFormatInvalid);
    uint8_t buffer[2048];
    // Starts at a value other than 0, so the check below shows that a refused call really resets
    // it.
    uint32_t delivered = 7;
    EXPECT_EQ(gen.NextBlocks(buffer, sizeof buffer, 1, &delivered),
              engine_error::kGeneratorNoSource);
    EXPECT_EQ(delivered, 0u);
    FS_FileLocList* list = nullptr;
    EXPECT_EQ(gen.GetFileLocList(&list), engine_error::kGeneratorNoSource);
    EXPECT_EQ(gen.GetISO9660AllHeaders(), nullptr);
    EXPECT_EQ(MakeDataDiscHybrid(tree.get(), GetParam(), 0), nullptr);
}

// ISO 9660 or HFS alone, no HFS byte, no ISO byte, bytes out of range.
INSTANTIATE_TEST_SUITE_P(Formats, NotAHybrid,
                         testing::Values(uint16_t(256), uint16_t(1), uint16_t(2), uint16_t(512),
                                         uint16_t(0), uint16_t(0x0103), uint16_t(0x0401)));

TEST(HybridGenerator, HighByteThreeLeavesSector17EmptyButNoDataDiscGetsIt) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "abc"));
    // The generator itself accepts 0x0302, as the rest of the test shows; only the data disc
    // factory turns it down.
    EXPECT_EQ(MakeDataDiscHybrid(tree.get(), 0x0302, 0), nullptr);
    for (uint16_t code : {257, 258, 513, 514})
        EXPECT_NE(MakeDataDiscHybrid(tree.get(), code, 0), nullptr) << code;

    Hybrid h(tree.get(), 0x0302, 0);
    ASSERT_GT(h.sectors, 0u);
    const std::string image = h.Image(h.sectors);
    EXPECT_EQ(image.substr(kIsoAt, 6), std::string("\x01"
                                                   "CD001"));
    // Sector 17, where Joliet's descriptor would be, stays blank, and the terminator keeps its
    // place in sector 18 at 0x9000.
    EXPECT_EQ(image.substr(kIsoAt + 2048, 2048), std::string(2048, '\0'));
    EXPECT_EQ(image.substr(kIsoAt + 4096, 6), std::string("\xFF"
                                                          "CD001"));
}

struct PartFailure {
    const char* what;
    uint16_t format;
    uint64_t fileBytes;  // planned only
    // What must follow the quoted path in the message, including the grouped digits.
    const char* logged;
};

void PrintTo(const PartFailure& c, std::ostream* os) {
    *os << c.what;
}

class FailingPart : public testing::TestWithParam<PartFailure> {};

// A file a part cannot record makes no image instead of zeros where a volume belongs; the
// refusal names the file and the smaller of the two parts' limits.
TEST_P(FailingPart, PrepareAllAnswersZeroAndNamesTheFile) {
    const PartFailure& c = GetParam();
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    const auto source = dir.WriteFile("f", "x");
    macvolumetest::FileNode(tree->GetRootNode(), "f", source, c.fileBytes);
    // Layout and preparation run on the same object: the first call gives the error code, the
    // second must still refuse after it.
    DPM_FS_Hybrid gen(tree.get(), c.format, 0, true, true, false);
    CapturedDiagnostics log;
    EXPECT_EQ(gen.GenerateStuffsForHeaders(), engine_error::kFileTooLarge);
    uint16_t block = 0;
    EXPECT_EQ(gen.PrepareAll(&block, nullptr, nullptr), 0u);
    EXPECT_NE(log.Text().find("'" + source.string() + "' " + c.logged), std::string::npos)
        << log.Text();
    EXPECT_EQ(gen.GetISO9660AllHeaders(), nullptr);
}

// 4 GiB is one byte more than a 32-bit length field can express. 3 GiB would fit ISO 9660 but
// exceeds the 2,147,483,647 bytes of HFS. 5,000,000,000 is too large for both, and the message
// must quote the lower limit.
INSTANTIATE_TEST_SUITE_P(
    Table, FailingPart,
    testing::Values(PartFailure{"a 4 GiB fork no ISO record holds", 514, 1ull << 32,
                                "holds 4,294,967,296 bytes; ISO 9660 holds files of at most "
                                "4,294,967,295 bytes."},
                    PartFailure{"a 3 GiB fork HFS cannot hold", 257, 3ull << 30,
                                "holds 3,221,225,472 bytes; HFS holds files of at most "
                                "2,147,483,647 bytes."},
                    PartFailure{"5 GB: HFS's limit is the smaller", 513, 5'000'000'000ull,
                                "holds 5,000,000,000 bytes; HFS holds files of at most "
                                "2,147,483,647 bytes."}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// Wherever memory runs out, the hybrid either answers 0 with a reason or has its ISO header
// in place.
TEST(HybridGenerator, AllocationFailuresNeverLeaveZerosWhereTheIsoHeaderBelongs) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "0123456789"));
    int refused = 0;
    for (uint16_t format : {258, 513}) {
        // Each round lets a different number of allocations through, which moves the point of
        // failure along the preparation.
        for (uint32_t allowed = 0; allowed < 12; ++allowed) {
            // A fresh generator for each round, since one that has been prepared refuses a second
            // time.
            DPM_FS_Hybrid gen(tree.get(), format, 0, true, true, false);
            CapturedDiagnostics log;
            uint16_t block = 0;
            uint32_t sectors = 0;
            {
                // The failure is confined to this block. Reading the log and streaming allocate
                // memory themselves and must not be hit by it.
                testsupport::ScopedAllocationFailure failure(4096, allowed);
                sectors = gen.PrepareAll(&block, nullptr, nullptr);
            }
            if (sectors == 0) {
                ++refused;
                EXPECT_NE(log.Text().find("hybrid: "), std::string::npos) << allowed;
                continue;
            }
            // 17 sectors are 0 to 16, just enough to include the descriptor at 0x8000.
            const auto bytes = macvolumetest::StreamAll(gen, 17);
            EXPECT_EQ(std::string(bytes.begin() + kIsoAt, bytes.begin() + kIsoAt + 6),
                      std::string("\x01"
                                  "CD001"))
                << format << " " << allowed;
        }
    }
    // Without a single refusal the loop would have passed without exercising any failure.
    EXPECT_GT(refused, 0);
}

TEST(HybridGenerator, SecondPreparationIsRefused) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "abc"));
    // The constructor has already prepared this generator, so the call below is the second one.
    Hybrid h(tree.get(), 514, 0);
    ASSERT_GT(h.sectors, 0u);
    CapturedDiagnostics log;
    uint16_t block = 0;
    EXPECT_EQ(h.gen.PrepareAll(&block, nullptr, nullptr), 0u);
    EXPECT_NE(log.Text().find("hybrid: the HFS+ part"), std::string::npos) << log.Text();
}

// The HFS part streams the files, so what it could not read is the hybrid's to report.
TEST(HybridGenerator, ASourceFileGoneWhileStreamingIsReported) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    const auto source = dir.WriteFile("a", "0123456789");
    macvolumetest::RealFile(tree->GetRootNode(), "a", source);
    Hybrid h(tree.get(), 513, 0);
    ASSERT_GT(h.sectors, 0u);
    // Removed after the layout has fixed the file's sectors but before its bytes are read.
    std::filesystem::remove(source);
    // The streamed bytes are dropped; what counts is the state the generator keeps afterwards.
    h.Image(h.sectors);
    EXPECT_EQ(h.gen.SourceResult(), engine_error::kSourceFileNotFound);
    ASSERT_EQ(h.gen.SourceProblems().size(), 1u);
    EXPECT_EQ(h.gen.SourceProblems()[0].path, source.string());
}

// A file gone between the layout and the preparation gets no sectors from the HFS+ catalog
// walk. Its ISO record must not become a hole: readers stop at a zero length byte, and every
// later sibling in that directory sector would vanish from the disc.
TEST(HybridGenerator, FileGoneBeforePreparationIsRefusedNamingIt) {
    // Both formats carry HFS+, once with plain ISO 9660 and once with Joliet. The folder is made
    // anew in each round because the test deletes a file from it.
    for (uint16_t format : {258, 514}) {
        testsupport::TempDir dir;
        auto tree = MakeTree("Disc");
        for (const char* name : {"a", "b", "c"})
            macvolumetest::RealFile(tree->GetRootNode(), name, dir.WriteFile(name, "0123456789"));
        // The node for "b" stays in the tree with a sibling on either side; only its source
        // disappears.
        std::filesystem::remove(dir.Path() / "b");
        DPM_FS_Hybrid gen(tree.get(), format, 0, true, true, false);
        CapturedDiagnostics log;
        uint16_t block = 0;
        EXPECT_EQ(gen.PrepareAll(&block, nullptr, nullptr), 0u) << format;
        EXPECT_NE(log.Text().find("'" + (dir.Path() / "b").string() + "' has no place"),
                  std::string::npos)
            << format << log.Text();
    }
}

TEST(HybridGenerator, Mode2BlocksCarryTheSameSectors) {
    testsupport::TempDir dir;
    auto tree = MakeTree("Disc");
    macvolumetest::RealFile(tree->GetRootNode(), "a", dir.WriteFile("a", "0123456789"));
    Hybrid plain(tree.get(), 514, 0);
    DPM_FS_Hybrid wide(tree.get(), 514, 0, true, true, false);
    // A mode 2 sector without sync and header: 8 bytes of subheader, 2048 of data and 280 of error
    // detection and correction.
    uint16_t block = 2336;
    ASSERT_EQ(wide.PrepareAll(&block, nullptr, nullptr), plain.sectors);
    EXPECT_EQ(wide.BlockSize(), 2336u);
    std::vector<uint8_t> out(size_t(plain.sectors) * 2336);
    uint32_t got = 0;
    ASSERT_EQ(wide.NextBlocks(out.data(), uint32_t(out.size()), plain.sectors, &got), 0);
    ASSERT_EQ(got, plain.sectors);
    const std::string image = plain.Image(plain.sectors);
    // Dates aside: the partition map and the file's sector.
    const uint32_t file = plain.Listed().begin()->first;
    // The session starts at 0, so a disc sector is also the index into both buffers. The data of a
    // wide block begins after its 8-byte subheader.
    for (uint32_t s : {0u, file})
        EXPECT_EQ(0, std::memcmp(out.data() + size_t(s) * 2336 + 8, image.data() + size_t(s) * 2048,
                                 2048))
            << s;
}

}  // namespace
