#include "Engine/Device/UsedSpaceScan.h"

#include <gtest/gtest.h>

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

TEST(UsedSpaceScanTest, ClassicStructuresAndTheLargestWins) {
    std::string image(128 * 1024, '\0');
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), 0u);  // a blank DVD+RW

    StoreBE16(At(image, 0), 0x4552);  // partition map: 4000 blocks of 512 bytes
    StoreBE16(At(image, 2), 512);
    StoreBE32(At(image, 4), 4000);
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), 1000u);

    StoreBE16(At(image, 1024), 0x4244);  // HFS: 300 blocks of 1536 bytes, rounded up
    StoreBE16(At(image, 1042), 300);
    StoreBE32(At(image, 1044), 1536);
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), 1000u);
    StoreBE32(At(image, 1044), 15360);
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), 2250u);

    StoreBE16(At(image, 1024), 0x482B);  // HFS+: sizes that overflow 32 bits
    StoreBE32(At(image, 1064), 0x10000);
    StoreBE32(At(image, 1068), 0x100000);
    EXPECT_EQ(UsedBlocksOnMedium(fakes::MemoryReader(image)), 0x2000000u);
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
