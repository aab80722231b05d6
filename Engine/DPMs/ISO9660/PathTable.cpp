#include "Engine/DPMs/ISO9660/PathTable.h"

#include <cstring>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"

namespace iso9660 {

uint32_t PathRecordBytes(uint32_t identifierLength) {
    return 8 + identifierLength + (identifierLength & 1);
}

uint32_t PathTableBytes(std::span<const PathTableEntry> entries) {
    uint32_t bytes = 0;
    for (const auto& e : entries)
        bytes += PathRecordBytes(static_cast<uint32_t>(e.identifier.size()));
    return bytes;
}

int CheckDirectoryCount(size_t directories) {
    if (directories <= kMaxDirectories)
        return 0;
    engine::DiagLine("iso9660: %zu directories, a path table addresses at most %u", directories,
                     kMaxDirectories);
    return engine_error::kIsoTooManyFolders;
}

void WritePathTable(std::span<const PathTableEntry> entries, uint32_t sessionStart, bool bigEndian,
                    uint8_t* out) {
    for (const auto& e : entries) {
        const uint32_t n = static_cast<uint32_t>(e.identifier.size());
        out[0] = static_cast<uint8_t>(n);
        out[1] = 0;
        const uint32_t extent = sessionStart + e.extent;
        const auto parent = static_cast<uint16_t>(e.parent);
        if (bigEndian) {
            byteorder::StoreBE32(out + 2, extent);
            byteorder::StoreBE16(out + 6, parent);
        } else {
            byteorder::StoreLE32(out + 2, extent);
            byteorder::StoreLE16(out + 6, parent);
        }
        if (n)
            std::memcpy(out + 8, e.identifier.data(), n);
        if (n & 1)
            out[8 + n] = 0;
        out += PathRecordBytes(n);
    }
}

}  // namespace iso9660
