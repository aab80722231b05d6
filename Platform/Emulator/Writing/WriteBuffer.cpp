#include "Platform/Emulator/Writing/WriteBuffer.h"

#include <algorithm>
#include <cmath>

namespace platform::emulator {

void WriteBuffer::Stop(uint64_t nowMs) {
    fill_ = 0;
    atMs_ = static_cast<double>(nowMs);
    writing_ = false;
}

uint64_t WriteBuffer::Fill(uint64_t nowMs, double bytesPerMs) const {
    const auto now = static_cast<double>(nowMs);
    if (now <= atMs_)
        return fill_;
    const double drained = (now - atMs_) * bytesPerMs;
    return drained >= static_cast<double>(fill_) ? 0 : fill_ - static_cast<uint64_t>(drained);
}

uint64_t WriteBuffer::DrainMs(uint64_t nowMs, double bytesPerMs) const {
    if (bytesPerMs <= 0)
        return 0;
    return static_cast<uint64_t>(
        std::ceil(static_cast<double>(Fill(nowMs, bytesPerMs)) / bytesPerMs));
}

WriteBuffer::Intake WriteBuffer::Take(uint64_t bytes, uint64_t capacity, double bytesPerMs,
                                      uint64_t nowMs) {
    Intake in;
    const uint64_t left = Fill(nowMs, bytesPerMs);
    const double now = std::max(static_cast<double>(nowMs), atMs_);
    in.starved = writing_ && left == 0 && static_cast<double>(nowMs) > atMs_;
    uint64_t fill = left + bytes;
    double at = now;
    if (fill > capacity && bytesPerMs > 0) {
        at = now + static_cast<double>(fill - capacity) / bytesPerMs;
        in.waitMs = static_cast<uint64_t>(std::ceil(at - static_cast<double>(nowMs)));
        fill = capacity;
    }
    fill_ = fill;
    atMs_ = at;
    writing_ = true;
    return in;
}

}  // namespace platform::emulator
