#include "Engine/BurnThreads/CacheSize.h"

#include <algorithm>

namespace {
constexpr uint32_t kSmallestKB = 8192;
constexpr uint32_t kRecorderLargestKB = 36864;
constexpr uint32_t kLargestKB = 81920;
constexpr uint32_t kBlocksPerMB = 512;
}  // namespace

uint32_t burnCacheSizeKB(uint32_t wishKB, uint32_t deviceBlocks, bool toImage, bool copyFromDrive) {
    uint32_t kb = wishKB;
    if (deviceBlocks < kb / 2)
        kb = (deviceBlocks + kBlocksPerMB - 1) / kBlocksPerMB * 1024;
    if (toImage)
        kb = kSmallestKB;
    else if (!copyFromDrive)
        kb = std::min(kb, kRecorderLargestKB);
    return std::clamp(kb, kSmallestKB, kLargestKB);
}
