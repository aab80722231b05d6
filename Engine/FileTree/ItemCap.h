#pragma once
// The most items a layout holds, as no disc holds more: an add stops there, and so does the
// reading of a project file's blocks. Both count the same way: every item below the root, the
// root (the disc itself) not counted.

#include <atomic>
#include <cstdint>
#include <memory>

class FS_Tree;

namespace engine::filetree {

inline constexpr uint32_t kMaxLayoutItems = 1u << 20;
// Why the items past the cap are left out.
inline constexpr const char* kPastItemCap = "more items than a disc holds";

// The cap an add meets: kMaxLayoutItems, or a smaller one that the window suites set in
// kTestItemCapVariable, so that a sanitizer build reaches the cap in seconds. Read once.
inline constexpr const char* kTestItemCapVariable = "QM_TEST_ITEM_CAP";
uint32_t addItemCap();
// The cap that `text` (the variable's value; null when unset) sets: only ever lower than the
// program's own, which anything else leaves.
uint32_t addItemCapFrom(const char* text);

// The places one adding has left under the cap. Every item the adding brings takes one, the
// folders it reads and the items it adds alone alike, so that the layout never holds more than
// the cap however it is filled. Shared by the reads of one adding, on any thread.
class ItemRoom {
  public:
    explicit ItemRoom(uint64_t places) : left_(places) {}
    ItemRoom(const ItemRoom&) = delete;
    ItemRoom& operator=(const ItemRoom&) = delete;

    enum class Place {
        kTaken,
        kFirstPast,  // none left, and no item was refused before: the one the adding names
        kPast,
    };
    // Takes the place of one item; one refused is counted.
    Place Take();
    // Gives back the places of `count` items that took one and then did not stay in the layout
    // (refused by it, or dropped as holding nothing): the cap counts what the layout holds.
    void Give(uint64_t count) { left_.fetch_add(count); }
    uint64_t left() const { return left_.load(); }
    // How many items found no place: what the alert of the adding counts as left out.
    uint64_t past() const { return past_.load(); }

  private:
    std::atomic<uint64_t> left_;
    std::atomic<uint64_t> past_{0};
    std::atomic<bool> refused_{false};
};

// The room an adding to `tree` has: `cap` less the items the tree holds, by the totals it
// keeps (nothing is walked). A null tree stands for an empty layout.
std::shared_ptr<ItemRoom> roomLeftIn(FS_Tree* tree, uint32_t cap = addItemCap());

}  // namespace engine::filetree
