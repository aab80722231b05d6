#pragma once
// What a plan asks of its destination and of the block cache.

#include <cstdint>

#include "Engine/Burn/BurnHandle.h"

// Fixed numbers of the estimates.
inline constexpr uint64_t kImageHeaderBytes = 93774;
inline constexpr uint32_t kLargestCacheKB = 81920;

// Blocks a recorder needs for the plan; 0 for an image file or an empty plan.
uint32_t deviceBlocksNeeded(const myBP_Pack* pack);

// Bytes an image file needs for the plan; 0 for an empty plan.
uint64_t imageBytesNeeded(const myBP_Pack* pack);

// Trims the cache wish to the largest session (session at once) or track (track at once), at
// most 81920 KB. 1; 0 without a plan.
int calculateCacheSize(myBP_Pack* pack);
