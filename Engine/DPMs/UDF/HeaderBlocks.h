#pragma once
// The partition header's blocks, made while they stream: the file set descriptor and its
// terminator are kept, every item's entry (with a folder's own identifier sectors) is written
// when its first byte is asked for. Only one item's sectors are held at a time, so memory
// does not grow with a 2 KB entry per item.

#include <cstdint>
#include <functional>
#include <vector>

#include "Engine/DPMs/UDF/FileEntry.h"
#include "Engine/DPMs/UDF/PartitionPlan.h"

class FS_Node;

namespace udf {

class HeaderBlocks {
  public:
    using DataOf = std::function<FileData(FS_Node*)>;

    // `fileSet`: partition blocks 0 and 1. The root's entry takes unique ID 0, the items of
    // the plan's order count from `firstUniqueID`.
    HeaderBlocks(const PartitionPlan& plan, FS_Node* root, const EntryContext& context,
                 std::vector<uint8_t> fileSet, DataOf dataOf, uint64_t firstUniqueID);

    uint64_t Bytes() const { return uint64_t{plan_.blocks} * kSectorBytes; }
    // Copies `bytes` bytes from `offset` (counted from partition block 0; at most Bytes()).
    void Copy(uint64_t offset, uint8_t* out, uint32_t bytes);

  private:
    // The item whose sectors hold `block` (0 the root, i + 1 the plan's order[i]).
    size_t ItemAt(uint32_t block) const;
    void MakeItem(size_t item);

    const PartitionPlan& plan_;
    FS_Node* root_;
    EntryContext context_;
    std::vector<uint8_t> fileSet_;
    DataOf dataOf_;
    uint64_t firstUniqueID_;
    std::vector<uint32_t> firstBlocks_;  // each item's entry block, ascending
    std::vector<uint8_t> current_;       // the sectors of item `currentItem_`
    size_t currentItem_ = SIZE_MAX;
};

}  // namespace udf
