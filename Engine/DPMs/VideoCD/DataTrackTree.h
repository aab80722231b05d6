#pragma once
// The ISO 9660 side of the data track: a file tree naming every structure at its fixed block
// (nothing for the generator to place), and the generator's header sectors for it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Engine/DPMs/VideoCD/ControlFiles.h"
#include "Engine/FileTree/FS_Tree.h"

namespace vcd {

struct TreeSpec {
    std::string title;
    DiscPlan plan;
    std::span<const uint32_t> itemSectors;  // encoded sectors of each segment item
    uint32_t psdBytes;
};

struct IsoHeaders {
    int error = 0;               // engine error code
    std::vector<uint8_t> bytes;  // 2048 per sector, from sector 16
};

std::unique_ptr<FS_Tree> BuildDataTrackTree(const TreeSpec& spec);
// The header sectors of the Video CD form of the generator for the tree.
IsoHeaders MakeIsoHeaders(FS_Tree* tree);

}  // namespace vcd
