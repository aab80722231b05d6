/*
 * Tallies one node per call into the pack the walk carries: counts and exact sizes, the largest
 * item in blocks, or both, as its flags ask.
 */
#include "Engine/FileTree/ItemMeasure.h"

#include <algorithm>

namespace {

constexpr uint64_t kSectorBytes = 2048;

uint32_t ItemBlocks(const FS_Node& node, const FS_MeasurePack& pack) {
    uint64_t blocks = FS_SectorBlocks(node, pack.withRsrc);
    // 3 subfolders and 5 subfiles add 2 * 3 + 5 = 11 blocks.
    if (node.IsFolder())
        blocks += 2ull * node.Subfolders() + node.Subfiles();
    // Clamped, since a wrapped count would make a huge item look small.
    return static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
}

}  // namespace

uint64_t FS_SectorBlocks(const FS_Node& node, bool withRsrc) {
    uint64_t blocks = node.dataSizeInBlock() / kSectorBytes;
    if (withRsrc)
        blocks += node.rsrcSizeInBlock() / kSectorBytes;
    return blocks;
}

void FS_MeasureWalkProc(FS_Node* node, int32_t*, void* context, uint16_t, int32_t*) {
    auto& pack = *static_cast<FS_MeasurePack*>(context);
    const bool folder = node->IsFolder();
    if (pack.count) {
        if (folder) {
            ++pack.folders;
        } else {
            ++pack.files;
            pack.dataBytes += node->dataSize();
            pack.rsrcBytes += node->rsrcSize();
        }
    }
    // A plain folder never becomes the largest item; a package can, with packagesWhole set.
    const bool measured = !folder || (pack.packagesWhole && node->IsPackage());
    if (pack.largest && measured) {
        pack.largestBlocks = std::max(pack.largestBlocks, ItemBlocks(*node, pack));
    }
}
