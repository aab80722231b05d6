#pragma once
// What a generator makes of its tree's file location table (Engine/FileTree/FS_FileLocTable.h)
// on the disc.

#include <cstdint>

#include "Engine/FileTree/FS_FileLocTable.h"

// The flat copy of a generator's file locations handed out for verification. One
// allocation, released by its receiver with free(); `count` entries follow the header.
struct FS_FileLocListEntry {
    FS_Node* node;     // borrowed
    uint32_t dataLBA;  // 0 when the data fork has no blocks
    uint32_t dataBlocks;
    uint32_t rsrcLBA;  // 0 when the resource fork has no blocks
    uint32_t rsrcBlocks;
};

struct FS_FileLocList {
    uint32_t count;
    uint32_t blockSize;  // always 2048
    uint32_t totalBlocks;
    uint32_t useResourceFork;

    FS_FileLocListEntry* Entries() { return reinterpret_cast<FS_FileLocListEntry*>(this + 1); }
    const FS_FileLocListEntry* Entries() const {
        return reinterpret_cast<const FS_FileLocListEntry*>(this + 1);
    }
};
static_assert(sizeof(FS_FileLocList) % alignof(FS_FileLocListEntry) == 0);

// How a generator turns a table position into 2048-byte logical blocks on the disc.
struct FS_FileLocMapping {
    uint32_t firstLBA = 0;         // disc block of the data area's first table block
    uint32_t sectorsPerBlock = 1;  // 2048-byte sectors per table block
};

// The list for `table` (malloc'd; null when memory is short). A fork's LBA is
// firstLBA + start x sectorsPerBlock; its blocks are counted in 2048-byte sectors.
FS_FileLocList* FS_MakeFileLocList(const FS_FileLocTable& table, const FS_FileLocMapping& mapping);
