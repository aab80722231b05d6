#include "Engine/Device/UsedSpaceScan.h"

#include <gtest/gtest.h>

#include <functional>

#include "Base/ByteOrder.h"
#include "MediumImages.h"
#include "tests/support/TempDir.h"

namespace {

using engine::device::UsedBlocksOnMedium;
using namespace byteorder;

uint8_t* At(std::string& image, size_t offset) {
    return reinterpret_cast<uint8_t*>(image.data() + offset);
}

TEST(UsedSpaceScanTest, IsoVolumeSizeAsIsoinfoReadsIt) {
    testsupport::TempDir dir;
    const std::string image = fakes::MakeIsoImage(dir.Path(), false);
    ASSERT_GT(image.size(), 64u * 1024);
    const uint32_t expected = fakes::IsoinfoVolumeBlocks(dir.Path() / "plain.iso");
    ASSERT_GT(expected, 0u);
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), expected);
}

TEST(UsedSpaceScanTest, UdfBridgeGivesThePartitionEndEvenBelowTheIsoVolume) {
    testsupport::TempDir dir;
    const std::string image = fakes::MakeIsoImage(dir.Path(), true);
    const uint32_t partitionEnd = fakes::UdfinfoPartitionEnd(dir.Path() / "udf.iso");
    ASSERT_GT(partitionEnd, 0u);
    EXPECT_LT(partitionEnd, fakes::IsoinfoVolumeBlocks(dir.Path() / "udf.iso"));
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), partitionEnd);
}

// mkudffs writes UDF alone, its recognition sequence at sector 16 with no ISO 9660 before it:
// the disc is not blank, its partition end is what it uses.
TEST(UsedSpaceScanTest, UdfWithoutTheBridgeGivesItsPartitionEnd) {
    testsupport::TempDir dir;
    const std::string image = fakes::MakeUdfOnlyImage(dir.Path());
    const uint32_t partitionEnd = fakes::UdfinfoPartitionEnd(dir.Path() / "udf-only.img");
    ASSERT_GT(partitionEnd, 0u);
    uint32_t found = 0;
    EXPECT_EQ(engine::device::UsedBlocksOnMedium(fakes::MemoryReader(image), &found),
              partitionEnd);
    EXPECT_EQ(found, engine::device::kFoundUdf);
}

void PartitionMap(std::string& image, uint16_t blockSize, uint32_t blocks) {
    StoreBE16(At(image, 0), 0x4552);
    StoreBE16(At(image, 2), blockSize);
    StoreBE32(At(image, 4), blocks);
}

void HfsVolume(std::string& image, uint16_t allocationStart, uint32_t blockSize, uint16_t blocks) {
    StoreBE16(At(image, 1024), 0x4244);
    StoreBE16(At(image, 1042), blocks);
    StoreBE32(At(image, 1044), blockSize);
    StoreBE16(At(image, 1052), allocationStart);
}

TEST(UsedSpaceScanTest, ClassicStructuresAndTheLargestWins) {
    struct Case {
        const char* name;
        std::function<void(std::string&)> make;
        uint32_t blocks;
    } cases[] = {
        {"blank DVD+RW", [](std::string&) {}, 0},
        {"partition map of 4000 x 512 bytes", [](auto& i) { PartitionMap(i, 512, 4000); }, 1000},
        // (start x 512 + size x count + 1024 trailing bytes), rounded up to 2048
        {"HFS without room before its blocks", [](auto& i) { HfsVolume(i, 0, 1536, 300); }, 226},
        {"HFS with 4 sectors before its blocks", [](auto& i) { HfsVolume(i, 4, 1536, 300); }, 227},
        {"HFS inside a larger partition map",
         [](auto& i) {
             PartitionMap(i, 512, 4000);
             HfsVolume(i, 4, 1536, 300);
         },
         1000},
        {"HFS larger than its partition map",
         [](auto& i) {
             PartitionMap(i, 512, 4000);
             HfsVolume(i, 6, 15360, 300);
         },
         2252},
        {"HFS+ of a size beyond 32 bits",
         [](auto& i) {
             StoreBE16(At(i, 1024), 0x482B);
             StoreBE32(At(i, 1064), 0x10000);
             StoreBE32(At(i, 1068), 0x100000);
         },
         0x2000000},
    };
    for (const Case& c : cases) {
        std::string image(128 * 1024, '\0');
        c.make(image);
        EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), c.blocks) << c.name;
    }
}

TEST(UsedSpaceScanTest, HfsVolumeAsHformatLaysItOut) {
    testsupport::TempDir dir;
    for (uint32_t kib : {800u, 1600u, 4000u}) {
        const std::string image = fakes::MakeHfsImage(dir.Path(), kib);
        ASSERT_EQ(image.size(), kib * 1024u);
        EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), kib / 2) << kib << " KiB";
    }
}

TEST(UsedSpaceScanTest, UnreadableOrOversizedStructuresGiveZero) {
    testsupport::TempDir dir;
    std::string image = fakes::MakeIsoImage(dir.Path(), true);
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image.substr(0, 60 * 1024))), 0u);
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image.substr(0, 256 * 2048))),
              0u);                                         // no anchor
    StoreLE32(At(image, 256 * 2048 + 16), 64 * 1024 + 1);  // sequence above 64 KiB
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), 0u);
}

}  // namespace
