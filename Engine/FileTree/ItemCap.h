#pragma once
// The most items a layout holds, as no disc holds more: an add stops there, and so does the
// reading of a project file's blocks.

#include <cstdint>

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

}  // namespace engine::filetree
