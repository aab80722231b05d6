/*
 * Serves any byte range of the partition header by finding the item that owns each block and
 * building its sectors on demand. One item is cached, so reading forward builds each item once,
 * while going back builds it again. The plan is held by reference and must outlive this object
 * unchanged.
 */
#include "Engine/DPMs/UDF/HeaderBlocks.h"

#include <algorithm>
#include <cstring>

namespace udf {
namespace {

constexpr uint32_t kFileSetBlocks = 2;

}  // namespace

HeaderBlocks::HeaderBlocks(const PartitionPlan& plan, FS_Node* root, const EntryContext& context,
                           std::vector<uint8_t> fileSet, DataOf dataOf, uint64_t firstUniqueID)
    : plan_(plan),
      root_(root),
      context_(context),
      fileSet_(std::move(fileSet)),
      dataOf_(std::move(dataOf)),
      firstUniqueID_(firstUniqueID) {
    fileSet_.resize(size_t{kFileSetBlocks} * kSectorBytes);
    firstBlocks_.reserve(plan.order.size() + 1);
    // The root must come first and the plan's blocks must ascend, because the lookup is a binary
    // search.
    firstBlocks_.push_back(plan.Of(root).feBlock);
    for (const FS_Node* node : plan.order)
        firstBlocks_.push_back(plan.Of(node).feBlock);
}

size_t HeaderBlocks::ItemAt(uint32_t block) const {
    // With first blocks 2, 3 and 6, block 4 stops at the 6 (index 2), giving item 1.
    const auto after = std::upper_bound(firstBlocks_.begin(), firstBlocks_.end(), block);
    return static_cast<size_t>(after - firstBlocks_.begin()) - 1;
}

void HeaderBlocks::MakeItem(size_t item) {
    // An item ends where the next begins; the last one ends with the plan.
    const uint32_t end = item + 1 < firstBlocks_.size() ? firstBlocks_[item + 1] : plan_.blocks;
    current_.assign(size_t{end - firstBlocks_[item]} * kSectorBytes, 0);
    currentItem_ = item;
    if (item == 0) {
        WritePHStuffsForThisNode(current_.data(), root_, 0, {}, context_);
        return;
    }
    FS_Node* node = plan_.order[item - 1];
    WritePHStuffsForThisNode(current_.data(), node, firstUniqueID_ + item - 1, dataOf_(node),
                             context_);
}

void HeaderBlocks::Copy(uint64_t offset, uint8_t* out, uint32_t bytes) {
    while (bytes != 0) {
        const auto block = static_cast<uint32_t>(offset / kSectorBytes);
        const uint8_t* from = nullptr;
        uint64_t start = 0;
        uint64_t available = 0;
        if (block < firstBlocks_.front()) {
            from = fileSet_.data();
            available =
                std::min<uint64_t>(fileSet_.size(), uint64_t{firstBlocks_.front()} * kSectorBytes);
        } else {
            const size_t item = ItemAt(block);
            if (item != currentItem_)
                MakeItem(item);
            from = current_.data();
            start = uint64_t{firstBlocks_[item]} * kSectorBytes;
            available = current_.size();
        }
        // Stops at the item's end, so a request spanning several items takes one round for each.
        const auto n = static_cast<uint32_t>(std::min<uint64_t>(start + available - offset, bytes));
        std::memcpy(out, from + (offset - start), n);
        out += n;
        offset += n;
        bytes -= n;
    }
}

}  // namespace udf
