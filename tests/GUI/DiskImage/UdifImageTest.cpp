/*
 * Checks how the UDIF reader judges an image, both spoiled and whole. The parameterized test
 * builds a valid image, lets one case alter its bytes in memory and compares the reported error
 * with the expected one. The other test reads an untouched image and compares the resulting tables
 * with the raw disk it came from. Both go through the same in-memory byte source, so the reader
 * sees exactly the bytes the test holds.
 */
#include "GUI/DiskImage/UdifImage.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include "tests/GUI/DiskImage/DiskImageFixture.h"
#include "tests/support/Kit/KitTesting.h"

namespace udifimagetest {

using diskimagetest::BigEndian64;
using diskimagetest::DiskImageTest;
using gui::diskimage::ReadUdifImage;
using gui::diskimage::UdifError;
using gui::diskimage::UdifReadResult;
using testsupport::ReadFile;
namespace fs = std::filesystem;

UdifReadResult ReadBytes(const std::string& bytes) {
    return ReadUdifImage(
        bytes.size(), [&bytes](uint64_t offset, uint64_t length) -> std::optional<QByteArray> {
            // Checking the offset first keeps the subtraction from wrapping, and comparing with
            // the remainder avoids the sum offset + length, which could overflow for a huge
            // length.
            if (offset > bytes.size() || length > bytes.size() - offset)
                return std::nullopt;
            return QByteArray(bytes.data() + offset, static_cast<qsizetype>(length));
        });
}

struct Case {
    const char* name;
    // Spoils the image's bytes.
    void (*spoil)(std::string& image);
    UdifError error;
};

// Start of the last 512 bytes. The image must be at least that long, or the unsigned subtraction
// wraps, so a case that shortens the image must not use this afterwards.
size_t Trailer(const std::string& image) {
    return image.size() - 512;
}

class UdifImageErrorTest : public DiskImageTest, public ::testing::WithParamInterface<Case> {};

// Each lie of the trailer or its tables is named by its own reason.
TEST_P(UdifImageErrorTest, NamesWhatIsWrong) {
    // The 24 sectors make six chunks of four. Zero is the second of four kinds, matching the
    // cleared chunks 1 and 5 of the raw disk.
    std::string image = ReadFile(Udif("image.dmg", Disk("disk.raw", 24),
                                      {"--chunks", "raw,zero,zlib,bzip2", "--partitions", "2"}));
    GetParam().spoil(image);
    EXPECT_EQ(ReadBytes(image).error, GetParam().error);
}

// Whole is the control case: it shows that the unspoiled image reads well, so each other error
// comes from its own change. Field offsets count from the trailer's start, and the 8-byte values
// are big-endian. The wrapping cases use lengths or offsets near the top of 64 bits: a length of
// 2^64 - 3 added to an offset of 1000 gives 997, which a check of the plain sum would accept. The
// sector counts 25 and 23 lie one to either side of the true 24. The last lambda makes each case's
// name part of the test's name, so names must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Lies, UdifImageErrorTest,
    ::testing::Values(
        Case{"Whole", [](std::string&) {}, UdifError::kNone},
        Case{"NoSignature", [](std::string& i) { i[Trailer(i)] = 'K'; }, UdifError::kNoTrailer},
        Case{"ShorterThanATrailer", [](std::string& i) { i.resize(511); }, UdifError::kNoTrailer},
        Case{"CutShort", [](std::string& i) { i.resize(i.size() - 100); },
             UdifError::kMisplacedTrailer},
        Case{"CutInsideTheTrailer", [](std::string& i) { i.resize(i.size() - 500); },
             UdifError::kMisplacedTrailer},
        Case{"CutToItsPropertyList", [](std::string& i) { i.resize(i.size() - 512); },
             UdifError::kCutInPropertyList},
        Case{"CutInsideItsPropertyList", [](std::string& i) { i.resize(i.size() - 700); },
             UdifError::kCutInPropertyList},
        Case{"CutInsideItsBlockTables", [](std::string& i) { i.resize(i.find("<data>bWlz") + 20); },
             UdifError::kCutInPropertyList},
        // Its data alone tells nothing: the handler judges it as a plain image.
        Case{"CutToItsData", [](std::string& i) { i.resize(i.find("<?xml")); },
             UdifError::kNoTrailer},
        Case{"BytesAfterTheTrailer", [](std::string& i) { i.append(300, 'x'); },
             UdifError::kMisplacedTrailer},
        Case{"HeaderSize", [](std::string& i) { i[Trailer(i) + 10] = 1; }, UdifError::kBadTrailer},
        Case{"DataForkBeyondTheFile",
             [](std::string& i) { i.replace(Trailer(i) + 32, 8, BigEndian64(i.size())); },
             UdifError::kBadTrailer},
        Case{"DataForkOffsetWraps",
             [](std::string& i) { i.replace(Trailer(i) + 24, 8, BigEndian64(~uint64_t{0})); },
             UdifError::kBadTrailer},
        Case{"SectorCountBeyond32Bits",
             [](std::string& i) { i.replace(Trailer(i) + 492, 8, BigEndian64(uint64_t{1} << 32)); },
             UdifError::kBadTrailer},
        Case{"SectorCountBeyondTheTables",
             [](std::string& i) { i.replace(Trailer(i) + 492, 8, BigEndian64(25)); },
             UdifError::kSectorCountMismatch},
        Case{"SectorCountShortOfTheTables",
             [](std::string& i) { i.replace(Trailer(i) + 492, 8, BigEndian64(23)); },
             UdifError::kSectorCountMismatch},
        Case{"NoPropertyList",
             [](std::string& i) { i.replace(Trailer(i) + 224, 8, BigEndian64(0)); },
             UdifError::kPropertyListMissing},
        Case{"PropertyListBeyondTheFile",
             [](std::string& i) { i.replace(Trailer(i) + 216, 8, BigEndian64(i.size() - 100)); },
             UdifError::kPropertyListMissing},
        Case{"PropertyListLengthWraps",
             [](std::string& i) { i.replace(Trailer(i) + 224, 8, BigEndian64(~uint64_t{0} - 2)); },
             UdifError::kPropertyListMissing},
        Case{"PropertyListDoesNotParse",
             [](std::string& i) { i.replace(i.find("<dict>"), 6, "<dixt>"); },
             UdifError::kPropertyListInvalid},
        Case{"NoBlkxTable", [](std::string& i) { i.replace(i.find("blkx"), 4, "blkz"); },
             UdifError::kPropertyListInvalid},
        Case{"BlockTableSignature",
             [](std::string& i) { i.replace(i.find("<data>bWlz"), 10, "<data>bXlz"); },
             UdifError::kBadChunkTable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskImageTest, UdifTablesDescribeTheDisk) {
    // This call also writes disk.raw, which the image below is made from, so it has to come first.
    const std::string disk = ReadFile(Disk("disk.raw", 24));
    const auto read = ReadBytes(
        ReadFile(Udif("image.dmg", dir.Path() / "disk.raw",
                      {"--chunks", "raw,zero,lzfse,zlib", "--partitions", "2", "--crc32"})));
    // Fatal, because the fields checked below mean nothing after a failed read.
    ASSERT_EQ(read.error, UdifError::kNone);
    EXPECT_EQ(read.image.sectorCount, 24u);
    // Also fatal, since the next lines index the second partition.
    ASSERT_EQ(read.image.partitions.size(), 2u);
    EXPECT_EQ(read.image.partitions[1].firstSector, 12u);
    EXPECT_EQ(read.image.partitions[1].sectorCount, 12u);
    // The expected value is computed over the raw disk's first 12 sectors, 6144 bytes, so the
    // stored checksum must cover the partition's unpacked contents, not its compressed chunks.
    EXPECT_EQ(read.image.partitions[0].checksum.crc,
              crc32(0, reinterpret_cast<const Bytef*>(disk.data()), 12 * 512));
    EXPECT_TRUE(read.image.hasCrc32());
    // A chunk the reader reports as undecodable does not make the reading fail: the error above is
    // still kNone, and a caller has to look at this field as well.
    EXPECT_EQ(read.image.undecodableChunk, 0x80000007u);
}

}  // namespace udifimagetest
