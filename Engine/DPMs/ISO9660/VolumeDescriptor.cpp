#include "Engine/DPMs/ISO9660/VolumeDescriptor.h"

#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/ISO9660/DirectoryRecord.h"
#include "Engine/DPMs/ISO9660/IsoDate.h"

namespace iso9660 {
namespace {

constexpr uint8_t kStandardId[] = {'C', 'D', '0', '0', '1'};
constexpr uint8_t kXAMark[] = {'C', 'D', '-', 'X', 'A', '0', '0', '1'};
constexpr uint8_t kUcs2Level1[] = {0x25, 0x2F, 0x40};

// Text fields of the descriptor: offset and width.
struct TextField {
    uint32_t offset;
    uint32_t bytes;
};
constexpr TextField kSystemId{8, 32};
constexpr TextField kVolumeId{40, 32};
constexpr TextField kLongIds{190, 4 * 128};  // volume set, publisher, preparer, application
constexpr TextField kVolumeSetId{190, kLongIdentifierBytes};
constexpr TextField kPublisherId{318, kLongIdentifierBytes};
constexpr TextField kPreparerId{446, kLongIdentifierBytes};
constexpr TextField kFileIds{702, 3 * 37};   // copyright, abstract, bibliographic

void FillSpaces(uint8_t* sector, TextField f, bool ucs2) {
    for (uint32_t i = 0; i < f.bytes; ++i)
        sector[f.offset + i] = (ucs2 && i % 2 == 0) ? 0 : 0x20;
}

void PutText(uint8_t* sector, TextField f, std::span<const uint8_t> text, uint32_t maxBytes) {
    if (!text.empty())
        std::memcpy(sector + f.offset, text.data(), std::min<size_t>(text.size(), maxBytes));
}

// The names both descriptors may carry; each is in the descriptor's own form already.
void PutLongIds(const VolumeDescriptorFields& fields, uint8_t* sector) {
    PutText(sector, kVolumeSetId, fields.volumeSetId, kLongIdentifierBytes);
    PutText(sector, kPublisherId, fields.publisherId, kLongIdentifierBytes);
    PutText(sector, kPreparerId, fields.preparerId, kLongIdentifierBytes);
}

void WriteCommon(const VolumeDescriptorFields& fields, uint8_t type, uint8_t* sector) {
    std::memset(sector, 0, kSectorBytes);
    sector[0] = type;
    std::memcpy(sector + 1, kStandardId, sizeof kStandardId);
    sector[6] = 1;
    byteorder::StoreBoth32(sector + 80, fields.volumeSpaceSize);
    byteorder::StoreBoth16(sector + 120, 1);
    byteorder::StoreBoth16(sector + 124, 1);
    byteorder::StoreBoth16(sector + 128, kSectorBytes);
    byteorder::StoreBoth32(sector + 132, fields.pathTableBytes);
    byteorder::StoreLE32(sector + 140, fields.typeL);
    byteorder::StoreBE32(sector + 148, fields.typeM);
    std::memcpy(sector + 156, fields.rootRecord.data(),
                std::min<size_t>(fields.rootRecord.size(), kRootRecordBytes));
    Date2MyString(fields.created, sector + 813);
    Date2MyString(fields.modified, sector + 830);
    const std::tm zero{};
    Date2MyString(zero, sector + 847);
    Date2MyString(zero, sector + 864);
    sector[881] = 1;
    if (fields.xa)
        std::memcpy(sector + 1024, kXAMark, sizeof kXAMark);
}

}  // namespace

void WritePrimaryDescriptor(const VolumeDescriptorFields& fields, uint8_t* sector) {
    WriteCommon(fields, 1, sector);
    for (TextField f : {kSystemId, kVolumeId, kLongIds, kFileIds})
        FillSpaces(sector, f, false);
    PutText(sector, kSystemId, fields.systemId, kIdentifierBytes);
    PutText(sector, kVolumeId, fields.volumeId, kMaxIsoIdentifierChars);
    PutLongIds(fields, sector);
}

void WriteJolietDescriptor(const VolumeDescriptorFields& fields, uint8_t* sector) {
    WriteCommon(fields, 2, sector);
    for (TextField f : {kSystemId, kVolumeId, kLongIds})
        FillSpaces(sector, f, true);
    for (uint32_t i = 0; i < 3; ++i)
        FillSpaces(sector, {kFileIds.offset + 37 * i, 36}, true);
    PutText(sector, kSystemId, fields.systemId, 2 * kMaxJolietIdentifierUnits);
    PutText(sector, kVolumeId, fields.volumeId, 2 * kMaxJolietIdentifierUnits);
    PutLongIds(fields, sector);
    std::memcpy(sector + 88, kUcs2Level1, sizeof kUcs2Level1);
}

void WriteTerminator(uint8_t* sector) {
    std::memset(sector, 0, kSectorBytes);
    sector[0] = 255;
    std::memcpy(sector + 1, kStandardId, sizeof kStandardId);
    sector[6] = 1;
}

}  // namespace iso9660
