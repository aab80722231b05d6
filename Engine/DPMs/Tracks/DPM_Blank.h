#pragma once
// Zero-filled blocks: the gaps of a session-at-once stream, the track of a quick erase.

#include "Engine/DPMs/DPM_Base.h"

class DPM_Blank : public DPM_Base {
  public:
    DPM_Blank(uint32_t blockSize, uint32_t blocks);

    // A non-zero blockSize replaces the producer's own; the count fixed here is delivered.
    uint32_t PrepareAll(uint16_t* blockSize, DPM_ProgressProc progress, void* context) override;
    // -1002 without a buffer.
    int NextBlocks(void* buffer, uint32_t bufferBytes, uint32_t blockCount,
                   uint32_t* blocksDelivered) override;

  private:
    uint32_t remaining_ = 0;
};
