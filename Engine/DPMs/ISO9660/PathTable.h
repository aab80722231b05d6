#pragma once
// Type L and type M path tables: one record per directory in queue order, packed.

#include <cstdint>
#include <span>
#include <vector>

namespace iso9660 {

// The parent number is 16 bits wide: no image holds more directories than this.
inline constexpr uint32_t kMaxDirectories = 65535;

struct PathTableEntry {
    std::span<const uint8_t> identifier;  // on-disc form; the root's is one zero byte
    uint32_t extent = 0;                  // session-relative first sector
    uint32_t parent = 1;                  // 1-based number of the parent in the same table
};

// Bytes of one record and of a whole table.
uint32_t PathRecordBytes(uint32_t identifierLength);
uint32_t PathTableBytes(std::span<const PathTableEntry> entries);

// 0, or the generator error for a count the parent numbers cannot address (logged).
int CheckDirectoryCount(size_t directories);

// Writes the table at `out` (PathTableBytes bytes); extents get `sessionStart` added.
void WritePathTable(std::span<const PathTableEntry> entries, uint32_t sessionStart, bool bigEndian,
                    uint8_t* out);

}  // namespace iso9660
