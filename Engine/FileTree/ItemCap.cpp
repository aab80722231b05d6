/*
 * Sets the item cap and hands out places under it: roomLeftIn turns the cap, less what the tree
 * holds, into a room that Take counts down across threads.
 */
#include "Engine/FileTree/ItemCap.h"

#include <cstdlib>

#include "Engine/FileTree/FS_Tree.h"

namespace engine::filetree {

uint32_t addItemCapFrom(const char* text) {
    if (text == nullptr || *text == '\0')
        return kMaxLayoutItems;
    char* end = nullptr;
    const unsigned long long cap = std::strtoull(text, &end, 10);
    // Overflow yields ULLONG_MAX, so the range check refuses it too.
    if (*end != '\0' || cap == 0 || cap > kMaxLayoutItems)
        return kMaxLayoutItems;
    return static_cast<uint32_t>(cap);
}

uint32_t addItemCap() {
    static const uint32_t cap = addItemCapFrom(std::getenv(kTestItemCapVariable));
    return cap;
}

ItemRoom::Place ItemRoom::Take() {
    uint64_t left = left_.load();
    while (left != 0) {
        // A failed exchange reloads `left`, so the count never drops below zero.
        if (left_.compare_exchange_weak(left, left - 1))
            return Place::kTaken;
    }
    past_.fetch_add(1);
    // Only the first refusal finds the flag unset.
    return refused_.exchange(true) ? Place::kPast : Place::kFirstPast;
}

std::shared_ptr<ItemRoom> roomLeftIn(FS_Tree* tree, uint32_t cap) {
    uint32_t folders = 0;
    uint32_t files = 0;
    if (tree != nullptr)
        tree->TreeInfo(&folders, &files, nullptr, nullptr, false);
    const uint64_t held = uint64_t{folders} + files;
    return std::make_shared<ItemRoom>(held < cap ? cap - held : 0);
}

}  // namespace engine::filetree
