#pragma once
// An independent look at a catalog B-tree as a reader walks it: node structure, key order
// under the readers' comparison, index keys, sibling links, the node map, the header's
// counts, a thread for every record and folder valences.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace macvolumetest {

enum class Flavor { kHFS, kHFSPlus };

struct CatalogKey {
    uint32_t parent = 0;
    std::u16string name;  // HFS: one unit per MacRoman byte
};

struct CatalogEntry {
    CatalogKey key;
    int type = 0;  // 1 folder, 2 file, 3 folder thread, 4 file thread
    uint32_t id = 0;
    uint32_t valence = 0;
    uint16_t flags = 0;
    const uint8_t* data = nullptr;  // the record after its key
};

struct CatalogReport {
    std::vector<std::string> problems;  // empty when the tree is sound
    std::vector<CatalogEntry> records;  // leaf records in key order
    uint32_t usedNodes = 0;
    uint16_t depth = 0;
    uint32_t root = 0;
    uint32_t attributes = 0;
};

// Checks the B-tree held in `file` (`bytes` long) whose nodes are `nodeSize` bytes.
CatalogReport CheckCatalog(const uint8_t* file, size_t bytes, uint32_t nodeSize, Flavor flavor);

// The record of `parent`/`name` (as UTF-16 units), or null.
const CatalogEntry* FindRecord(const CatalogReport& report, uint32_t parent,
                               const std::u16string& name);

}  // namespace macvolumetest
