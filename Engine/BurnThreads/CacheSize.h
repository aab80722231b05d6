#pragma once

#include <cstdint>

// The cache a burn gets, in KB: a small job gets a cache of its own size, an image file the
// smallest, a recorder at most 36864 unless it copies from a drive; always 8192 to 81920.
uint32_t burnCacheSizeKB(uint32_t wishKB, uint32_t deviceBlocks, bool toImage, bool copyFromDrive);
