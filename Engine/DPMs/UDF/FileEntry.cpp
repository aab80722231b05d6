/*
 * Builds the on-disc record of a file or folder in a caller's buffer. Fixed fields come first,
 * then the extended attributes of the DVD-Video form, then either extents or a folder's identifier
 * descriptors. Block numbers come from the partition plan, so planning must be finished and its
 * sizes must match what is written here. Each descriptor gets its checksum last, once the bytes it
 * covers are in place.
 */
#include "Engine/DPMs/UDF/FileEntry.h"

#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/FileTree/FS_Node.h"

namespace udf {
namespace {

using byteorder::StoreLE16;
using byteorder::StoreLE32;
using byteorder::StoreLE64;

constexpr uint8_t kFileTypeFolder = 4;
constexpr uint8_t kFileTypeFile = 5;
constexpr uint16_t kIcbLongAd = 1;
constexpr uint16_t kIcbEmbedded = 3;
constexpr uint16_t kIcbDvdVideo = 0x210;  // short_ad, non-relocatable, contiguous
constexpr uint32_t kFolderPermissions = 0x14A5;
constexpr uint32_t kReadOnlyFilePermissions = 0x1084;
constexpr uint8_t kCharacteristicFolder = 0x02;
constexpr uint8_t kCharacteristicParent = 0x08;
constexpr uint32_t kFreeEaSpaceBytes = 52;
constexpr uint32_t kCgmsBytes = 56;
constexpr uint32_t kImplementationAttribute = 2048;

uint32_t AdBytes(bool dvdVideo) {
    return dvdVideo ? kShortAdBytes : kLongAdBytes;
}

uint32_t EaBytes(bool dvdVideo) {
    return dvdVideo ? kDvdVideoEaBytes : 0;
}

void SetAd(uint8_t* out, uint32_t length, uint32_t block, bool dvdVideo) {
    if (dvdVideo)
        SetShortAd(out, length, block);
    else
        SetLongAd(out, length, block);
}

// 48 bytes of at most 255 add up to 12240, so the 16-bit result drops nothing for the headers
// summed here.
uint16_t HeaderChecksum(const uint8_t* from, uint32_t bytes) {
    uint32_t sum = 0;
    for (uint32_t i = 0; i < bytes; ++i)
        sum += from[i];
    return static_cast<uint16_t>(sum);
}

// One implementation attribute: header, regid, checksum of the 48 bytes before it.
void ImplementationAttribute(uint8_t* a, uint32_t length, uint32_t useLength, const char* id) {
    StoreLE32(a, kImplementationAttribute);
    a[4] = 1;
    StoreLE32(a + 8, length);
    StoreLE32(a + 12, useLength);
    SetEntityID(a + 16, id, Suffix::kUdf, Profile{0x0102, true});
    StoreLE16(a + 48, HeaderChecksum(a, 48));
}

// One identifier descriptor at `out`; returns its size.
uint32_t WriteFID(uint8_t* out, uint32_t tagLocation, uint8_t characteristics,
                  const Identifier& name, uint32_t icbBlock) {
    // Clearing the whole size first leaves the padding after the name zero, and the checksum
    // covers that padding too.
    const uint32_t size = FidBytes(static_cast<uint32_t>(name.size()));
    std::memset(out, 0, size);
    InitSetTag(out, kFileIdentifier, tagLocation);
    StoreLE16(out + 16, 1);
    out[18] = characteristics;
    out[19] = static_cast<uint8_t>(name.size());
    SetLongAd(out + 20, kSectorBytes, icbBlock);
    // The parent entry has no name, and an empty container may give a null pointer, which memcpy
    // must not get.
    if (!name.empty())
        std::memcpy(out + 38, name.data(), name.size());
    SetCrcTag(out, static_cast<uint16_t>(size - kTagBytes));
    return size;
}

// The parent entry, then one per child in the folder's order. Inside an entry every tag
// says the entry's block; in sectors of their own, the block the descriptor starts in.
void WriteFIDForFolder(FS_Node* folder, uint8_t* out, uint32_t block, bool inside,
                       const EntryContext& c) {
    const PartitionPlan& plan = *c.plan;
    // The root has no parent and names itself instead.
    const FS_Node* parent = folder->GetParent() ? folder->GetParent() : folder;
    uint32_t offset = 0;
    // In sectors of their own, a descriptor starting at offset 2100 is tagged with block + 1,
    // since 2100 / 2048 is 1.
    auto location = [&] { return inside ? block : block + offset / kSectorBytes; };
    offset += WriteFID(out, location(), kCharacteristicParent | kCharacteristicFolder, {},
                       c.blockOffset + plan.Of(parent).feBlock);
    // Entries are written as they stream: an item added to the tree since planning is left
    // out, so the folder keeps the descriptors it was planned with.
    for (const auto& [title, child] : folder->GetChildren()) {
        const ItemPlan* item = plan.Find(child);
        if (item == nullptr)
            continue;
        offset += WriteFID(out + offset, location(), child->IsFolder() ? kCharacteristicFolder : 0,
                           item->identifier, c.blockOffset + item->feBlock);
    }
}

// The extents of a file, each at most kMaxExtentBytes; returns their bytes.
uint32_t WriteFileExtents(uint8_t* out, const FileData& data, bool dvdVideo) {
    // A file one byte over the extent limit gets two extents, the second of one byte. Dividing the
    // last piece may round down, which does no harm as no extent follows it. An empty file still
    // gets one extent of length 0.
    const uint32_t count = ExtentCount(data.bytes);
    uint64_t left = data.bytes;
    uint32_t block = data.firstBlock;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(left, kMaxExtentBytes));
        SetAd(out + i * AdBytes(dvdVideo), piece, block, dvdVideo);
        left -= piece;
        block += piece / kSectorBytes;
    }
    return count * AdBytes(dvdVideo);
}

std::tm DateOr(const std::tm* date) {
    return date ? *date : std::tm{};
}

}  // namespace

uint32_t ExtentCount(uint64_t bytes) {
    return std::max<uint32_t>(
        1, static_cast<uint32_t>((bytes + kMaxExtentBytes - 1) / kMaxExtentBytes));
}

uint64_t LargestOneEntryFile(bool dvdVideo) {
    // The plain form has 2048 - 176 = 1872 bytes for descriptors; the DVD-Video form also gives up
    // 132 for attributes, leaving 1740. The result is one byte short of filling every extent.
    const uint32_t room = kSectorBytes - kFileEntryFixedBytes - EaBytes(dvdVideo);
    return uint64_t{room / AdBytes(dvdVideo)} * kMaxExtentBytes - 1;
}

uint32_t SetDVDVideoExtendedAttribute(uint8_t* out, uint8_t cgms, uint32_t tagLocation) {
    std::memset(out, 0, kDvdVideoEaBytes);
    InitSetTag(out, kExtendedAttributeHeader, tagLocation);
    // The implementation attributes begin right after this 24-byte header. The second location
    // equals the total length, so no application attributes follow. The parts add up: 24 + 52 + 56
    // = 132.
    StoreLE32(out + 16, 24);
    StoreLE32(out + 20, kDvdVideoEaBytes);
    ImplementationAttribute(out + 24, kFreeEaSpaceBytes, 4, "*UDF FreeEASpace");
    ImplementationAttribute(out + 76, kCgmsBytes, 8, "*UDF DVD CGMS Info");
    // Byte 50 of the second attribute (76 + 50), just past its checksum, so setting it leaves that
    // checksum valid.
    out[126] = cgms;
    SetCrcTag(out, 8);
    return kDvdVideoEaBytes;
}

// For a folder whose descriptors lie outside the entry, the buffer must also hold the sectors
// after the first. Those are not cleared here, so the caller must pass them zeroed.
void WritePHStuffsForThisNode(uint8_t* fe, FS_Node* node, uint64_t uniqueID, const FileData& data,
                              const EntryContext& c) {
    const bool dvd = c.profile.dvdVideo;
    const PartitionPlan& plan = *c.plan;
    const ItemPlan& item = plan.Of(node);
    const bool folder = node->IsFolder();
    const bool inside = folder && plan.FidsInEntry(node, dvd);
    const uint32_t block = c.blockOffset + item.feBlock;
    std::memset(fe, 0, kSectorBytes);
    InitSetTag(fe, kFileEntry, block);

    StoreLE16(fe + 20, 4);  // strategy type
    StoreLE16(fe + 24, 1);  // maximum entries
    fe[27] = folder ? kFileTypeFolder : kFileTypeFile;
    StoreLE16(fe + 34, dvd ? kIcbDvdVideo : inside ? kIcbEmbedded : kIcbLongAd);
    StoreLE32(fe + 36, 0xFFFFFFFF);
    StoreLE32(fe + 40, 0xFFFFFFFF);
    const bool readOnlyFiles = dvd || c.profile.revision == 0x0102;
    StoreLE32(fe + 44, folder || !readOnlyFiles ? kFolderPermissions : kReadOnlyFilePermissions);
    StoreLE16(fe + 48, static_cast<uint16_t>(folder ? item.linkCount : 1));
    const uint64_t length = folder ? item.fidBytes : data.bytes;
    StoreLE64(fe + 56, length);
    // Embedded descriptors occupy no sectors besides the entry's own, hence 0 recorded blocks.
    StoreLE64(fe + 64, inside ? 0 : SectorsFor(length));
    const std::tm modified = DateOr(node->modifiedDate());
    LocalTimeToTimeStamp(fe + 72, modified, c.zone);
    LocalTimeToTimeStamp(fe + 84, modified, c.zone);
    LocalTimeToTimeStamp(fe + 96, DateOr(node->creationDate()), c.zone);
    StoreLE32(fe + 108, dvd ? 1 : 0);
    SetEntityID(fe + 128, kImplementationId, Suffix::kImplementation, c.profile);
    StoreLE64(fe + 160, uniqueID);
    const uint32_t ea = dvd ? SetDVDVideoExtendedAttribute(fe + 176, 0, block) : 0;
    StoreLE32(fe + 168, ea);

    // The attribute length moves the descriptors, so the attributes have to be written before this
    // address is known.
    uint8_t* ad = fe + kFileEntryFixedBytes + ea;
    uint32_t adBytes = 0;
    if (inside) {
        adBytes = item.fidBytes;
        WriteFIDForFolder(node, ad, block, true, c);
    } else if (folder) {
        adBytes = AdBytes(dvd);
        SetAd(ad, item.fidBytes, block + 1, dvd);
        WriteFIDForFolder(node, fe + kSectorBytes, block + 1, false, c);
    } else {
        adBytes = WriteFileExtents(ad, data, dvd);
    }
    StoreLE32(fe + 172, adBytes);
    // Must come last. The length leaves out the tag: a DVD-Video file with one extent has 160 +
    // 132 + 8 = 300 bytes covered.
    SetCrcTag(fe, static_cast<uint16_t>(kFileEntryFixedBytes - kTagBytes + ea + adBytes));
}

}  // namespace udf
