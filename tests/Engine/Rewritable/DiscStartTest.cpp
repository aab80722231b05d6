// The disc-start patches on buffers: which first session is found, the partition map grown
// for an appended session, descriptors replaced and the anchor moved to sector 256.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/Rewritable/DiscStart.h"

namespace {

using namespace engine::rewritable;
using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::StoreBE16;
using byteorder::StoreBE32;

using Start = std::vector<uint8_t>;

// Points into the vector's own storage, so the result holds only until the vector is resized or
// destroyed. There is no bounds check: `n` has to lie inside the buffer handed in, which is the
// disc start in some tests and a 20-sector header area in another.
uint8_t* SectorOf(Start& s, uint32_t n) {
    return s.data() + size_t{n} * kSectorBytes;
}

// Writes bytes 0 to 5 only: the type, then the five identifier characters without a terminator.
// The rest of the sector keeps its fill. `id` needs at least five characters, as the copy length
// is fixed.
void Descriptor(Start& s, uint32_t sector, uint8_t type, const char* id = "CD001") {
    SectorOf(s, sector)[0] = type;
    std::memcpy(SectorOf(s, sector) + 1, id, 5);
}

// A driver descriptor over `deviceBlocks` and `entries` map entries: the map, then HFS
// partitions (the last from block 36 to the device's end).
Start AppleMap(uint32_t deviceBlocks, int entries) {
    Start s(kDiscStartBytes);
    StoreBE16(s.data(), 0x4552);
    StoreBE32(s.data() + 4, deviceBlocks);
    // Entry i lies in 512-byte block i, since block 0 holds the driver descriptor. Each entry
    // repeats the number of entries at offset 4, which is why growing the map by one means
    // touching all of them.
    for (int i = 1; i <= entries; ++i) {
        uint8_t* e = s.data() + 512 * i;
        StoreBE16(e, 0x504D);
        StoreBE32(e + 4, static_cast<uint32_t>(entries));
        // Entry 1 describes the map and is as long as it has entries. The others start at block 36
        // and reach the device's end: 200000 device blocks give a length of 199964. `deviceBlocks`
        // must be at least 36, or the unsigned subtraction wraps.
        StoreBE32(e + 8, i == 1 ? 1 : 36);
        const uint32_t blocks = i == 1 ? entries : deviceBlocks - 36;
        StoreBE32(e + 12, blocks);
        StoreBE32(e + 84, blocks);
        std::strcpy(reinterpret_cast<char*>(e + 48), i == 1 ? "Apple_partition_map" : "Apple_HFS");
    }
    StoreBE16(s.data() + 1024 + 512 * entries, 0);
    return s;
}

// A case writes its marks into a zeroed buffer and names the exact set of kinds expected, so a
// kind reported in addition fails as well as a missing one.
TEST(DiscStartTest, FirstSessionKinds) {
    struct Case {
        const char* name;
        void (*make)(Start&);
        uint32_t kinds;
    };
    const Case cases[] = {
        {"nothing", [](Start&) {}, 0},
        {"map", [](Start& s) { StoreBE16(s.data(), 0x4552); }, kKindAppleMap},
        {"bare HFS+", [](Start& s) { StoreBE16(s.data() + 1024, 0x482B); }, kKindAppleMap},
        {"bare HFS", [](Start& s) { StoreBE16(s.data() + 1024, 0x4244); }, kKindHfs},
        {"map over HFS",
         [](Start& s) {
             // Both signatures are present, at byte 0 and at byte 1024, and the map has to win
             // alone: the HFS kind is not added to it.
             StoreBE16(s.data(), 0x4552);
             StoreBE16(s.data() + 1024, 0x4244);
         },
         kKindAppleMap},
        {"ISO", [](Start& s) { Descriptor(s, 16, 1), Descriptor(s, 17, 255); }, kKindIsoOnly},
        {"UDF bridge",
         [](Start& s) {
             // The recognition sector must directly follow the descriptor set, here sector 18
             // after the terminator in 17. The answer is then UDF instead of ISO only, not both.
             Descriptor(s, 16, 1), Descriptor(s, 17, 255), Descriptor(s, 18, 0, "BEA01");
         },
         kKindUdf},
        {"recognition not right after the set",
         [](Start& s) { Descriptor(s, 16, 1), Descriptor(s, 18, 0, "BEA01"); }, kKindIsoOnly},
        {"descriptors up to 25",
         [](Start& s) {
             // Sectors 16 to 25 hold ten descriptors without a terminator. The BEA01 in sector 26
             // does follow them directly, yet is expected not to count, which pins where the
             // search stops.
             for (uint32_t n = 16; n <= 25; ++n)
                 Descriptor(s, n, n == 16 ? 1 : 2);
             Descriptor(s, 26, 0, "BEA01");
         },
         kKindIsoOnly},
        {"no primary descriptor",
         [](Start& s) { Descriptor(s, 16, 2), Descriptor(s, 17, 0, "BEA01"); }, 0},
        {"hybrid",
         [](Start& s) {
             // The map and the ISO volume are judged independently, so their flags are combined.
             StoreBE16(s.data(), 0x4552);
             Descriptor(s, 16, 1);
         },
         kKindAppleMap | kKindIsoOnly},
    };
    for (const Case& c : cases) {
        Start s(kDiscStartBytes);
        c.make(s);
        EXPECT_EQ(FirstSessionKinds(s.data()), c.kinds) << c.name;
    }
}

TEST(DiscStartTest, MapGainsAnEntryForTheAppendedSession) {
    // The map counts 512-byte blocks while the session arguments count 2048-byte sectors, hence
    // the factor 4: 50000 sectors are 200000 blocks.
    Start s = AppleMap(50000 * 4, 2);
    ASSERT_TRUE(ExtendPartitionMap(s.data(), 50000, 20000));
    // The device now ends where the appended session does: (50000 + 20000) * 4 = 280000.
    EXPECT_EQ(LoadBE32(s.data() + 4), 280000u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(LoadBE32(s.data() + 512 * i + 4), 3u) << "entry " << i;
    // Entry 1 covers the map itself, so both of its length fields have to follow the new entry
    // count.
    const uint8_t* map = s.data() + 512;
    EXPECT_EQ(LoadBE32(map + 12), 3u);
    EXPECT_EQ(LoadBE32(map + 84), 3u);
    const uint8_t* third = s.data() + 1536;
    EXPECT_EQ(LoadBE16(third), 0x504D);
    // The new partition skips the first 36 blocks of its session, as the first one does: 50000 * 4
    // + 36 = 200036, with 20000 * 4 - 36 = 79964 blocks left.
    EXPECT_EQ(LoadBE32(third + 8), 200036u);
    EXPECT_EQ(LoadBE32(third + 12), 79964u);
    EXPECT_EQ(LoadBE32(third + 84), 79964u);
    EXPECT_STREQ(reinterpret_cast<const char*>(third + 48), "Apple_HFS");
    EXPECT_EQ(LoadBE32(s.data() + 1024 + 8), 36u) << "the first session's entry stays";
}

// With 35 entries the map fills blocks 1 to 35, and block 36 is where the partitions begin. The
// counts still rise to 36, but an entry written there would overwrite the volume, so the bytes
// from 512 * 36 on must stay as they were.
TEST(DiscStartTest, FullMapGetsItsCountsAlone) {
    Start s = AppleMap(1000, 35);
    const Start before = s;
    ASSERT_TRUE(ExtendPartitionMap(s.data(), 1000, 500));
    EXPECT_EQ(LoadBE32(s.data() + 512 + 4), 36u);
    EXPECT_EQ(LoadBE32(s.data() + 512 * 35 + 4), 36u);
    EXPECT_EQ(LoadBE16(s.data() + 512 * 36), 0u) << "no 36th entry";
    EXPECT_TRUE(std::equal(before.begin() + 512 * 36, before.end(), s.begin() + 512 * 36));
}

TEST(DiscStartTest, VolumesWithoutAMapAreNotTouched) {
    // FirstSessionKinds reports 0x482B without a driver descriptor as an Apple map too, so a
    // caller going by the kinds can arrive here with no map to extend. The call must then return
    // false and leave the buffer alone.
    for (uint16_t signature : {0x482B, 0x4244}) {
        Start s(kDiscStartBytes);
        StoreBE16(s.data() + 1024, signature);
        const Start before = s;
        EXPECT_FALSE(ExtendPartitionMap(s.data(), 50000, 20000)) << signature;
        EXPECT_EQ(s, before) << signature;
    }
}

TEST(DiscStartTest, DescriptorsReplacedUpToTheFirstOther) {
    struct Case {
        uint32_t newDescriptors;  // then a path table
        size_t bytes;
        uint32_t replaced;
    };
    // Three limits end the replacement: the first sector that is no descriptor (3), the maximum of
    // nine (12 offered, 9 taken) and the length of the header area (2 sectors hold only 2 of 3).
    const Case cases[] = {{3, 20 * kSectorBytes, 3},
                          {12, 20 * kSectorBytes, 9},
                          {3, 2 * kSectorBytes, 2},
                          {0, 4 * kSectorBytes, 0}};
    for (const Case& c : cases) {
        // The two fills differ, so a sector that was copied can be told from one left alone.
        // Header sectors past `newDescriptors` keep 0x11 throughout, carry no CD001 and play the
        // path table.
        Start disc(kDiscStartBytes, 0xEE);
        Start headers(20 * kSectorBytes, 0x11);
        for (uint32_t i = 0; i < c.newDescriptors; ++i)
            Descriptor(headers, i, static_cast<uint8_t>(i + 1));
        EXPECT_EQ(ReplaceVolumeDescriptors(disc.data(), headers.data(), c.bytes), c.replaced)
            << c.newDescriptors;
        // Header sector 0 lands in disc sector 16, so disc sector n is compared with header n -
        // 16. Sectors outside the replaced run must still show the 0xEE fill, before sector 16 as
        // well as after the last descriptor.
        for (uint32_t n = 0; n < kDiscStartSectors; ++n) {
            const bool replaced = n >= 16 && n < 16 + c.replaced;
            const uint8_t* expected = replaced ? SectorOf(headers, n - 16) : nullptr;
            if (replaced)
                EXPECT_EQ(std::memcmp(SectorOf(disc, n), expected, kSectorBytes), 0) << n;
            else
                EXPECT_EQ(SectorOf(disc, n)[100], 0xEE) << n;
        }
    }
}

TEST(DiscStartTest, AnchorSaysSector256WithItsChecksum) {
    uint8_t anchor[kSectorBytes] = {};
    anchor[0] = 2;  // tag identifier 2
    anchor[2] = 2;  // descriptor version
    // Any location other than 256 would do; it shows that the field is rewritten.
    byteorder::StoreLE32(anchor + 12, 50256);
    anchor[16] = 0x80;
    MakeDiscAnchor(anchor);
    EXPECT_EQ(byteorder::LoadLE32(anchor + 12), 256u);
    uint8_t sum = 0;
    // The checksum is the sum of the 16 tag bytes modulo 256, leaving out byte 4, where it is
    // stored itself.
    for (int i = 0; i < 16; ++i)
        sum = static_cast<uint8_t>(sum + (i == 4 ? 0 : anchor[i]));
    EXPECT_EQ(anchor[4], sum);
    EXPECT_EQ(anchor[4], 2 + 2 + 0x00 + 0x01);  // 256 = 00 01 00 00 little-endian
    EXPECT_EQ(anchor[16], 0x80) << "the body stays";
}

}  // namespace
