#pragma once
// The block cache between the one producer of a burn and its destinations. Every destination
// takes every filled block in fill order; a block is recycled once every destination still
// writing has gone past it. All operations run under one lock; block data is outside it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "Engine/Device/DeviceTypes.h"

// One cache block, handed by value between the cache and its users.
struct CacheBlock {
    uint32_t dataBytes = 0;   // 0 for an empty block
    uint32_t sectorSize = 0;  // bytes per disc block of the data
    uint8_t* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t index = 0;  // position in the cache's block table
};

class MCacheMgr {
  public:
    static constexpr uint32_t kStopped = 0xFFFFFFFF;
    // Filled blocks are announced to waiting destinations this many at a time for each
    // destination, at most a quarter of the cache, or at once when the producer finds the
    // cache full: a producer faster than its destinations would otherwise wake each of them
    // for every block, and every destination woken costs the producer a wake-up of its own.
    static constexpr uint32_t kFillBatch = 4;

    MCacheMgr(uint32_t cacheBytes, uint32_t blockBytes, const deviceRef* destinations,
              uint16_t count);
    virtual ~MCacheMgr();
    MCacheMgr(const MCacheMgr&) = delete;
    MCacheMgr& operator=(const MCacheMgr&) = delete;

    // Makes ceil(cacheBytes / blockBytes) + 1 blocks; short of memory it keeps those made.
    virtual int16_t Initialize();
    virtual void Finalize();
    // 1 when the destination was known; it never holds blocks back again.
    virtual int DeleteDrive(deviceRef destination);
    virtual void Read_Done();
    // Producer side: an empty block; never the last free one (a destination may still read it).
    virtual int16_t Popup_Empty(CacheBlock* out);
    // Producer side: a filled block enters the stream; one with dataBytes 0 goes back unused.
    virtual int16_t Push_Data(const CacheBlock* block);
    // Destination side: the next block of the stream for this destination.
    virtual int16_t Popup_Data(deviceRef destination, CacheBlock* out);
    virtual int16_t Push_Empty(deviceRef destination, CacheBlock* block);

    // Grows with every change a waiting side may look for: a block filled or taken, a
    // destination stopped, reading done; each is announced to the side that waits for it
    // (Base/EventCount.h), filled blocks a few at a time (FillBatch). Read without the lock.
    uint64_t Changes() const { return changes_.load(std::memory_order_acquire); }

    // The filled blocks announced at a time, once initialized.
    uint32_t FillBatch() const { return fillBatch_; }

    uint32_t FreeBlocks();
    uint32_t WrittenBlocks();
    uint32_t TotalBlocks();

  private:
    void Changed();
    void CleanDataPoolLocked();
    uint32_t SlowestNextLocked() const;
    void FinalizeLocked();

    std::mutex lock_;
    std::map<uint32_t, CacheBlock*> dataMap_;
    std::deque<CacheBlock*> freeBlocks_;
    std::map<deviceRef, uint32_t> nextIndex_;
    uint32_t lowWater_ = 0;
    uint32_t pushCount_ = 0;
    uint32_t announcedPushes_ = 0;  // pushCount_ at the last announcement of filled blocks
    uint32_t fillBatch_ = kFillBatch;
    std::vector<std::unique_ptr<uint8_t[]>> buffers_;
    std::vector<std::unique_ptr<CacheBlock>> blocks_;
    uint32_t blockBytes_;
    uint32_t cacheBytes_;
    std::atomic<uint32_t> totalBlocks_{0};  // changed under the lock, read without it
    bool readDone_ = false;
    std::atomic<uint64_t> changes_{0};
};

// Fill in percent as the burn threads report it: 0 when nothing waits, else
// (written × 100 + bonus) / total, at most 100. The bonus is 200, or 100 track by track.
uint16_t CacheUsagePercent(MCacheMgr& cache, uint32_t bonus);
