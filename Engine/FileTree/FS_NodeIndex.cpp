/*
 * Keeps node addresses in flat hash tables: a map from node to a number, which grows, and a set
 * sized once for its list. Both use one probe, which runs from the hashed slot to the key or the
 * first free slot, so a table must keep a free slot. Keys are not taken out singly, so no probe
 * chain breaks.
 */
#include "Engine/FileTree/FS_NodeIndex.h"

#include <algorithm>
#include <bit>

namespace {

constexpr size_t kFirstSlots = 64;

// Node addresses share their low bits: mix them all into the top bits, which index the slot.
size_t Mix(const FS_Node* node) {
    return static_cast<size_t>(reinterpret_cast<uintptr_t>(node) * 0x9E3779B97F4A7C15ull);
}

size_t FirstSlot(const std::vector<const FS_Node*>& keys, const FS_Node* node) {
    // The shift leaves as many top bits as a slot number needs: 64 slots shift by 58 and give 0 to
    // 63.
    const int shift = 64 - std::countr_zero(keys.size());
    return (Mix(node) >> shift) & (keys.size() - 1);
}

// Slots for `count` keys, at most four in five of them taken so that a probe ends soon.
size_t SlotsFor(size_t count) {
    // 100 keys ask for 126 slots and get 128.
    return std::bit_ceil(std::max(kFirstSlots, count + count / 4 + 1));
}

}  // namespace

namespace fs_node_slots {

size_t SlotOf(const std::vector<const FS_Node*>& keys, const FS_Node* node) {
    // An empty table has no slot to probe, so callers make one or return first.
    const size_t mask = keys.size() - 1;
    size_t slot = FirstSlot(keys, node);
    while (keys[slot] != nullptr && keys[slot] != node)
        slot = (slot + 1) & mask;
    return slot;
}

void Prefetch(const std::vector<const FS_Node*>& keys, const FS_Node* node) {
    __builtin_prefetch(&keys[FirstSlot(keys, node)]);
}

}  // namespace fs_node_slots

using fs_node_slots::SlotOf;

const uint32_t* FS_NodeIndex::Find(const FS_Node* node) const {
    if (node == nullptr)
        return nullKept_ ? &nullValue_ : nullptr;
    if (used_ == 0)
        return nullptr;
    const size_t slot = SlotOf(keys_, node);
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
    // Probed only after growth, which moves the slots: with 64 of them the 52nd key doubles the
    // table, as 52 * 5 exceeds 64 * 4.
    const size_t slot = SlotOf(keys_, node);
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
    // The members are now the larger, empty table; old keys are placed anew because a slot depends
    // on the table's size.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keys[i] == nullptr)
            continue;
        const size_t slot = SlotOf(keys_, keys[i]);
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

FS_NodeSet::FS_NodeSet(const std::vector<FS_Node*>& nodes) : keys_(SlotsFor(nodes.size())) {
    platform::forEachAhead(
        nodes, [this](const FS_Node* node) { Prefetch(node); },
        [this](const FS_Node* node) {
            if (node == nullptr)
                return;
            const FS_Node*& key = keys_[SlotOf(keys_, node)];
            // A node given twice counts once.
            used_ += key == nullptr ? 1 : 0;
            key = node;
        });
}

bool FS_NodeSet::Contains(const FS_Node* node) const {
    // Null would match a free slot, so it is ruled out first.
    return node != nullptr && keys_[SlotOf(keys_, node)] == node;
}

void FS_NodeSet::Prefetch(const FS_Node* node) const {
    fs_node_slots::Prefetch(keys_, node);
}
