/*
 * Builds the big-endian bytes of HFS catalog leaf records. MakeRecord lays down the key and a
 * zeroed data part, RecordData finds that part through keyBytes, and one of the Write functions
 * fills it. Those functions store only some of the fields and rely on the zeroing for the rest.
 */
#include "Engine/DPMs/HFS/HfsRecords.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "Platform/Files/FileRef.h"

namespace hfs {

namespace {

using byteorder::StoreBE16;
using byteorder::StoreBE32;

constexpr uint32_t kKeyFixedBytes = 7;  // length, reserved, parent, name length

}  // namespace

applevolume::BTreeRecord MakeRecord(uint32_t parentId, std::string_view name,
                                    uint32_t recordBytes) {
    applevolume::BTreeRecord r;
    r.keyBytes = uint16_t(kKeyFixedBytes + name.size());
    r.bytes.assign(r.keyBytes + recordBytes, 0);
    // The length byte does not count itself: a 31-byte name gives keyBytes 38 and length 37, which
    // is kMaxKeyLength.
    r.bytes[0] = uint8_t(r.keyBytes - 1);
    StoreBE32(&r.bytes[2], parentId);
    r.bytes[6] = uint8_t(name.size());
    std::memcpy(&r.bytes[7], name.data(), name.size());
    return r;
}

uint8_t* RecordData(applevolume::BTreeRecord& record) {
    return record.bytes.data() + record.keyBytes;
}

void WriteFolder(uint8_t* d, uint16_t flags, uint16_t valence, uint32_t id, const Dates& dates) {
    d[0] = 1;
    StoreBE16(d + 2, flags);
    StoreBE16(d + 4, valence);
    StoreBE32(d + 6, id);
    StoreBE32(d + 10, dates.created);
    StoreBE32(d + 14, dates.modified);
}

void WriteFile(uint8_t* d, uint8_t flags, uint32_t id, const Dates& dates,
               const FSCatalogInfo& info) {
    d[0] = 2;
    d[2] = flags;
    StoreBE32(d + 4, info.fileType);
    StoreBE32(d + 8, info.fileCreator);
    StoreBE16(d + 12, info.finderFlags);
    StoreBE32(d + 20, id);
    StoreBE32(d + 44, dates.created);
    StoreBE32(d + 48, dates.modified);
}

// The name may have 31 bytes at most: 15 + 31 is 46, the whole of kThreadRecordBytes.
void WriteThread(uint8_t* d, uint8_t type, uint32_t parentId, std::string_view name) {
    d[0] = type;
    StoreBE32(d + 10, parentId);
    d[14] = uint8_t(name.size());
    std::memcpy(d + 15, name.data(), name.size());
}

}  // namespace hfs
