#include "Engine/DPMs/ISO9660/DirectoryRecord.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/ISO9660/IsoDate.h"

namespace iso9660 {
namespace {

uint32_t FixedPartBytes(uint32_t identifierLength) {
    uint32_t n = kRecordFixedBytes + identifierLength;
    return n + (n & 1);  // even identifiers get a pad byte
}

void AppendXA(uint8_t* record, uint16_t attributes) {
    uint8_t* field = record + record[0];
    std::memset(field, 0, kXAFieldBytes);
    byteorder::StoreBE16(field + 4, attributes);
    field[6] = 'X';
    field[7] = 'A';
    record[0] = static_cast<uint8_t>(record[0] + kXAFieldBytes);
}

}  // namespace

uint32_t CountADirRecSize(uint16_t identifierLength, bool withApple, bool folderOrDot,
                          const RecordOptions& options) {
    uint32_t size = FixedPartBytes(identifierLength);
    if (options.xa)
        size += kXAFieldBytes;
    if (withApple)
        size += kAppleFieldBytes;
    if (options.bridge && !folderOrDot)
        size += kBridgeFieldBytes;
    return size;
}

uint32_t Round_Up(uint32_t offset, uint32_t sectorSize, uint32_t recordSize) {
    uint32_t rest = sectorSize - offset % sectorSize;
    if (rest < recordSize)
        offset += rest;
    return offset + recordSize;
}

uint32_t RecordStart(uint32_t offset, uint32_t recordSize) {
    return Round_Up(offset, kSectorBytes, recordSize) - recordSize;
}

uint32_t WriteRecord(uint8_t* out, const RecordFields& fields) {
    const uint32_t idLength = static_cast<uint32_t>(fields.identifier.size());
    const uint32_t fixed = FixedPartBytes(idLength);
    std::memset(out, 0, fixed);
    out[0] = static_cast<uint8_t>(fixed);
    byteorder::StoreBoth32(out + 2, fields.extent);
    byteorder::StoreBoth32(out + 10, fields.length);
    WriteRecordDate(fields.date, out + 18);
    out[25] = fields.flags;
    byteorder::StoreBoth16(out + 28, 1);
    out[32] = static_cast<uint8_t>(idLength);
    if (idLength)
        std::memcpy(out + 33, fields.identifier.data(), idLength);
    if (fields.withXA)
        AppendXA(out, fields.xaAttributes);
    if (fields.apple)
        AddAppleExtensions(out, *fields.apple);
    if (fields.bridge)
        AppendCGMS(out);
    return out[0];
}

void AddAppleExtensions(uint8_t* record, const AppleInfo& info) {
    uint8_t* field = record + record[0];
    field[0] = 'A';
    field[1] = 'A';
    field[2] = kAppleFieldBytes;
    field[3] = 2;
    byteorder::StoreBE32(field + 4, info.fileType);
    byteorder::StoreBE32(field + 8, info.creator);
    // Low byte first, unlike type and creator: readers of earlier sessions expect it so.
    byteorder::StoreLE16(field + 12, info.finderFlags);
    record[0] = static_cast<uint8_t>(record[0] + kAppleFieldBytes);
}

void AppendCGMS(uint8_t* record) {
    std::memset(record + record[0], 0, kBridgeFieldBytes);
    record[0] = static_cast<uint8_t>(record[0] + kBridgeFieldBytes);
}

}  // namespace iso9660
