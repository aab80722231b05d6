#pragma once
// How many items of a project file's record blocks a window keeps. A block is read no further
// than that, the rest only counted; a block a window never uses (0) is not read at all.

#include <cstdint>

#include "Engine/FileTree/ItemCap.h"

namespace gui {

struct LayoutRecordItems {
    uint32_t tree = engine::filetree::kMaxLayoutItems;
    uint32_t list = engine::filetree::kMaxLayoutItems;
    // Whether the list's entries are read from their sources; entries that only name files of
    // the tree (an MP3 play list) are not: a million of them would read each file twice.
    bool listSources = true;
};

}  // namespace gui
