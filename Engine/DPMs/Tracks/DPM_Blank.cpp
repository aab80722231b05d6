/*
 * Hands out a fixed number of all-zero blocks, counted down in remaining_, which PrepareAll must
 * load before NextBlocks delivers anything.
 */
#include "Engine/DPMs/Tracks/DPM_Blank.h"

#include <algorithm>
#include <cstring>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/BlocksThatFit.h"

DPM_Blank::DPM_Blank(uint32_t blockSize, uint32_t blocks) {
    blockSize_ = blockSize;
    totalBlocks_ = blocks;
}

uint32_t DPM_Blank::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (blockSize != nullptr) {
        if (*blockSize != 0)
            blockSize_ = *blockSize;
        else
            *blockSize = static_cast<uint16_t>(blockSize_);
    }
    // Preparing again restarts the full count, so one producer can serve several passes.
    remaining_ = totalBlocks_;
    return totalBlocks_;
}

int DPM_Blank::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                          uint32_t* blocksDelivered) {
    if (buffer == nullptr) {
        if (blocksDelivered)
            *blocksDelivered = 0;
        return engine_error::kNoMemory;
    }
    // The smallest limit wins: 10 wanted, 4 remaining and room for 6 give 4; once none remain,
    // calls succeed with 0 blocks.
    const uint32_t n = std::min({blockCount, remaining_, BlocksThatFit(bufferBytes, blockSize_)});
    std::memset(buffer, 0, size_t{n} * blockSize_);
    remaining_ -= n;
    if (blocksDelivered)
        *blocksDelivered = n;
    return engine_error::kNone;
}
