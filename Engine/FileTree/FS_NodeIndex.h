#pragma once
// A map from node to a 32-bit position, held flat: one key and one value a slot, open
// addressing with linear probing. A table with an entry for every file of a layout costs
// about 20 bytes an entry instead of a hash node and a bucket each.

#include <cstddef>
#include <cstdint>
#include <vector>

class FS_Node;

class FS_NodeIndex {
  public:
    // The position of `node`, or null.
    const uint32_t* Find(const FS_Node* node) const;
    // The position of `node`, made 0 when it had none; valid until the next insertion.
    uint32_t& operator[](const FS_Node* node);
    size_t size() const { return used_ + (nullKept_ ? 1 : 0); }
    void clear();

  private:
    size_t SlotOf(const FS_Node* node) const;
    void Grow();

    std::vector<const FS_Node*> keys_;  // null: a free slot; size a power of two
    std::vector<uint32_t> values_;
    size_t used_ = 0;
    // A null node marks free slots, so it is kept apart.
    uint32_t nullValue_ = 0;
    bool nullKept_ = false;
};
