#pragma once
// The walk that counts and measures items: the recursive children info of a node and the
// largest item of a tree share it.

#include <cstdint>

#include "Engine/FileTree/FS_Node.h"

struct FS_MeasurePack {
    bool count = false;  // count folders and files, sum the files' exact sizes
    uint32_t files = 0;
    uint32_t folders = 0;
    uint64_t dataBytes = 0;
    uint64_t rsrcBytes = 0;
    bool largest = false;  // find the largest item in 2048-byte blocks
    bool withRsrc = true;
    bool packagesWhole = false;
    uint32_t largestBlocks = 0;
};

// Whole 2048-byte blocks of the item's block-rounded data size, and of its resource fork
// when asked.
uint64_t FS_SectorBlocks(const FS_Node& node, bool withRsrc);

void FS_MeasureWalkProc(FS_Node* node, int32_t* stop, void* context, uint16_t depth,
                        int32_t* skipChildren);
