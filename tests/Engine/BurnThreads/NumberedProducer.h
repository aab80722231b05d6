#pragma once
// A producer whose every block says its number, so what reaches a medium can be checked block
// by block; it can stop before a given block until the test lets it go on.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#include "Base/ByteOrder.h"
#include "Engine/DPMs/DPM_Base.h"

namespace plantest {

// Block i of the producer: its number, then its low byte over the rest.
inline void FillBlock(uint8_t* block, uint32_t index) {
    std::memset(block, static_cast<int>(index | 1), 2048);
    byteorder::StoreBE32(block, index);
}

// What a medium holds after `blocks` numbered blocks and `zeros` zero blocks.
inline std::vector<char> ExpectedData(uint32_t blocks, uint32_t zeros) {
    std::vector<char> bytes(size_t{blocks + zeros} * 2048, 0);
    for (uint32_t i = 0; i < blocks; ++i)
        FillBlock(reinterpret_cast<uint8_t*>(bytes.data()) + size_t{i} * 2048, i);
    return bytes;
}

// Numbered 2048-byte blocks; it can stop before a given block until the test lets it go on.
class NumberedProducer final : public DPM_Base {
  public:
    explicit NumberedProducer(uint32_t blocks) {
        blockSize_ = 2048;
        totalBlocks_ = blocks;
    }
    uint32_t PrepareAll(uint16_t*, DPM_ProgressProc, void*) override { return totalBlocks_; }
    int NextBlocks(void* buffer, uint32_t, uint32_t count, uint32_t* got) override {
        WaitAtStop();
        count = std::min(count, totalBlocks_ - next_);
        for (uint32_t i = 0; i < count; ++i)
            FillBlock(static_cast<uint8_t*>(buffer) + size_t{i} * 2048, next_ + i);
        next_ += count;
        *got = count;
        return 0;
    }
    // The call that would deliver block `at` waits until Go or the next StopAt.
    void StopAt(uint32_t at) {
        std::lock_guard<std::mutex> guard(lock_);
        stopAt_ = at;
        stopped_ = false;
        changed_.notify_all();
    }
    bool WaitUntilStopped(std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> guard(lock_);
        return changed_.wait_for(guard, limit, [this] { return stopped_; });
    }
    void Go() {
        std::lock_guard<std::mutex> guard(lock_);
        stopAt_ = UINT32_MAX;
        changed_.notify_all();
    }

  private:
    void WaitAtStop() {
        std::unique_lock<std::mutex> guard(lock_);
        if (next_ != stopAt_)
            return;
        stopped_ = true;
        changed_.notify_all();
        changed_.wait(guard, [this] { return stopAt_ != next_; });
    }

    uint32_t next_ = 0;
    std::mutex lock_;
    std::condition_variable changed_;
    uint32_t stopAt_ = UINT32_MAX;
    bool stopped_ = false;
};

}  // namespace plantest
