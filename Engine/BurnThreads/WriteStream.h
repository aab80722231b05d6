#pragma once
// A write thread's run of blocks from the cache to its writer. Padding comes from a zero
// buffer of its own: a cache buffer may still be unread by another destination.

#include <cstdint>
#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Writers/WriterHandle.h"

struct StreamPlan {
    int64_t blocks = 0;      // data blocks to take from the cache
    uint32_t padBlocks = 0;  // zero blocks after the data
    uint32_t roundTo = 0;    // else: the last write is padded up to a multiple of this
    uint32_t usageBonus = 200;
    bool countPadding = false;  // padding counts as written
};

enum class StreamEnd {
    kComplete,
    kQuit,         // this destination was told to stop
    kWriteFailed,  // code: the writer's result
    kShort,        // reading ended (or was stopped) before the data did
};

struct StreamOutcome {
    StreamEnd end = StreamEnd::kComplete;
    int16_t code = 0;
    int64_t blocksLeft = 0;
};

// Whether a destination may begin taking blocks: with one destination the cache is full now,
// with several it has been full once (or the reading ended).
bool CacheReadyToBegin(const myBP_Pack& pack);

class WriteStream {
  public:
    WriteStream(myBP_Pack& pack, deviceRef dev, BP_WriterRTInfo& writer, myBurnEng_Pack* handle)
        : pack_(pack), dev_(dev), writer_(writer), handle_(handle) {}

    StreamOutcome Run(const StreamPlan& plan);
    // `blocks` zero blocks of `blockSize` bytes.
    int16_t WriteZeros(uint32_t blocks, uint32_t blockSize);

  private:
    // `streaming`: the run has written blocks already.
    bool MayTake(bool streaming) const;
    bool NextBlock(CacheBlock* block, StreamOutcome* outcome, bool streaming);
    int16_t WriteBlock(const CacheBlock& block, uint32_t blocks, uint32_t pad, uint32_t roundTo);
    void ReportUsage(uint32_t bonus);

    myBP_Pack& pack_;
    deviceRef dev_;
    BP_WriterRTInfo& writer_;
    myBurnEng_Pack* handle_;
    std::vector<uint8_t> zeros_;
    bool began_ = false;  // this destination took a block of the burn
};
