#include "Engine/FileTree/FS_NodeIndex.h"

#include <bit>

namespace {

constexpr size_t kFirstSlots = 64;

// Node addresses share their low bits: mix them all into the top bits, which index the slot.
size_t Mix(const FS_Node* node) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(node) * 0x9E3779B97F4A7C15ull);
}

}  // namespace

size_t FS_NodeIndex::SlotOf(const FS_Node* node) const {
    const size_t mask = keys_.size() - 1;
    const int shift = 64 - std::countr_zero(keys_.size());
    size_t slot = (Mix(node) >> shift) & mask;
    while (keys_[slot] != nullptr && keys_[slot] != node)
        slot = (slot + 1) & mask;
    return slot;
}

const uint32_t* FS_NodeIndex::Find(const FS_Node* node) const {
    if (node == nullptr)
        return nullKept_ ? &nullValue_ : nullptr;
    if (used_ == 0)
        return nullptr;
    const size_t slot = SlotOf(node);
    return keys_[slot] == node ? &values_[slot] : nullptr;
}

uint32_t& FS_NodeIndex::operator[](const FS_Node* node) {
    if (node == nullptr) {
        if (!nullKept_)
            nullValue_ = 0;
        nullKept_ = true;
        return nullValue_;
    }
    // At most four slots in five taken, so that a probe ends soon.
    if ((used_ + 1) * 5 > keys_.size() * 4)
        Grow();
    const size_t slot = SlotOf(node);
    if (keys_[slot] == nullptr) {
        keys_[slot] = node;
        values_[slot] = 0;
        ++used_;
    }
    return values_[slot];
}

void FS_NodeIndex::Grow() {
    std::vector<const FS_Node*> keys(keys_.empty() ? kFirstSlots : keys_.size() * 2, nullptr);
    std::vector<uint32_t> values(keys.size(), 0);
    keys.swap(keys_);
    values.swap(values_);
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == nullptr)
            continue;
        const size_t slot = SlotOf(keys[i]);
        keys_[slot] = keys[i];
        values_[slot] = values[i];
    }
}

void FS_NodeIndex::clear() {
    std::vector<const FS_Node*>().swap(keys_);
    std::vector<uint32_t>().swap(values_);
    used_ = 0;
    nullKept_ = false;
}
