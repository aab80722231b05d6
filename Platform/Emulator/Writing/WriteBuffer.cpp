/*
 * Models the drive's buffer by arithmetic alone: no data are stored, just a fill level in blocks
 * and the moment at which it held. Take moves that pair forward, and the const queries work out
 * the drained level from it without changing it, so asking them has no effect on later answers.
 */
#include "Platform/Emulator/Writing/WriteBuffer.h"

#include <algorithm>
#include <cmath>

namespace platform::emulator {

void WriteBuffer::Stop(uint64_t nowMs) {
    fill_ = 0;
    atMs_ = static_cast<double>(nowMs);
    writing_ = false;
    lost_ = false;
}

void WriteBuffer::LoseStream(uint64_t nowMs) {
    Stop(nowMs);
    lost_ = true;
}

double WriteBuffer::FillBlocks(uint64_t nowMs, double blocksPerMs) const {
    const auto now = static_cast<double>(nowMs);
    // `atMs_` can lie ahead of `nowMs` after Take made the host wait; the level then stands still
    // until that moment.
    if (now <= atMs_)
        return fill_;
    return std::max(fill_ - (now - atMs_) * blocksPerMs, 0.0);
}

uint64_t WriteBuffer::FillBytes(uint64_t nowMs, double blocksPerMs) const {
    // A partly recorded block counts whole: 2.3 blocks of 2048 bytes give 6144.
    return static_cast<uint64_t>(std::ceil(FillBlocks(nowMs, blocksPerMs))) * blockBytes_;
}

uint64_t WriteBuffer::DrainMs(uint64_t nowMs, double blocksPerMs) const {
    if (blocksPerMs <= 0)
        return 0;
    return static_cast<uint64_t>(std::ceil(FillBlocks(nowMs, blocksPerMs) / blocksPerMs));
}

bool WriteBuffer::Starved(uint64_t nowMs, double blocksPerMs) const {
    if (lost_)
        return true;
    return writing_ && FillBlocks(nowMs, blocksPerMs) == 0 && static_cast<double>(nowMs) > atMs_;
}

uint64_t WriteBuffer::Take(uint64_t blocks, uint64_t blockBytes, uint64_t capacityBytes,
                           double blocksPerMs, uint64_t nowMs) {
    const double left = FillBlocks(nowMs, blocksPerMs);
    const double now = std::max(static_cast<double>(nowMs), atMs_);
    // Room is in bytes: blocks of this size fit that many.
    const auto capacity = static_cast<double>(
        std::max<uint64_t>(capacityBytes / std::max<uint64_t>(blockBytes, 1), 1));
    double fill = left + static_cast<double>(blocks);
    double at = now;
    uint64_t waitMs = 0;
    // With room for 100 blocks, 90 left, 20 arriving and 0.5 drained per ms, the 10 too many cost
    // a wait of 20 ms, and the buffer is full at that later moment.
    if (fill > capacity && blocksPerMs > 0) {
        at = now + (fill - capacity) / blocksPerMs;
        waitMs = static_cast<uint64_t>(std::ceil(at - static_cast<double>(nowMs)));
        fill = capacity;
    }
    fill_ = fill;
    blockBytes_ = blockBytes;
    atMs_ = at;
    writing_ = true;
    return waitMs;
}

}  // namespace platform::emulator
