/*
 * Keeps an ordered sequence of node pointers and defines which removals destroy the node and which
 * merely unlist it. Removal by index and Clear(true) destroy; removal by pointer or by set leaves
 * the nodes to the caller. The destructor goes through Clear(true), so nodes that belong elsewhere
 * must be taken out before the list dies.
 */
#include "Engine/FileTree/FS_List.h"

#include <algorithm>

#include "Base/EngineErrors.h"
#include "Engine/FileTree/FS_NodeIndex.h"

FS_List::~FS_List() {
    Clear(true);
}

int32_t FS_List::IndexOfNodeInList(const FS_Node* node) const {
    const auto it = std::find(items_.begin(), items_.end(), node);
    if (it == items_.end())
        return -1;
    return static_cast<int32_t>(it - items_.begin());
}

int16_t FS_List::Insert(uint32_t index, FS_Node* node) {
    if (index < items_.size())
        items_.insert(items_.begin() + index, node);
    return engine_error::kNone;
}

int16_t FS_List::Append(FS_Node* node) {
    items_.push_back(node);
    return engine_error::kNone;
}

// The pointer leaves the list before the node is destroyed, so the node's destructor never runs
// while the list still holds this entry.
int16_t FS_List::Delete(uint32_t index) {
    if (index >= items_.size())
        return engine_error::kNone;
    FS_Node* node = items_[index];
    items_.erase(items_.begin() + index);
    delete node;
    return engine_error::kNone;
}

int16_t FS_List::Delete(FS_Node* node) {
    const auto it = std::find(items_.begin(), items_.end(), node);
    if (it != items_.end())
        items_.erase(it);
    return engine_error::kNone;
}

void FS_List::Delete(const std::vector<FS_Node*>& nodes) {
    if (!nodes.empty())
        Delete(FS_NodeSet(nodes));
}

void FS_List::Delete(const FS_NodeSet& nodes) {
    EraseNodesIn(items_, nodes);
}

void FS_List::Move(FS_Node* node, uint32_t newIndex) {
    const auto it = std::find(items_.begin(), items_.end(), node);
    if (it == items_.end())
        return;
    const size_t from = static_cast<size_t>(it - items_.begin());
    size_t to = newIndex;
    // Taking the node out shifts later items down by one. In A B C D, moving A to drop position 3
    // gives to = 2 and the result B C A D; drop position 1 gives to = 0, which is no move.
    if (from < to)
        --to;
    if (to == from)
        return;
    items_.erase(it);
    items_.insert(items_.begin() + std::min(to, items_.size()), node);
}

FS_Node* FS_List::NodeAtIdx(uint32_t index) const {
    return index < items_.size() ? items_[index] : nullptr;
}

void FS_List::Clear(bool deleteNodes) {
    std::deque<FS_Node*> items;
    // The list is already empty when the first destructor runs.
    items.swap(items_);
    if (!deleteNodes)
        return;
    // A node listed twice is still destroyed once.
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (FS_Node* node : items)
        delete node;
}

uint32_t FS_List::biggestFileBlks(uint32_t blockSize, bool withResourceFork) const {
    if (blockSize == 0)
        return 0;
    const auto blocks = [blockSize](uint64_t bytes) { return (bytes + blockSize - 1) / blockSize; };
    uint64_t largest = 0;
    for (const FS_Node* node : items_) {
        // Each fork is rounded up by itself: 1 data byte and 1 resource byte take 2 blocks, not 1.
        // The 64-bit sum is capped at UINT32_MAX on return.
        uint64_t n = blocks(node->dataSize());
        if (withResourceFork)
            n += blocks(node->rsrcSize());
        largest = std::max(largest, n);
    }
    return static_cast<uint32_t>(std::min<uint64_t>(largest, UINT32_MAX));
}

void FS_List::SetTitle(const char* title) {
    if (title != nullptr && title[0] != '\0')
        title_ = title;
}
