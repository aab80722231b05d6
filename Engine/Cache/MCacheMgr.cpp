/*
 * Keeps a pool of equal blocks between a producer and the destinations, which read the same data
 * at their own pace. The producer takes a block with Popup_Empty, fills it and hands it back with
 * Push_Data, which gives it the next sequence number. Each destination has its own position in
 * that sequence and advances it with Popup_Data; a block can return to the free list once the
 * slowest position is past it. The state is shared under lock_, and waiting threads are woken
 * after its release.
 */
#include "Engine/Cache/MCacheMgr.h"

#include <algorithm>
#include <new>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Base/EventCount.h"

MCacheMgr::MCacheMgr(uint32_t cacheBytes, uint32_t blockBytes, const deviceRef* destinations,
                     uint16_t count)
    : blockBytes_(blockBytes), cacheBytes_(cacheBytes) {
    for (uint16_t i = 0; destinations != nullptr && i < count; ++i)
        nextIndex_[destinations[i]] = 0;
}

MCacheMgr::~MCacheMgr() {
    std::lock_guard<std::mutex> guard(lock_);
    FinalizeLocked();
}

int16_t MCacheMgr::Initialize() {
    if (blockBytes_ == 0 || cacheBytes_ == 0)
        return engine_error::kBadArgument;
    std::lock_guard<std::mutex> guard(lock_);
    FinalizeLocked();
    // Rounds up and adds one for the block Popup_Empty keeps back: 1000 bytes in blocks of 300
    // make 4 + 1.
    const uint64_t wanted = (uint64_t{cacheBytes_} + blockBytes_ - 1) / blockBytes_ + 1;
    try {
        buffers_.reserve(wanted);
        blocks_.reserve(wanted);
        for (uint64_t i = 0; i < wanted; ++i) {
            auto buffer = std::make_unique_for_overwrite<uint8_t[]>(blockBytes_);
            auto block = std::make_unique<CacheBlock>(
                CacheBlock{0, 0, buffer.get(), blockBytes_, static_cast<uint32_t>(i)});
            freeBlocks_.push_back(block.get());
            buffers_.push_back(std::move(buffer));
            blocks_.push_back(std::move(block));
        }
    } catch (const std::bad_alloc&) {
        engine::DiagLine("cache: memory ran out after %zu of %llu blocks", blocks_.size(),
                         static_cast<unsigned long long>(wanted));
    }
    totalBlocks_ = static_cast<uint32_t>(blocks_.size());
    const auto destinations = static_cast<uint32_t>(nextIndex_.size());
    // More destinations make for larger batches and so fewer wake-ups, up to a quarter of the pool
    // but not below kFillBatch.
    fillBatch_ = std::max(kFillBatch, std::min(kFillBatch * destinations, totalBlocks_ / 4));
    readDone_ = false;
    return engine_error::kNone;
}

void MCacheMgr::Finalize() {
    std::lock_guard<std::mutex> guard(lock_);
    FinalizeLocked();
}

// The map and the free list hold plain pointers into blocks_, so they are emptied before the
// blocks go. Callers hold lock_.
void MCacheMgr::FinalizeLocked() {
    dataMap_.clear();
    freeBlocks_.clear();
    blocks_.clear();
    buffers_.clear();
    totalBlocks_ = 0;
}

namespace {

// Announces what changed under the cache's lock once the lock is released (it is made before
// the lock's guard): a woken thread then finds the lock free instead of sleeping on it again.
class Announcements {
  public:
    Announcements() = default;
    Announcements(const Announcements&) = delete;
    Announcements& operator=(const Announcements&) = delete;
    ~Announcements() {
        if (filled_)
            engine::BlocksFilled().Announce();
        if (taken_)
            engine::BlocksTaken().Announce();
    }
    void Filled() { filled_ = true; }
    void Taken() { taken_ = true; }
    void All() { filled_ = taken_ = true; }

  private:
    bool filled_ = false;
    bool taken_ = false;
};

}  // namespace

// Called with lock_ held and before the announcement goes out, so a woken thread finds the count
// already moved.
void MCacheMgr::Changed() {
    changes_.fetch_add(1, std::memory_order_release);
}

int MCacheMgr::DeleteDrive(deviceRef destination) {
    Announcements announce;
    std::lock_guard<std::mutex> guard(lock_);
    auto found = nextIndex_.find(destination);
    if (found == nextIndex_.end())
        return 0;
    // The entry stays but no longer holds blocks back. Both events are announced: the producer may
    // find room now, and Popup_Data gives this destination nothing more.
    found->second = kStopped;
    Changed();
    announce.All();
    return 1;
}

void MCacheMgr::Read_Done() {
    Announcements announce;
    std::lock_guard<std::mutex> guard(lock_);
    readDone_ = true;
    Changed();
    announce.All();
}

int16_t MCacheMgr::Popup_Empty(CacheBlock* out) {
    if (out == nullptr)
        return engine_error::kBadArgument;
    Announcements announce;
    std::lock_guard<std::mutex> guard(lock_);
    // Popup_Data hands out a block's address and moves the position at once, so the block taken
    // last may still be read after it is recycled. One block therefore stays in the list: if 0, 1
    // and 2 are recycled in order, 0 and 1 can go out while 2 waits. A destination has to be done
    // with a block before it takes the next.
    if (freeBlocks_.size() <= 1)
        CleanDataPoolLocked();
    if (freeBlocks_.size() < 2) {
        // The producer waits now: every filled block must reach the destinations.
        if (announcedPushes_ != pushCount_) {
            announcedPushes_ = pushCount_;
            announce.Filled();
        }
        return engine_error::kCacheEmpty;
    }
    CacheBlock* block = freeBlocks_.front();
    freeBlocks_.pop_front();
    *out = *block;
    out->dataBytes = 0;
    out->sectorSize = 0;
    return engine_error::kNone;
}

int16_t MCacheMgr::Push_Data(const CacheBlock* block) {
    if (block == nullptr)
        return engine_error::kBadArgument;
    Announcements announce;
    std::lock_guard<std::mutex> guard(lock_);
    if (block->index >= totalBlocks_)
        return engine_error::kBadArgument;
    CacheBlock* own = blocks_[block->index].get();
    Changed();
    if (block->dataBytes == 0) {
        announce.All();
        // To the front: the back holds the reserve a slow destination may still be reading.
        freeBlocks_.push_front(own);
        return engine_error::kNone;
    }
    own->dataBytes = block->dataBytes;
    own->sectorSize = block->sectorSize;
    dataMap_[pushCount_++] = own;
    // Blocks short of a batch are announced when Popup_Empty finds no room or when Read_Done ends
    // the input.
    if (pushCount_ - announcedPushes_ >= fillBatch_) {
        announcedPushes_ = pushCount_;
        announce.Filled();
    }
    return engine_error::kNone;
}

int16_t MCacheMgr::Popup_Data(deviceRef destination, CacheBlock* out) {
    if (out == nullptr)
        return engine_error::kBadArgument;
    Announcements announce;
    std::lock_guard<std::mutex> guard(lock_);
    if (dataMap_.empty())
        return engine_error::kCacheEmpty;
    uint32_t& next = nextIndex_[destination];
    if (next == kStopped || next >= pushCount_)
        return engine_error::kCacheEmpty;
    auto found = dataMap_.find(next);
    if (found == dataMap_.end())
        return engine_error::kCacheEmpty;
    *out = *found->second;
    // The block may be recycled once every destination went past it: only the slowest
    // destination's take can free one, so only that take wakes a producer waiting for room.
    // Every take still counts as a change for whoever looks.
    if (next == SlowestNextLocked())
        announce.Taken();
    ++next;
    Changed();
    return engine_error::kNone;
}

// Nothing is given back here: blocks are recycled by the destinations' positions in
// CleanDataPoolLocked.
int16_t MCacheMgr::Push_Empty(deviceRef, CacheBlock* block) {
    return block == nullptr ? engine_error::kBadArgument : engine_error::kNone;
}

uint32_t MCacheMgr::SlowestNextLocked() const {
    uint32_t slowest = kStopped;
    for (const auto& [destination, next] : nextIndex_)
        slowest = std::min(slowest, next);
    return slowest;
}

// lowWater_ is the first sequence number not yet recycled. With lowWater_ 3 and the slowest
// position 6, blocks 3, 4 and 5 join the back of the free list in that order, the newest last, as
// Popup_Empty's reserve needs.
void MCacheMgr::CleanDataPoolLocked() {
    const uint32_t slowest = SlowestNextLocked();
    if (slowest == kStopped || slowest == 0 || slowest <= lowWater_)
        return;
    for (uint32_t sequence = lowWater_; sequence < slowest; ++sequence) {
        auto found = dataMap_.find(sequence);
        if (found == dataMap_.end())
            continue;
        if (found->second->index < totalBlocks_)
            freeBlocks_.push_back(found->second);
        dataMap_.erase(found);
    }
    lowWater_ = slowest;
}

uint32_t MCacheMgr::FreeBlocks() {
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<uint32_t>(freeBlocks_.size());
}

uint32_t MCacheMgr::WrittenBlocks() {
    std::lock_guard<std::mutex> guard(lock_);
    // While reading goes on, all blocks off the free list count, also those being filled or
    // awaiting recycling. After Read_Done the count is what the slowest destination has yet to
    // take: 50 pushed and position 42 give 8.
    if (!readDone_)
        return totalBlocks_ - static_cast<uint32_t>(freeBlocks_.size());
    const uint32_t slowest = SlowestNextLocked();
    if (slowest == kStopped)
        return 0;  // no destination is left to take anything
    const uint32_t waiting = pushCount_ - slowest;
    return waiting > totalBlocks_ ? 0 : waiting;
}

// Without the lock: the burn threads ask for it with every block.
uint32_t MCacheMgr::TotalBlocks() {
    return totalBlocks_.load(std::memory_order_relaxed);
}

uint16_t CacheUsagePercent(MCacheMgr& cache, uint32_t bonus) {
    const uint32_t written = cache.WrittenBlocks();
    const uint32_t total = cache.TotalBlocks();
    if (written == 0 || total == 0)
        return 0;
    // The bonus is in hundredths of a block: 10 of 40 blocks with a bonus of 200 give 1200 / 40 =
    // 30 percent, not 25.
    return static_cast<uint16_t>(
        std::min<uint64_t>((uint64_t{written} * 100 + bonus) / total, 100));
}
