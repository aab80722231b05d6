/*
 * Writes the volume-level sectors of a UDF image into memory: a small ISO 9660 volume with a
 * readme, the recognition sequence, the volume descriptors, the integrity descriptor, the anchor
 * and the file set descriptor. Positions in the header buffer count from the session start, while
 * the volume descriptors store absolute sectors. Tagged descriptors are cleared and tagged, then
 * filled, then closed by SetCrcTag; a later change to the covered bytes would break the CRC.
 * VolumeFacts supplies the shared values, and its three position functions keep the descriptors in
 * agreement about the partition.
 */
#include "Engine/DPMs/UDF/VolumeStructures.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/ISO9660/DirectoryRecord.h"
#include "Engine/DPMs/ISO9660/IsoDate.h"
#include "Engine/DPMs/ISO9660/PathTable.h"
#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"

namespace udf {
namespace {

using byteorder::StoreLE16;
using byteorder::StoreLE32;
using byteorder::StoreLE64;

constexpr char kLvInfo[] = "*UDF LV Info";
constexpr char kNsr02[] = "+NSR02";
constexpr char kOstaDomain[] = "*OSTA UDF Compliant";
// Together with the 16-byte tag this covers the first 512 bytes of a descriptor; the rest of the
// sector lies outside the CRC.
constexpr uint32_t kDescriptorCrcBytes = 496;
constexpr uint32_t kSequenceBytes = 16 * kSectorBytes;

// README volume, sectors relative to the session start.
constexpr uint32_t kReadmePvd = 16;
constexpr uint32_t kReadmeTerminator = 17;
constexpr uint32_t kReadmeRecognition = 18;
constexpr uint32_t kReadmeTypeL = 21;
constexpr uint32_t kReadmeTypeM = 22;
constexpr uint32_t kReadmeRoot = 23;
constexpr uint32_t kReadmeText = 24;
constexpr uint32_t kReadmeVolumeSectors = 28;
// Its ISO 9660 file identifier, with the version every ISO file identifier carries.
constexpr char kReadmeName[] = "README.TXT;1";
constexpr size_t kReadmeVolumeIdAt = 40;
constexpr size_t kReadmeVolumeIdBytes = 32;
constexpr size_t kReadmeUnsetDatesAt = 847;  // expiration and effective dates
constexpr size_t kReadmeUnsetDatesBytes = 34;
constexpr char kReadme[] = "Please read this CD in a system with UDF reader driver.";
constexpr char kBridgeSystemId[] = "CD-RTOS CD-BRIDGE";
// The directory record states kReadmeLength as the file's size, so the text cannot be edited
// without changing that constant.
static_assert(sizeof kReadme - 1 == kReadmeLength);

uint8_t* Sector(uint8_t* header, uint32_t sector) {
    return header + size_t{sector} * kSectorBytes;
}

std::span<const uint8_t> Bytes(const char* text) {
    return {reinterpret_cast<const uint8_t*>(text), std::strlen(text)};
}

// The README volume's records carry the local time with a zone byte of 0.
uint32_t Record(uint8_t* out, uint32_t extent, uint32_t length, uint8_t flags,
                std::span<const uint8_t> id, const std::tm& now) {
    iso9660::RecordFields f;
    f.extent = extent;
    f.length = length;
    f.date = now;
    f.date.tm_gmtoff = 0;
    f.flags = flags;
    f.identifier = id;
    return iso9660::WriteRecord(out, f);
}

// Lays three records back to back, each placed by the lengths returned so far. The one-byte
// identifiers 0 and 1 stand for the directory itself and its parent; both point to this same
// sector because a root is its own parent.
void WriteReadmeDirectory(uint8_t* sector, uint32_t s, const std::tm& now) {
    constexpr uint8_t self[] = {0};
    constexpr uint8_t parent[] = {1};
    uint32_t at = Record(sector, s + kReadmeRoot, kSectorBytes, iso9660::kFlagDirectory, self, now);
    at += Record(sector + at, s + kReadmeRoot, kSectorBytes, iso9660::kFlagDirectory, parent, now);
    Record(sector + at, s + kReadmeText, kReadmeLength, 0, Bytes(kReadmeName), now);
}

void WriteReadmeDescriptor(uint8_t* sector, const VolumeFacts& f, const std::tm& now) {
    constexpr uint8_t rootId[] = {0};
    uint8_t root[iso9660::kRootRecordBytes];
    Record(root, f.sessionStart + kReadmeRoot, kSectorBytes, iso9660::kFlagDirectory, rootId, now);
    iso9660::VolumeDescriptorFields v;
    v.systemId = Bytes(kBridgeSystemId);
    v.volumeId = Bytes(f.isoVolumeId.c_str());
    // The size counts from sector 0 of the disc, not from the session: a session at 10000 gives
    // 10028.
    v.volumeSpaceSize = f.sessionStart + kReadmeVolumeSectors;
    v.pathTableBytes = iso9660::PathRecordBytes(1);
    v.typeL = f.sessionStart + kReadmeTypeL;
    v.typeM = f.sessionStart + kReadmeTypeM;
    v.rootRecord = root;
    v.created = now;
    v.modified = now;
    // Has to run before the two direct writes below, which replace parts of the finished
    // descriptor.
    iso9660::WritePrimaryDescriptor(v, sector);
    // Unlike the ISO generator's, this identifier takes the whole field, and the expiration and
    // effective dates stay unset.
    std::memcpy(sector + kReadmeVolumeIdAt, f.isoVolumeId.data(),
                std::min(f.isoVolumeId.size(), kReadmeVolumeIdBytes));
    std::memset(sector + kReadmeUnsetDatesAt, 0, kReadmeUnsetDatesBytes);
}

// Fields every descriptor of the sequence starts with: tag and sequence number.
uint8_t* StartDescriptor(uint8_t* header, uint32_t sector, uint16_t id, uint32_t number,
                         const VolumeFacts& f) {
    uint8_t* d = Sector(header, sector);
    std::memset(d, 0, kSectorBytes);
    InitSetTag(d, id, f.sessionStart + sector);
    StoreLE32(d + 16, number);
    return d;
}

void WritePrimaryVolume(uint8_t* d, const VolumeFacts& f) {
    // This field is only 32 bytes, so a long volume identifier is cut to 31 here, while the
    // 128-byte fields in the other descriptors keep up to 127.
    SetDstring(d + 24, 32, f.volumeId);
    // Volume 1 of a set of 1, followed by the interchange level and its maximum.
    StoreLE16(d + 56, 1);
    StoreLE16(d + 58, 1);
    StoreLE16(d + 60, 2);
    StoreLE16(d + 62, f.profile.dvdVideo ? 2 : 3);
    // Bit 0 in both character set lists names CS0, the set that SetCharspec describes.
    StoreLE32(d + 64, 1);
    StoreLE32(d + 68, 1);
    SetDstring(d + 72, 128, f.volumeSetId);
    SetCharspec(d + 200);
    SetCharspec(d + 264);
    LocalTimeToTimeStamp(d + 376, f.recordingTime, f.zone);
    SetEntityID(d + 388, kImplementationId, Suffix::kImplementation, f.profile);
    SetCrcTag(d, kDescriptorCrcBytes);
}

// The three 36-byte information strings between offsets 244 and 351 stay zero.
void WriteImplementationUse(uint8_t* d, const VolumeFacts& f) {
    SetEntityID(d + 20, kLvInfo, Suffix::kUdf, f.profile);
    SetCharspec(d + 52);
    SetDstring(d + 116, 128, f.volumeId);
    SetEntityID(d + 352, kImplementationId, Suffix::kImplementation, f.profile);
    SetCrcTag(d, kDescriptorCrcBytes);
}

void WritePartition(uint8_t* d, const VolumeFacts& f) {
    StoreLE16(d + 20, 1);  // allocated
    SetEntityID(d + 24, kNsr02, Suffix::kUdf, f.profile);
    // Set after SetEntityID, which clears the flags byte of the identifier.
    if (f.profile.dvdVideo)
        d[24] = 2;
    StoreLE32(d + 184, 1);  // read-only
    StoreLE32(d + 188, f.FirstSector());
    StoreLE32(d + 192, f.PartitionLength());
    SetEntityID(d + 196, kImplementationId, Suffix::kImplementation, f.profile);
    SetCrcTag(d, kDescriptorCrcBytes);
}

void WriteLogicalVolume(uint8_t* d, const VolumeFacts& f) {
    constexpr uint32_t kMapBytes = 6;
    SetCharspec(d + 20);
    SetDstring(d + 84, 128, f.volumeId);
    StoreLE32(d + 212, kSectorBytes);
    Profile domain = f.profile;
    domain.dvdVideo = false;  // the domain flags stay in both forms
    SetEntityID(d + 216, kOstaDomain, Suffix::kDomain, domain);
    // Points to the file set descriptor and its terminator, the two sectors writePartitionDesc
    // fills, as a block number within the partition.
    SetLongAd(d + 248, 2 * kSectorBytes, f.BlockOffset());
    StoreLE32(d + 264, kMapBytes);
    StoreLE32(d + 268, 1);
    SetEntityID(d + 272, kImplementationId, Suffix::kImplementation, f.profile);
    SetExtentAd(d + 432, 2 * kSectorBytes, f.sessionStart + kIntegritySector);
    // The single partition map: type 1, 6 bytes long, volume 1, partition 0.
    d[440] = 1;
    d[441] = kMapBytes;
    StoreLE16(d + 442, 1);
    StoreLE16(d + 444, 0);
    // The map ends at offset 446, which is the 16-byte tag plus 430.
    SetCrcTag(d, 430);
}

}  // namespace

// A nonzero partitionStart is taken as it is; otherwise the partition begins behind this session's
// anchor and the reserved sectors.
uint32_t VolumeFacts::FirstSector() const {
    return partitionStart != 0 ? partitionStart : sessionStart + kAnchorSector + reserved;
}

// Both branches end the partition at the same absolute sector, sessionStart + kAnchorSector +
// partitionSectors + dataBlocks, so a change to one must be matched in the other and in
// FirstSector.
uint32_t VolumeFacts::PartitionLength() const {
    return partitionStart != 0
               ? sessionStart - partitionStart + kAnchorSector + partitionSectors + dataBlocks
               : partitionSectors + dataBlocks - reserved;
}

// The number of blocks between the partition's start and this session's own structures. With
// partitionStart 300 and a session at 10000 it is 9700 + kAnchorSector + reserved.
uint32_t VolumeFacts::BlockOffset() const {
    return partitionStart != 0 ? sessionStart + kAnchorSector + reserved - partitionStart : 0;
}

void writeVRS(uint8_t* header, const VolumeFacts& f) {
    // The bridge's dates are the image's one recording time.
    const std::tm& now = f.recordingTime;
    const uint32_t s = f.sessionStart;
    WriteReadmeDescriptor(Sector(header, kReadmePvd), f, now);
    iso9660::WriteTerminator(Sector(header, kReadmeTerminator));
    // Takes sectors 18 to 20, directly behind the ISO 9660 terminator, so a reader scanning from
    // sector 16 meets both sets of descriptors in one run.
    writeRecognition(header, kReadmeRecognition);
    constexpr uint8_t rootId[] = {0};
    const iso9660::PathTableEntry root{rootId, kReadmeRoot, 1};
    // The same one-entry table is written twice, little-endian for type L and big-endian for type
    // M.
    iso9660::WritePathTable({&root, 1}, s, false, Sector(header, kReadmeTypeL));
    iso9660::WritePathTable({&root, 1}, s, true, Sector(header, kReadmeTypeM));
    WriteReadmeDirectory(Sector(header, kReadmeRoot), s, now);
    std::memcpy(Sector(header, kReadmeText), kReadme, sizeof kReadme);
}

// These sectors have no tag or CRC: byte 0 is the type 0, the five-character identifier follows,
// and byte 6 is the version.
void writeRecognition(uint8_t* header, uint32_t firstSector) {
    const char* ids[] = {"BEA01", "NSR02", "TEA01"};
    for (uint32_t i = 0; i < 3; ++i) {
        uint8_t* d = Sector(header, firstSector + i);
        std::memset(d, 0, kSectorBytes);
        std::memcpy(d + 1, ids[i], 5);
        d[6] = 1;
    }
}

// Fills six sectors from `first`. A second sequence has to be generated rather than copied,
// because each tag holds its own sector number and the checksum covers it.
void writeVDSE(uint8_t* header, uint32_t first, const VolumeFacts& f) {
    WritePrimaryVolume(StartDescriptor(header, first, kPrimaryVolume, 0, f), f);
    WriteImplementationUse(StartDescriptor(header, first + 1, kImplementationUse, 1, f), f);
    WritePartition(StartDescriptor(header, first + 2, kPartition, 2, f), f);
    WriteLogicalVolume(StartDescriptor(header, first + 3, kLogicalVolume, 3, f), f);
    // With no extents listed, the descriptor ends after its sequence number and a zero count,
    // hence 8 bytes.
    SetCrcTag(StartDescriptor(header, first + 4, kUnallocatedSpace, 4, f), 8);
    uint8_t* terminator = StartDescriptor(header, first + 5, kTerminating, 0, f);
    SetCrcTag(terminator, kDescriptorCrcBytes);
}

void writeLVIS(uint8_t* header, const VolumeFacts& f) {
    uint8_t* d = StartDescriptor(header, kIntegritySector, kIntegrity, 0, f);
    // Overwrites the sequence number StartDescriptor put at offset 16, where this descriptor has
    // its time.
    LocalTimeToTimeStamp(d + 16, f.recordingTime, f.zone);
    StoreLE32(d + 28, 1);  // closed
    StoreLE64(d + 40, f.nextUniqueID);
    // One partition, 48 bytes of implementation use, no free space, and then the partition's size.
    StoreLE32(d + 72, 1);
    StoreLE32(d + 76, 48);
    StoreLE32(d + 80, 0);
    StoreLE32(d + 84, f.PartitionLength());
    SetEntityID(d + 88, kImplementationId, Suffix::kImplementation, f.profile);
    StoreLE32(d + 120, f.files);
    StoreLE32(d + 124, f.directories);
    // The lowest revision needed to read, the lowest needed to write and the highest that has
    // written the volume.
    StoreLE16(d + 128, f.profile.revision);
    StoreLE16(d + 130, f.profile.revision);
    StoreLE16(d + 132, f.profile.revision);
    // The implementation use runs from offset 88 to 135, and 16 + 120 ends at the same byte.
    SetCrcTag(d, 120);
    SetCrcTag(StartDescriptor(header, kIntegritySector + 1, kTerminating, 0, f),
              kDescriptorCrcBytes);
}

// `location` goes into the tag unchanged, so it must be the absolute sector where the anchor will
// lie.
void writeAVDP(uint8_t* sector, uint32_t location, const VolumeFacts& f) {
    std::memset(sector, 0, kSectorBytes);
    InitSetTag(sector, kAnchor, location);
    // Announces 16 sectors, or 32768 bytes, for each sequence, although writeVDSE fills only the
    // first six.
    SetExtentAd(sector + 16, kSequenceBytes, f.sessionStart + kMainSequence);
    SetExtentAd(sector + 24, kSequenceBytes, f.sessionStart + kReserveSequence);
    SetCrcTag(sector, kDescriptorCrcBytes);
}

// Does not use StartDescriptor, because tags inside the partition carry block numbers counted from
// the partition's start, not absolute sectors.
void writePartitionDesc(uint8_t* sectors, uint32_t rootBlock, const VolumeFacts& f) {
    const uint32_t k = f.BlockOffset();
    uint8_t* d = sectors;
    std::memset(d, 0, 2 * kSectorBytes);
    InitSetTag(d, kFileSet, k);
    LocalTimeToTimeStamp(d + 16, f.recordingTime, f.zone);
    StoreLE16(d + 28, 3);
    StoreLE16(d + 30, 3);
    StoreLE32(d + 32, 1);
    StoreLE32(d + 36, 1);
    SetCharspec(d + 48);
    SetDstring(d + 112, 128, f.volumeId);
    SetCharspec(d + 240);
    SetDstring(d + 304, 32, f.volumeId);
    // `rootBlock` is counted without the offset: block 2 with k = 9700 is recorded as 9702.
    SetLongAd(d + 400, kSectorBytes, k + rootBlock);
    Profile domain = f.profile;
    domain.dvdVideo = false;
    SetEntityID(d + 416, kOstaDomain, Suffix::kDomain, domain);
    // Offset 26 of the identifier is suffix byte 2, where SetEntityID has just put the
    // write-protect flags; they must be cleared before the CRC is taken.
    if (f.profile.dvdVideo)
        d[416 + 26] = 0;  // no domain flags here in the DVD-Video form
    SetCrcTag(d, kDescriptorCrcBytes);
    uint8_t* terminator = sectors + kSectorBytes;
    InitSetTag(terminator, kTerminating, k + 1);
    SetCrcTag(terminator, kDescriptorCrcBytes);
}

}  // namespace udf
