/*
 * Works out how many 2048-byte blocks the file systems on a medium occupy. One read of the first
 * 64 KB decides the route: with a UDF recognition sequence the size comes from the partition
 * descriptors, reached through the anchor at sector 256, otherwise from the largest size that the
 * Apple and ISO 9660 structures state. The medium is reached only through a MediumReader, which
 * can be built over a whole-block reader. No state is kept between calls.
 */
#include "Engine/Device/UsedSpaceScan.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "Base/ByteOrder.h"

namespace engine::device {
namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::LoadLE16;
using byteorder::LoadLE32;

constexpr size_t kSector = 2048;
// Covers sectors 0 to 31, so the structures at byte 1024 and the descriptors in sectors 16 to 25
// can be examined without another read.
constexpr size_t kHeadBytes = 64 * 1024;
constexpr uint64_t kUdfAnchorOffset = 256 * kSector;
// Bounds the buffer allocated for a length that is read from the disc.
constexpr uint32_t kMaxSequenceBytes = 64 * 1024;
constexpr uint16_t kPartitionDescriptorTag = 5;

// Rounds up, so a partly used block counts: 2049 bytes give 2 blocks.
uint64_t BlocksOf(uint64_t bytes) {
    return (bytes + kSector - 1) / kSector;
}

bool IsVolumeDescriptor(const uint8_t* sector, uint8_t type, const char* id) {
    return sector[0] == type && std::memcmp(sector + 1, id, 5) == 0;
}

// The allocation blocks alone would leave out what lies before them (boot blocks, master
// directory block, bitmap) and the alternate master directory block after them.
uint64_t HfsVolumeBytes(const uint8_t* mdb) {
    constexpr uint64_t kTrailingBytes = 1024;
    // The start is given in 512-byte units. A start of 16 and 1000 allocation blocks of 4096 bytes
    // give 8192 + 4096000 + 1024 = 4105216 bytes, which is 2005 blocks after rounding up.
    const uint64_t allocationStart = uint64_t{LoadBE16(mdb + 28)} * 512;
    return allocationStart + uint64_t{LoadBE32(mdb + 20)} * LoadBE16(mdb + 18) + kTrailingBytes;
}

// Partition map, HFS+, HFS and ISO 9660 sizes, in blocks; the largest counts.
uint64_t ClassicSizes(const uint8_t* head) {
    uint64_t blocks = 0;
    if (LoadBE16(head) == 0x4552)  // "ER": driver descriptor of a partition map
        blocks = std::max(blocks, BlocksOf(uint64_t{LoadBE16(head + 2)} * LoadBE32(head + 4)));
    // HFS+ and HFS both keep their main structure at byte 1024, so one signature tells them apart
    // and at most one of the next two tests applies.
    const uint16_t volume = LoadBE16(head + 1024);
    if (volume == 0x482B)  // "H+"
        blocks =
            std::max(blocks, BlocksOf(uint64_t{LoadBE32(head + 1064)} * LoadBE32(head + 1068)));
    if (volume == 0x4244)  // "BD"
        blocks = std::max(blocks, BlocksOf(HfsVolumeBytes(head + 1024)));
    const uint8_t* pvd = head + 16 * kSector;
    if (IsVolumeDescriptor(pvd, 1, "CD001"))
        blocks = std::max(blocks, BlocksOf(uint64_t{LoadBE32(pvd + 84)} * LoadBE16(pvd + 130)));
    return blocks;
}

// The UDF recognition sequence, behind an ISO 9660 descriptor set or alone: a disc holding
// UDF without the bridge is not blank.
bool HasUdfRecognition(const uint8_t* head) {
    // Skips the ISO 9660 descriptors: with CD001 in sectors 16 and 17, BEA01 is expected in sector
    // 18. If sectors 16 to 25 all hold CD001, the search ends without UDF.
    size_t sector = 16;
    while (sector <= 25 && std::memcmp(head + sector * kSector + 1, "CD001", 5) == 0)
        ++sector;
    return sector <= 25 && IsVolumeDescriptor(head + sector * kSector, 0, "BEA01");
}

// The end of the furthest partition of the main volume descriptor sequence, in sectors.
uint64_t UdfPartitionEnd(const MediumReader& read) {
    uint8_t anchor[kSector];
    if (!read(kUdfAnchorOffset, sizeof anchor, anchor))
        return 0;
    // The anchor gives the length of the sequence in bytes but its location in sectors.
    const uint32_t length = LoadLE32(anchor + 16);
    const uint32_t location = LoadLE32(anchor + 20);
    if (length > kMaxSequenceBytes)
        return 0;
    std::vector<uint8_t> sequence(length);
    if (length > 0 && !read(uint64_t{location} * kSector, length, sequence.data()))
        return 0;
    uint64_t end = 0;
    // Steps by whole sectors and ignores a partial one at the end: a length of 5000 bytes yields
    // two descriptors.
    for (size_t at = 0; at + kSector <= sequence.size(); at += kSector) {
        const uint8_t* descriptor = sequence.data() + at;
        if (LoadLE16(descriptor) != kPartitionDescriptorTag)
            continue;
        // Start plus length, added in 64 bits: a partition at sector 272 with 100000 sectors ends
        // at 100272.
        end = std::max(end, uint64_t{LoadLE32(descriptor + 188)} + LoadLE32(descriptor + 192));
    }
    return end;
}

// The Apple bit can accompany either of the others, but UDF and ISO-only exclude each other.
uint32_t FileSystemsFound(const uint8_t* head, bool udf) {
    const uint16_t volume = LoadBE16(head + 1024);
    uint32_t found = 0;
    if (LoadBE16(head) == 0x4552 || volume == 0x482B || volume == 0x4244)
        found |= kFoundAppleVolume;
    if (udf)
        found |= kFoundUdf;
    else if (IsVolumeDescriptor(head + 16 * kSector, 1, "CD001"))
        found |= kFoundIsoOnly;
    return found;
}

uint32_t Clamp32(uint64_t blocks) {
    return static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
}

}  // namespace

// Reads the blocks that enclose the byte range and copies the wanted part out. For 2048 bytes at
// offset 1024, first is 0 and last is 2, so two blocks are read and the copy starts 1024 bytes in.
MediumReader ReaderOverBlocks(BlockReader readBlocks) {
    return [readBlocks = std::move(readBlocks)](uint64_t offset, size_t length, uint8_t* out) {
        const uint64_t first = offset / kSector;
        const uint64_t last = (offset + length + kSector - 1) / kSector;
        // The end must fit the 32-bit block addresses of the reader below; a range beyond that
        // fails instead of being cut.
        if (last > UINT32_MAX)
            return false;
        std::vector<uint8_t> blocks((last - first) * kSector);
        if (!readBlocks(static_cast<uint32_t>(first), static_cast<uint32_t>(last - first),
                        blocks.data()))
            return false;
        std::memcpy(out, blocks.data() + offset % kSector, length);
        return true;
    };
}

uint32_t UsedBlocksOnMedium(const MediumReader& read) {
    return UsedBlocksOnMedium(read, nullptr);
}

uint32_t UsedBlocksOnMedium(const MediumReader& read, uint32_t* found) {
    std::vector<uint8_t> head(kHeadBytes);
    if (!read(0, head.size(), head.data()))
        return 0;
    const bool udf = HasUdfRecognition(head.data());
    // Set before the size is known, so the bits can name a file system even when the returned size
    // is 0.
    if (found != nullptr)
        *found = FileSystemsFound(head.data(), udf);
    // With UDF present the classic sizes are not consulted, not even when the partition lookup
    // yields 0.
    if (udf)
        return Clamp32(UdfPartitionEnd(read));
    return Clamp32(ClassicSizes(head.data()));
}

}  // namespace engine::device
