#pragma once
// The most items a layout holds, as no disc holds more: an add stops there, and so does the
// reading of a project file's blocks.

#include <cstdint>

namespace engine::filetree {

inline constexpr uint32_t kMaxLayoutItems = 1u << 20;
// Why the items past the cap are left out.
inline constexpr const char* kPastItemCap = "more items than a disc holds";

}  // namespace engine::filetree
