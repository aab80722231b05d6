/*
 * Lays out catalog keys and record data as big-endian bytes at fixed offsets. MakeRecord builds a
 * key followed by a zeroed data area, RecordData points at that area, and the Write functions fill
 * it in. They store selected fields and count on the zeros for the rest. The caller sizes the
 * area, as the writers take a bare pointer.
 */
#include "Engine/DPMs/HFSPlus/HfsPlusRecords.h"

#include "Base/ByteOrder.h"
#include "Platform/Files/FileRef.h"

namespace hfsplus {

namespace {

using byteorder::StoreBE16;
using byteorder::StoreBE32;
using byteorder::StoreBE64;

constexpr uint32_t kKeyFixedBytes = 8;  // length, parent, name length
constexpr uint32_t kThreadFixedBytes = 10;

void StoreName(uint8_t* p, const std::u16string& name) {
    StoreBE16(p, uint16_t(name.size()));
    for (size_t i = 0; i < name.size(); ++i)
        StoreBE16(p + 2 + 2 * i, name[i]);
}

}  // namespace

applevolume::BTreeRecord MakeRecord(uint32_t parentId, const std::u16string& name,
                                    uint32_t recordBytes) {
    applevolume::BTreeRecord r;
    // For "abc" the key takes 8 + 2 * 3 = 14 bytes. The stored length leaves out its own two
    // bytes, so it is 12; for 255 units it is 516, which is kCatalogMaxKeyLength.
    r.keyBytes = uint16_t(kKeyFixedBytes + 2 * name.size());
    r.bytes.assign(r.keyBytes + recordBytes, 0);
    StoreBE16(&r.bytes[0], uint16_t(r.keyBytes - 2));
    StoreBE32(&r.bytes[2], parentId);
    StoreName(&r.bytes[6], name);
    return r;
}

// The pointer goes stale once record.bytes reallocates.
uint8_t* RecordData(applevolume::BTreeRecord& record) {
    return record.bytes.data() + record.keyBytes;
}

// The fixed part ends with the name length at offset 8, so "abc" needs 10 + 6 = 16 bytes.
uint32_t ThreadRecordBytes(const std::u16string& name) {
    return kThreadFixedBytes + 2 * uint32_t(name.size());
}

void WriteFolder(uint8_t* d, uint16_t flags, uint32_t valence, uint32_t id, const Dates& dates,
                 uint32_t textEncoding) {
    StoreBE16(d, 1);
    StoreBE16(d + 2, flags);
    StoreBE32(d + 4, valence);
    StoreBE32(d + 8, id);
    StoreBE32(d + 12, dates.created);
    StoreBE32(d + 16, dates.modified);
    StoreBE32(d + 80, textEncoding);
}

void WriteFile(uint8_t* d, uint32_t id, const Dates& dates, const FSCatalogInfo& info,
               uint32_t textEncoding) {
    StoreBE16(d, 2);
    StoreBE16(d + 2, 2);
    StoreBE32(d + 8, id);
    StoreBE32(d + 12, dates.created);
    StoreBE32(d + 16, dates.modified);
    StoreBE32(d + 48, info.fileType);
    StoreBE32(d + 52, info.fileCreator);
    StoreBE16(d + 56, info.finderFlags);
    StoreBE32(d + 80, textEncoding);
}

void WriteFork(uint8_t* f, uint64_t logicalBytes, uint32_t clumpBytes, uint32_t start,
               uint32_t blocks) {
    StoreBE64(f, logicalBytes);
    StoreBE32(f + 8, clumpBytes);
    StoreBE32(f + 12, blocks);
    // An empty fork keeps its extent zeroed, and start is ignored.
    if (blocks != 0) {
        StoreBE32(f + 16, start);
        StoreBE32(f + 20, blocks);
    }
}

void WriteThread(uint8_t* d, uint16_t type, uint32_t parentId, const std::u16string& name) {
    StoreBE16(d, type);
    StoreBE32(d + 4, parentId);
    StoreName(d + 8, name);
}

}  // namespace hfsplus
