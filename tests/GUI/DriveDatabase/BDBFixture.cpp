/*
 * Builds drive databases in memory as byte strings: a 140-byte header, then one 129-byte block per
 * record, with multi-byte numbers stored little-endian. Each block starts zero-filled and fields
 * are written over it at fixed offsets, so bytes that no field claims stay zero and the block
 * sizes never change.
 */
#include "tests/GUI/DriveDatabase/BDBFixture.h"

#include <algorithm>

#include "Base/ByteOrder.h"

namespace bdbfixture {
namespace {

template <typename T>
void PutLE(std::string& bytes, size_t offset, T value) {
    byteorder::StoreLE<T>(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
}

void PutText(std::string& bytes, size_t offset, size_t size, const std::string& text) {
    // Takes out as many bytes as it puts in, so later offsets stay put. At most size - 1 are
    // written: the nine-byte vendor field holds eight characters and a closing zero.
    bytes.replace(offset, std::min(text.size(), size - 1), text, 0, size - 1);
}

}  // namespace

std::string Header(uint32_t version) {
    std::string bytes(140, '\0');
    bytes.replace(0, 6, "\x88\x88\xB7\xBD\x00\x10", 6);
    PutLE<uint32_t>(bytes, 6, version);
    return bytes;
}

std::string RecordBytes(const Record& record) {
    std::string bytes(129, '\0');
    bytes[0] = static_cast<char>(record.first);
    PutText(bytes, 33, 9, record.vendor);
    PutText(bytes, 42, 17, record.model);
    PutLE<uint16_t>(bytes, 76, record.driveType);
    bytes[90] = static_cast<char>(record.sao);
    PutLE<uint32_t>(bytes, 91, record.cdr);
    PutLE<uint32_t>(bytes, 95, record.rw);
    bytes[100] = static_cast<char>(record.burnProof);
    PutLE<uint32_t>(bytes, 109, record.dvdr);
    PutLE<uint32_t>(bytes, 113, record.dvdrw);
    PutLE<uint16_t>(bytes, 121, record.overburn);
    bytes[125] = static_cast<char>(record.cdText);
    return bytes;
}

std::string Database(uint32_t version, const std::vector<Record>& records) {
    std::string bytes = Header(version);
    for (const Record& record : records)
        bytes += RecordBytes(record);
    return bytes;
}

}  // namespace bdbfixture
