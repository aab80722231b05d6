#pragma once
// 96-byte lead-in blocks repeating a raw CD-Text buffer for as many blocks as the lead-in has;
// a data size that is no multiple of 96 runs on seamlessly from one block to the next.

#include <cstddef>
#include <vector>

#include "Engine/DPMs/DPM_Base.h"

class DPM_CDText : public DPM_Base {
  public:
    static constexpr uint32_t kBlockBytes = 96;

    // Copies the data; without data or size the producer has none and prepares to 0 blocks.
    DPM_CDText(uint32_t blocks, const void* data, size_t dataBytes);

    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // -1001 without a buffer, a count or the out argument.
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;

  private:
    void CopyCyclic(uint8_t* out, size_t bytes);

    std::vector<uint8_t> data_;
    size_t position_ = 0;  // where the next block continues within data_
    uint32_t delivered_ = 0;
};
