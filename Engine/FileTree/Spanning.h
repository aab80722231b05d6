#pragma once
// Disc spanning: a layout too large for one disc is spread over several discs, each disc a
// tree of its own holding copies of its items and of their ancestor folders. Sizes are
// judged in 2048-byte blocks by the estimate of the target file system.

#include <cstdint>
#include <unordered_set>

#include "Engine/FileTree/FS_Tree.h"

inline constexpr uint32_t kUnknownFileSystem = 0xFFFFFFFF;

// Blocks a file system of `format` needs for that many folders, files and data blocks;
// kUnknownFileSystem when the format names none. Saturates instead of wrapping, so a huge
// item never looks small.
uint32_t fsEstimation(uint32_t format, uint64_t folders, uint64_t files, uint64_t blocks);

// One disc of the estimate: the folders already counted on it and its totals.
struct dspn_DiscInfo {
    std::unordered_set<const FS_Node*> counted;  // full pointers: no two folders collide
    uint32_t blocks = 0;
    uint32_t files = 0;
    uint32_t folders = 0;
};

// Counts `folder` and its ancestors (the root included) once on `disc`.
void addAllParentsToSet(dspn_DiscInfo* disc, const FS_Node* folder);
// After `node` is placed: its ancestors become polluted, and used once all their children are.
void SetParentToPolluted(FS_Node* node, bool fullyUsed);
