#pragma once
// The file location table: where each file's forks lie in a generator's data area, in walk
// order, in blocks relative to the start of that area. The table borrows the tree's nodes
// and is valid only while the tree is unchanged.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "Engine/FileTree/FS_NodeIndex.h"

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
    FS_NodeIndex index;  // node -> position in `entries`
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
