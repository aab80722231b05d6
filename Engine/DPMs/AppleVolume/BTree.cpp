/*
 * Lays out and writes a B-tree whose nodes stand in a fixed order: header node, map nodes, leaves,
 * then index levels from the bottom up, so that the root is the last used node. PlanBTree groups
 * records into leaves and nodes into levels; WriteBTree turns those ranges into node numbers and
 * copies the bytes through NodeWriter. The two agree only while each record keeps the key and data
 * lengths it had at planning. Nothing here clears the buffer, so pad bytes and free space rely on
 * the caller's zeroing.
 */
#include "Engine/DPMs/AppleVolume/BTree.h"

#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"

namespace applevolume {

namespace {

using byteorder::StoreBE16;
using byteorder::StoreBE32;

constexpr uint32_t kDescriptorBytes = 14;
constexpr uint32_t kChildNumberBytes = 4;
constexpr uint32_t kOffsetBytes = 2;
constexpr int8_t kLeafKind = -1;
constexpr int8_t kIndexKind = 0;
constexpr int8_t kHeaderKind = 1;
constexpr int8_t kMapKind = 2;
constexpr uint32_t kHeaderRecordAt = 14;
constexpr uint32_t kUserDataAt = 120;
constexpr uint32_t kHeaderMapAt = 248;

// The header node ends in four offsets, one for each of its three records and one for the free
// space. With 512-byte nodes the map gets 512 - 248 - 8 = 256 bytes, which cover 2048 nodes.
uint32_t HeaderMapBytes(uint32_t nodeSize) {
    return nodeSize - kHeaderMapAt - 4 * kOffsetBytes;
}
uint32_t MapNodeBytes(uint32_t nodeSize) {
    return nodeSize - kDescriptorBytes - 2 * kOffsetBytes;
}

// A node being filled: records back to back from the descriptor, offsets from the end.
class NodeWriter {
  public:
    NodeWriter(uint8_t* node, uint32_t nodeSize, int8_t kind, uint8_t height)
        : node_(node), size_(nodeSize) {
        node_[8] = static_cast<uint8_t>(kind);
        node_[9] = height;
        SetFreeOffset();
    }
    void Links(uint32_t forward, uint32_t backward) {
        StoreBE32(node_, forward);
        StoreBE32(node_ + 4, backward);
    }
    // A key, a pad byte when the data would start on an odd offset, then the data.
    void Add(const uint8_t* key, uint32_t keyBytes, const uint8_t* data, uint32_t dataBytes) {
        StoreBE16(node_ + size_ - kOffsetBytes * (count_ + 1), uint16_t(free_));
        std::memcpy(node_ + free_, key, keyBytes);
        // The parity is that of the offset inside the node, and the pad byte is skipped, not
        // written. PackLeaves counts the same byte; without that its leaves could overrun the
        // offsets at the end.
        free_ += keyBytes + (free_ + keyBytes) % 2;
        if (dataBytes != 0)
            std::memcpy(node_ + free_, data, dataBytes);
        free_ += dataBytes;
        ++count_;
        StoreBE16(node_ + 10, count_);
        SetFreeOffset();
    }

  private:
    // The slot after the last record's offset tells where free space begins. Add puts the next
    // record there, so the slot turns into that record's offset.
    void SetFreeOffset() {
        StoreBE16(node_ + size_ - kOffsetBytes * (count_ + 1), uint16_t(free_));
    }

    uint8_t* node_;
    uint32_t size_;
    uint32_t free_ = kDescriptorBytes;
    uint16_t count_ = 0;
};

std::vector<uint8_t> IndexKey(const BTreeRecord& record, const BTreeFormat& format) {
    const uint8_t* key = record.bytes.data();
    if (format.fixedIndexKeyBytes == 0)
        return std::vector<uint8_t>(key, key + record.keyBytes);
    // A shorter leaf key is filled up with zeros and a longer one cut off. The length byte covers
    // the filling too: 37 for a size of 38.
    std::vector<uint8_t> out(format.fixedIndexKeyBytes, 0);
    out[0] = static_cast<uint8_t>(format.fixedIndexKeyBytes - 1);
    std::copy(key + 1, key + std::min<uint32_t>(record.keyBytes, format.fixedIndexKeyBytes),
              out.begin() + 1);
    return out;
}

std::vector<BTreeNodeRange> PackLeaves(const std::vector<BTreeRecord>& records, uint32_t nodeSize) {
    std::vector<BTreeNodeRange> leaves;
    uint32_t offset = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const BTreeRecord& r = records[i];
        const uint32_t dataBytes = uint32_t(r.bytes.size()) - r.keyBytes;
        // The pad depends on offset, which is captured by reference, so the size is worked out
        // anew once a new leaf has set offset back to 14.
        auto need = [&] { return r.keyBytes + (offset + r.keyBytes) % 2 + dataBytes; };
        // count + 2 makes room for the offsets of the records already there, of this one and of
        // the free space. A record that opens a leaf is not measured, so each must fit an empty
        // node: 494 bytes at most when nodes have 512.
        const bool fits = !leaves.empty() &&
                          need() + kOffsetBytes * (leaves.back().count + 2) + offset <= nodeSize;
        if (!fits) {
            leaves.push_back({i, 0, i});
            offset = kDescriptorBytes;
        }
        offset += need();
        ++leaves.back().count;
    }
    return leaves;
}

std::vector<BTreeNodeRange> PackIndexLevel(const std::vector<BTreeNodeRange>& below,
                                           const std::vector<BTreeRecord>& records,
                                           const BTreeFormat& format) {
    std::vector<BTreeNodeRange> level;
    uint32_t room = 0;
    for (size_t i = 0; i < below.size(); ++i) {
        // No pad byte is counted, so index keys must have an even length. With 38-byte keys a
        // child costs 38 + 4 + 2 = 44 bytes, and the 496 bytes left in a 512-byte node take 11
        // children.
        const uint32_t cost =
            IndexKeyBytes(records[below[i].firstRecord], format) + kChildNumberBytes + kOffsetBytes;
        if (level.empty() || room < cost) {
            level.push_back({i, 0, below[i].firstRecord});
            room = format.nodeSize - kDescriptorBytes - kOffsetBytes;
        }
        room -= cost;
        ++level.back().count;
    }
    return level;
}

// Bit b stands for node firstBit + b, highest bit first. With firstBit 2048 and 2050 nodes used,
// the map starts with 0xC0.
void SetMapBits(uint8_t* map, uint32_t firstBit, uint32_t bits, uint32_t used) {
    for (uint32_t b = 0; b < bits && firstBit + b < used; ++b)
        map[b / 8] |= uint8_t(0x80 >> (b % 8));
}

void WriteHeaderNode(const BTreePlan& plan, const BTreeHeaderFields& header, uint32_t leafRecords,
                     uint8_t* node) {
    const uint32_t size = plan.format.nodeSize;
    NodeWriter w(node, size, kHeaderKind, 0);
    w.Links(plan.mapNodes != 0 ? 1 : 0, 0);
    uint8_t record[kUserDataAt - kHeaderRecordAt] = {};
    StoreBE16(record, plan.Depth());
    StoreBE32(record + 2, plan.RootNode());
    StoreBE32(record + 6, leafRecords);
    const uint32_t leaves = uint32_t(plan.leaves.size());
    StoreBE32(record + 10, leaves != 0 ? plan.FirstLeaf() : 0);
    StoreBE32(record + 14, leaves != 0 ? plan.FirstLeaf() + leaves - 1 : 0);
    StoreBE16(record + 18, uint16_t(size));
    StoreBE16(record + 20, header.maxKeyLength);
    StoreBE32(record + 22, header.totalNodes);
    // totalNodes must not be below usedNodes, or this count wraps round.
    StoreBE32(record + 26, header.totalNodes - plan.usedNodes);
    StoreBE32(record + 32, header.clumpSize);
    record[36] = header.btreeType;
    record[37] = header.keyCompareType;
    StoreBE32(record + 38, header.attributes);
    const uint8_t userData[kHeaderMapAt - kUserDataAt] = {};
    std::vector<uint8_t> map(HeaderMapBytes(size), 0);
    SetMapBits(map.data(), 0, uint32_t(map.size()) * 8, plan.usedNodes);
    w.Add(record, sizeof record, nullptr, 0);
    w.Add(userData, sizeof userData, nullptr, 0);
    w.Add(map.data(), uint32_t(map.size()), nullptr, 0);
}

void WriteMapNodes(const BTreePlan& plan, uint8_t* file) {
    const uint32_t size = plan.format.nodeSize;
    uint32_t firstBit = HeaderMapBytes(size) * 8;
    std::vector<uint8_t> map(MapNodeBytes(size));
    for (uint32_t k = 1; k <= plan.mapNodes; ++k) {
        NodeWriter w(file + size_t(k) * size, size, kMapKind, 0);
        w.Links(k < plan.mapNodes ? k + 1 : 0, k - 1);
        std::fill(map.begin(), map.end(), 0);
        SetMapBits(map.data(), firstBit, uint32_t(map.size()) * 8, plan.usedNodes);
        w.Add(map.data(), uint32_t(map.size()), nullptr, 0);
        firstBit += uint32_t(map.size()) * 8;
    }
}

// 0 can mean no neighbour because node 0 is the header node. A step of -1 wraps in size_t
// arithmetic and still gives the node before.
uint32_t Sibling(size_t i, size_t count, uint32_t first, int step) {
    if ((step < 0 && i == 0) || (step > 0 && i + 1 == count))
        return 0;
    return uint32_t(first + i + step);
}

}  // namespace

uint32_t BTreePlan::LeafRecords() const {
    uint32_t n = 0;
    for (const BTreeNodeRange& leaf : leaves)
        n += uint32_t(leaf.count);
    return n;
}

uint32_t IndexKeyBytes(const BTreeRecord& record, const BTreeFormat& format) {
    return format.fixedIndexKeyBytes != 0 ? format.fixedIndexKeyBytes : record.keyBytes;
}

BTreePlan PlanBTree(const std::vector<BTreeRecord>& records, const BTreeFormat& format) {
    BTreePlan plan;
    plan.format = format;
    plan.leaves = PackLeaves(records, format.nodeSize);
    uint32_t nodes = 1 + uint32_t(plan.leaves.size());
    if (!plan.leaves.empty()) {
        // Even a single leaf gets an index node above it as the root.
        const std::vector<BTreeNodeRange>* below = &plan.leaves;
        // The loop ends only if levels get shorter, so an index node needs room for at least two
        // children. below is set again after push_back, which may move the levels in memory.
        do {
            plan.indexLevels.push_back(PackIndexLevel(*below, records, format));
            below = &plan.indexLevels.back();
            nodes += uint32_t(below->size());
        } while (below->size() > 1);
    }
    const uint32_t headerBits = HeaderMapBytes(format.nodeSize) * 8;
    const uint32_t mapBits = MapNodeBytes(format.nodeSize) * 8;
    // Map nodes take up bits of the map themselves. With 512-byte nodes, 6000 other nodes need two
    // of them: one gives 2048 + 3952 = 6000 bits, but 6001 nodes would be in use.
    while (headerBits + uint64_t(plan.mapNodes) * mapBits < nodes + plan.mapNodes)
        ++plan.mapNodes;
    plan.usedNodes = nodes + plan.mapNodes;
    return plan;
}

void WriteBTree(const BTreePlan& plan, const std::vector<BTreeRecord>& records,
                const BTreeHeaderFields& header, uint8_t* file) {
    const uint32_t size = plan.format.nodeSize;
    WriteHeaderNode(plan, header, plan.LeafRecords(), file);
    WriteMapNodes(plan, file);

    uint32_t first = plan.FirstLeaf();
    const size_t leaves = plan.leaves.size();
    for (size_t i = 0; i < leaves; ++i) {
        NodeWriter w(file + size_t(first + i) * size, size, kLeafKind, 1);
        w.Links(Sibling(i, leaves, first, 1), Sibling(i, leaves, first, -1));
        const BTreeNodeRange& leaf = plan.leaves[i];
        for (size_t r = leaf.first; r < leaf.first + leaf.count; ++r) {
            const BTreeRecord& rec = records[r];
            w.Add(rec.bytes.data(), rec.keyBytes, rec.bytes.data() + rec.keyBytes,
                  uint32_t(rec.bytes.size() - rec.keyBytes));
        }
    }

    uint32_t belowFirst = first;
    first += uint32_t(leaves);
    uint8_t height = 2;
    for (const std::vector<BTreeNodeRange>& level : plan.indexLevels) {
        for (size_t i = 0; i < level.size(); ++i) {
            NodeWriter w(file + size_t(first + i) * size, size, kIndexKind, height);
            w.Links(Sibling(i, level.size(), first, 1), Sibling(i, level.size(), first, -1));
            const BTreeNodeRange& node = level[i];
            for (size_t c = node.first; c < node.first + node.count; ++c) {
                // c is an index within the level below. Leaves have height 1 and indexLevels[0]
                // height 2, so a node at height 3 finds its children in indexLevels[0].
                const BTreeNodeRange* child =
                    height == 2 ? &plan.leaves[c] : &plan.indexLevels[height - 3][c];
                const std::vector<uint8_t> key = IndexKey(records[child->firstRecord], plan.format);
                uint8_t number[kChildNumberBytes];
                StoreBE32(number, uint32_t(belowFirst + c));
                w.Add(key.data(), uint32_t(key.size()), number, sizeof number);
            }
        }
        // This must come before first moves on: the level just written holds the children of the
        // next one.
        belowFirst = first;
        first += uint32_t(level.size());
        ++height;
    }
}

}  // namespace applevolume
