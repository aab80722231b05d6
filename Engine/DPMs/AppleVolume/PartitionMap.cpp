/*
 * Builds the first three 512-byte blocks of an image: the driver descriptor, then a map entry for
 * the map itself and one for the volume. Numbers are stored big-endian.
 */
#include "Engine/DPMs/AppleVolume/PartitionMap.h"

#include <cstring>

#include "Base/ByteOrder.h"

namespace applevolume {

namespace {

using byteorder::StoreBE16;
using byteorder::StoreBE32;

constexpr uint32_t kBlock = 512;
constexpr uint32_t kMapEntries = 2;
constexpr uint32_t kStatus = 0x33;  // valid, allocated, in use, readable
constexpr char kName[] = "VYR HFS/HFS+ Engine";

void WriteEntry(uint8_t* entry, uint32_t start, uint32_t blocks, const char* type) {
    // Bytes not written below stay zero, including those after the name.
    std::memset(entry, 0, kBlock);
    StoreBE16(entry, 0x504D);  // 'PM'
    StoreBE32(entry + 4, kMapEntries);
    StoreBE32(entry + 8, start);
    StoreBE32(entry + 12, blocks);
    std::memcpy(entry + 16, kName, sizeof kName);
    std::strncpy(reinterpret_cast<char*>(entry + 48), type, 32);
    StoreBE32(entry + 84, blocks);
    StoreBE32(entry + 88, kStatus);
}

}  // namespace

void WritePartitionMap(uint8_t* image, uint32_t imageSectors, uint16_t deviceId) {
    const uint32_t blocks = imageSectors * 4;
    std::memset(image, 0, kBlock);
    StoreBE16(image, 0x4552);  // 'ER'
    StoreBE16(image + 2, kBlock);
    StoreBE32(image + 4, blocks);
    StoreBE16(image + 8, 1);
    StoreBE16(image + 10, deviceId);
    WriteEntry(image + kBlock, 1, kMapEntries, "Apple_partition_map");
    // 0x4800 / 512 = 36: with 1000 sectors, 4000 blocks, the volume gets 3964. The image needs at
    // least 36 blocks, or the unsigned difference wraps.
    const uint32_t first = kVolumeOffset / kBlock;
    WriteEntry(image + 2 * kBlock, first, blocks - first, "Apple_HFS");
}

}  // namespace applevolume
