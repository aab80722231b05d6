#pragma once
// The B-trees of HFS and HFS+ volumes: leaf records in key order are packed into leaf nodes
// and indexed level by level up to one root node. Planning only measures the records, so a
// layout can be fixed before the records' contents (e.g. their extents) are final; writing
// then copies the records as they are.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace applevolume {

// One leaf record: its key (with the key length field) followed by its data.
struct BTreeRecord {
    std::vector<uint8_t> bytes;
    uint16_t keyBytes = 0;
};

struct BTreeFormat {
    uint32_t nodeSize = 512;
    // Index keys of a fixed size (HFS: 38, key length byte 37), or 0 for keys as long as the
    // leaf keys they repeat (HFS+).
    uint32_t fixedIndexKeyBytes = 0;
};

struct BTreeNodeRange {
    size_t first = 0;  // first child (record index for leaves, node index of the level below)
    size_t count = 0;
    size_t firstRecord = 0;  // the leaf record whose key is this node's first key
};

struct BTreePlan {
    BTreeFormat format;
    std::vector<BTreeNodeRange> leaves;
    std::vector<std::vector<BTreeNodeRange>> indexLevels;  // bottom up; the last holds the root
    uint32_t mapNodes = 0;
    uint32_t usedNodes = 1;  // the header node at least

    uint32_t LeafRecords() const;
    uint16_t Depth() const { return leaves.empty() ? 0 : uint16_t(1 + indexLevels.size()); }
    uint32_t FirstLeaf() const { return 1 + mapNodes; }
    uint32_t RootNode() const { return leaves.empty() ? 0 : usedNodes - 1; }
};

// Fields of the header record that are not counted from the plan.
struct BTreeHeaderFields {
    uint32_t totalNodes = 0;  // nodes the file holds (at least the plan's used nodes)
    uint16_t maxKeyLength = 0;
    uint32_t clumpSize = 0;
    uint8_t btreeType = 0;
    uint8_t keyCompareType = 0;
    uint32_t attributes = 0;
};

// Lays out `records` (already in key order). An empty list makes a tree of its header node.
BTreePlan PlanBTree(const std::vector<BTreeRecord>& records, const BTreeFormat& format);

// Bytes the index key of `record` takes in an index node (key length field included).
uint32_t IndexKeyBytes(const BTreeRecord& record, const BTreeFormat& format);

// Writes the tree into `file` (header.totalNodes x node size bytes, zeroed by the caller).
void WriteBTree(const BTreePlan& plan, const std::vector<BTreeRecord>& records,
                const BTreeHeaderFields& header, uint8_t* file);

}  // namespace applevolume
