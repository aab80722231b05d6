#pragma once
// The drive's buffer while writing: data arrive at once while there is room and drain to
// the disc at the write speed. A host that sends faster waits for room; one that sends too
// slowly lets the buffer run dry.

#include <cstdint>

namespace platform::emulator {

class WriteBuffer {
  public:
    struct Intake {
        uint64_t waitMs = 0;   // how long the host waits for room
        bool starved = false;  // the buffer ran dry since the last data
    };

    // Nothing buffered and no writing under way (after closing or flushing).
    void Stop(uint64_t nowMs);
    // `bytes` arriving at `nowMs`, draining at `bytesPerMs`.
    Intake Take(uint64_t bytes, uint64_t capacity, double bytesPerMs, uint64_t nowMs);
    // Bytes still buffered at `nowMs`.
    uint64_t Fill(uint64_t nowMs, double bytesPerMs) const;
    // Time until the buffer is empty.
    uint64_t DrainMs(uint64_t nowMs, double bytesPerMs) const;

  private:
    uint64_t fill_ = 0;
    double atMs_ = 0;  // when `fill_` was true (fractions kept: waits round up)
    bool writing_ = false;
};

}  // namespace platform::emulator
