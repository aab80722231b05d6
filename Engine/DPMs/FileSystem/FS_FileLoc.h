#pragma once
// The file location table: where each file's forks lie in a generator's data area, in walk
// order, in blocks relative to the start of that area. The table borrows the tree's nodes
// and is valid only while the tree is unchanged.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>

class FS_Node;

struct FS_FileLoc {
    FS_Node* node = nullptr;
    uint32_t dataStart = 0;
    uint32_t dataBlocks = 0;
    uint32_t rsrcStart = 0;  // 0 when the resource fork is not written
    uint32_t rsrcBlocks = 0;
};

struct FS_FileLocTable {
    uint32_t blockSize = 0;
    uint32_t totalBlocks = 0;
    bool useResourceFork = false;
    std::deque<FS_FileLoc> entries;
    std::map<FS_Node*, size_t> index;  // node -> position in `entries`
    // Streaming cursor: entries before it have been started. A table streams once; its
    // entries stay, so look-ups and file lists remain valid during and after streaming.
    size_t nextEntry = 0;

    // Empties the table for a new build.
    void Clear();
    // The entry of `node`, or null.
    const FS_FileLoc* Find(const FS_Node* node) const;
    // Appends `node`'s forks at the end of the data area.
    void Append(FS_Node* node, uint64_t dataBytes, uint64_t rsrcBytes);
    // Copies the next entry to stream into `out` and moves the cursor; false when none is left.
    bool TakeNext(FS_FileLoc* out);
};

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
