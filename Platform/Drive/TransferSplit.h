#pragma once
// Reads of long block ranges are split so that no single command moves more than the drive's
// maximum transfer.

#include <cstdint>
#include <vector>

namespace platform::drive {

struct TransferChunk {
    uint32_t firstBlock = 0;
    uint32_t blockCount = 0;
};

// At least one block per chunk even when one block exceeds the maximum; empty for no blocks or
// a zero block size.
std::vector<TransferChunk> SplitTransfer(uint32_t firstBlock, uint32_t blockCount,
                                         uint32_t blockBytes, uint32_t maxTransferBytes);

}  // namespace platform::drive
