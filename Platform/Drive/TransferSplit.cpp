#include "Platform/Drive/TransferSplit.h"

#include <algorithm>

namespace platform::drive {

std::vector<TransferChunk> SplitTransfer(uint32_t firstBlock, uint32_t blockCount,
                                         uint32_t blockBytes, uint32_t maxTransferBytes) {
    std::vector<TransferChunk> chunks;
    if (blockCount == 0 || blockBytes == 0)
        return chunks;
    const uint32_t perChunk = std::max<uint32_t>(1, maxTransferBytes / blockBytes);
    for (uint64_t done = 0; done < blockCount;) {
        uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(perChunk, blockCount - done));
        chunks.push_back({static_cast<uint32_t>(firstBlock + done), count});
        done += count;
    }
    return chunks;
}

}  // namespace platform::drive
