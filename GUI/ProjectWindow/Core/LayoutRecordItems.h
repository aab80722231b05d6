#pragma once
// How many items of a project file's record blocks a window keeps. A block is read no further
// than that, the rest only counted; a block a window never uses (0) is not read at all.

#include <cstdint>

#include "Engine/FileTree/ItemCap.h"

namespace gui {

struct LayoutRecordItems {
    uint32_t tree = engine::filetree::kMaxLayoutItems;
    uint32_t list = engine::filetree::kMaxLayoutItems;
};

}  // namespace gui
