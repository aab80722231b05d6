#pragma once
// A map from node to a 32-bit position, held flat: one key and one value a slot, open
// addressing with linear probing. A table with an entry for every file of a layout costs
// about 20 bytes an entry instead of a hash node and a bucket each.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/Prefetch.h"

class FS_Node;

namespace fs_node_slots {
// The slot of `node` in `keys` (a power of two of them, null the free ones): its own, or the
// free one it would take.
size_t SlotOf(const std::vector<const FS_Node*>& keys, const FS_Node* node);
// Asks the processor for the first slot `node` would be looked for in.
void Prefetch(const std::vector<const FS_Node*>& keys, const FS_Node* node);
}  // namespace fs_node_slots

class FS_NodeIndex {
  public:
    // The position of `node`, or null.
    const uint32_t* Find(const FS_Node* node) const;
    // The position of `node`, made 0 when it had none; valid until the next insertion.
    uint32_t& operator[](const FS_Node* node);
    size_t size() const { return used_ + (nullKept_ ? 1 : 0); }
    void clear();

  private:
    void Grow();

    std::vector<const FS_Node*> keys_;  // null: a free slot; size a power of two
    std::vector<uint32_t> values_;
    size_t used_ = 0;
    // A null node marks free slots, so it is kept apart.
    uint32_t nullValue_ = 0;
    bool nullKept_ = false;
};

// The nodes of one removal (a million may go at once), flat as the index: each test of a list's
// item reads one slot mostly, where a binary search over a sorted copy read twenty.
class FS_NodeSet {
  public:
    explicit FS_NodeSet(const std::vector<FS_Node*>& nodes);
    bool Contains(const FS_Node* node) const;
    void Prefetch(const FS_Node* node) const;
    bool empty() const { return used_ == 0; }

  private:
    std::vector<const FS_Node*> keys_;
    size_t used_ = 0;
};

// Erases from `items` (FS_Node pointers) every node of `gone`, in one pass, keeping the order of
// the rest; the slots of the items a little further on are asked for ahead.
template <class Items>
void EraseNodesIn(Items& items, const FS_NodeSet& gone) {
    if (!gone.empty())
        platform::eraseIfAhead(
            items, [&gone](const FS_Node* node) { gone.Prefetch(node); },
            [&gone](const FS_Node* node) { return gone.Contains(node); });
}
