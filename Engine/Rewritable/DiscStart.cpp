/*
 * Recognises the file systems in a disc's first 64 KB and patches that buffer in memory for an
 * appended session. FirstSessionKinds tells the caller which patch applies; ExtendPartitionMap and
 * ReplaceVolumeDescriptors then edit the same buffer, while MakeDiscAnchor works on a separate
 * anchor sector. Nothing here touches the drive, so the caller writes the result back.
 */
#include "Engine/Rewritable/DiscStart.h"

#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"

namespace engine::rewritable {
namespace {

using byteorder::LoadBE16;
using byteorder::LoadBE32;
using byteorder::StoreBE32;

constexpr uint32_t kFirstDescriptor = 16;
constexpr uint32_t kLastDescriptor = 24;
constexpr uint32_t kLastRecognitionCandidate = 25;

constexpr size_t kMapBlock = 512;
constexpr uint32_t kMapBlocksPerSector = kSectorBytes / kMapBlock;
constexpr size_t kLastEntry = 35;  // entries 1 to 35 fit in front of the HFS partition
constexpr uint16_t kEntrySignature = 0x504D;
constexpr uint32_t kHfsPartitionOffset = 36;  // the session's own map in front of its volume
constexpr size_t kMapCount = 4, kPhysicalStart = 8, kBlockCount = 12, kDataCount = 84;

bool IsDescriptor(const uint8_t* sector) {
    return std::memcmp(sector + 1, "CD001", 5) == 0;
}

const uint8_t* Sector(const uint8_t* start, uint32_t n) {
    return start + size_t{n} * kSectorBytes;
}

// Sector 16 must be a primary descriptor (type 1). From sector 17 on, the first sector without
// "CD001" decides: descriptors in 16 and 17 and "BEA01" in 18 give kKindUdf, anything else in 18
// gives kKindIsoOnly. A run of descriptors through sector 25 also counts as ISO only.
uint32_t IsoKind(const uint8_t* start) {
    const uint8_t* pvd = Sector(start, kFirstDescriptor);
    if (pvd[0] != 1 || !IsDescriptor(pvd))
        return 0;
    for (uint32_t n = kFirstDescriptor + 1; n <= kLastRecognitionCandidate; ++n) {
        const uint8_t* s = Sector(start, n);
        if (IsDescriptor(s))
            continue;
        return s[0] == 0 && std::memcmp(s + 1, "BEA01", 5) == 0 ? kKindUdf : kKindIsoOnly;
    }
    return kKindIsoOnly;
}

void Increment(uint8_t* field) {
    StoreBE32(field, LoadBE32(field) + 1);
}

}  // namespace

uint32_t FirstSessionKinds(const uint8_t* start) {
    uint32_t kinds = 0;
    const uint16_t volume = LoadBE16(start + 1024);
    // The two Apple bits exclude each other, and a partition map or HFS+ goes before plain HFS.
    // The ISO or UDF bit is found separately, so a hybrid disc shows one of each group.
    if (LoadBE16(start) == 0x4552 || volume == 0x482B)
        kinds |= kKindAppleMap;
    else if (volume == 0x4244)
        kinds |= kKindHfs;
    return kinds | IsoKind(start);
}

bool ExtendPartitionMap(uint8_t* start, uint32_t startLBA, uint32_t blocks) {
    if (LoadBE16(start) != 0x4552 || LoadBE16(start + kMapBlock) != kEntrySignature)
        return false;
    // The map counts in 512-byte blocks, four to a sector: a session of 500 blocks at 1000 gives a
    // device size of 6000.
    StoreBE32(start + 4,
              static_cast<uint32_t>((uint64_t{startLBA} + blocks) * kMapBlocksPerSector));
    uint8_t* map = start + kMapBlock;
    for (size_t field : {kMapCount, kBlockCount, kDataCount})
        Increment(map + field);
    // Entry 1 was checked above, so there is always an entry in front of `added` to copy. The copy
    // is made after the loop raised the map counts and so carries the new count already.
    size_t entry = 2;
    for (; entry <= kLastEntry; ++entry) {
        uint8_t* e = start + entry * kMapBlock;
        if (LoadBE16(e) != kEntrySignature)
            break;
        Increment(e + kMapCount);
    }
    if (entry > kLastEntry)
        return true;  // the map is full
    uint8_t* added = start + entry * kMapBlock;
    std::memcpy(added, added - kMapBlock, kMapBlock);
    const uint64_t sessionBlocks = uint64_t{blocks} * kMapBlocksPerSector;
    // A session of 9 sectors or fewer leaves no room behind its own 36 map blocks; the size
    // becomes 0 instead of wrapping. 500 sectors at 1000 give 1964 blocks from block 4036.
    const uint32_t hfsBlocks = static_cast<uint32_t>(
        sessionBlocks > kHfsPartitionOffset ? sessionBlocks - kHfsPartitionOffset : 0);
    StoreBE32(
        added + kPhysicalStart,
        static_cast<uint32_t>(uint64_t{startLBA} * kMapBlocksPerSector + kHfsPartitionOffset));
    StoreBE32(added + kBlockCount, hfsBlocks);
    StoreBE32(added + kDataCount, hfsBlocks);
    return true;
}

uint32_t ReplaceVolumeDescriptors(uint8_t* start, const uint8_t* descriptors, size_t bytes) {
    // The division drops a partial last sector, and at most nine sectors are taken, so the copy
    // ends with sector 24.
    const size_t available =
        std::min<size_t>(bytes / kSectorBytes, kLastDescriptor - kFirstDescriptor + 1);
    uint32_t replaced = 0;
    for (; replaced < available; ++replaced) {
        const uint8_t* from = descriptors + size_t{replaced} * kSectorBytes;
        if (!IsDescriptor(from))
            break;
        std::memcpy(start + size_t{kFirstDescriptor + replaced} * kSectorBytes, from, kSectorBytes);
    }
    return replaced;
}

void MakeDiscAnchor(uint8_t* anchor) {
    constexpr size_t kTagBytes = 16, kChecksum = 4, kLocation = 12;
    byteorder::StoreLE32(anchor + kLocation, kUdfAnchorSector);
    // The sum runs modulo 256 over the 15 other tag bytes. The location is among them and has to
    // be stored first.
    uint8_t sum = 0;
    for (size_t i = 0; i < kTagBytes; ++i) {
        if (i != kChecksum)
            sum = static_cast<uint8_t>(sum + anchor[i]);
    }
    anchor[kChecksum] = sum;
}

}  // namespace engine::rewritable
