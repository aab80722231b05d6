/*
 * Streams a private copy of a byte buffer as an endless loop, cut into fixed-size blocks until the
 * block total is reached. PrepareAll rewinds both the place in the data and the delivered count,
 * and NextBlocks moves them on together.
 */
#include "Engine/DPMs/Tracks/DPM_CDText.h"

#include <algorithm>
#include <cstring>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/BlocksThatFit.h"

DPM_CDText::DPM_CDText(uint32_t blocks, const void* data, size_t dataBytes) {
    blockSize_ = kBlockBytes;
    totalBlocks_ = blocks;
    if (data != nullptr && dataBytes != 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        data_.assign(bytes, bytes + dataBytes);
    }
}

uint32_t DPM_CDText::PrepareAll(uint16_t* blockSize, DPM_ProgressProc, void*) {
    if (blockSize != nullptr)
        *blockSize = kBlockBytes;
    position_ = 0;
    delivered_ = 0;
    return data_.empty() ? SetTotalBlocks(0) : totalBlocks_;
}

int DPM_CDText::NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                           uint32_t* blocksDelivered) {
    if (buffer == nullptr || blockCount == 0 || blocksDelivered == nullptr)
        return engine_error::kBadArgument;
    // Empty data must give 0 here, since CopyCyclic would otherwise take a remainder by a zero
    // size.
    const uint32_t due =
        data_.empty() || delivered_ >= totalBlocks_ ? 0 : totalBlocks_ - delivered_;
    const uint32_t n = std::min({blockCount, due, BlocksThatFit(bufferBytes, blockSize_)});
    CopyCyclic(static_cast<uint8_t*>(buffer), size_t{n} * blockSize_);
    delivered_ += n;
    *blocksDelivered = n;
    return engine_error::kNone;
}

// position_ stays below the data size, so each pass copies at least one byte. With 250 bytes of
// data, three blocks (288 bytes) copy 250, then 38, and leave position_ at 38.
void DPM_CDText::CopyCyclic(uint8_t* out, size_t bytes) {
    while (bytes > 0) {
        const size_t chunk = std::min(bytes, data_.size() - position_);
        std::memcpy(out, data_.data() + position_, chunk);
        out += chunk;
        bytes -= chunk;
        position_ = (position_ + chunk) % data_.size();
    }
}
