#pragma once

#include <cstdint>

// Whole blocks a buffer holds; none for a producer without a block size.
constexpr uint32_t BlocksThatFit(uint32_t bufferBytes, uint32_t blockSize) {
    return blockSize ? bufferBytes / blockSize : 0;
}
