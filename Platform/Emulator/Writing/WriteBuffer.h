#pragma once
// The drive's buffer while writing: data arrive at once while there is room and drain to
// the disc at the write speed. A host that sends faster waits for room; one that sends too
// slowly lets the buffer run dry.
//
// The drive records sectors at a fixed rate whatever the host sends for each (2352 bytes of
// audio, 2048 of data, 96 of a CD-Text lead-in): the buffer counts blocks and drains them at
// the sector rate; its room is in bytes.

#include <cstdint>

namespace platform::emulator {

class WriteBuffer {
  public:
    // Nothing buffered and no writing under way (after closing or flushing); a lost stream is
    // forgotten.
    void Stop(uint64_t nowMs);
    // Whether blocks arriving at `nowMs` find the buffer run dry since the last data, or the
    // stream already lost.
    bool Starved(uint64_t nowMs, double blocksPerMs) const;
    // The buffer ran dry without underrun protection: the recording stopped, and every later
    // block is refused until the writing is stopped.
    void LoseStream(uint64_t nowMs);
    // `blocks` of `blockBytes` arriving at `nowMs` into `capacityBytes`, draining at
    // `blocksPerMs`; answers how long the host waits for room.
    uint64_t Take(uint64_t blocks, uint64_t blockBytes, uint64_t capacityBytes,
                  double blocksPerMs, uint64_t nowMs);
    // Bytes still buffered at `nowMs`.
    uint64_t FillBytes(uint64_t nowMs, double blocksPerMs) const;
    // Time until the buffer is empty.
    uint64_t DrainMs(uint64_t nowMs, double blocksPerMs) const;

  private:
    double FillBlocks(uint64_t nowMs, double blocksPerMs) const;

    double fill_ = 0;          // blocks (fractions of the one being recorded kept)
    uint64_t blockBytes_ = 0;  // of the last blocks taken
    double atMs_ = 0;          // when `fill_` was true (fractions kept: waits round up)
    bool writing_ = false;
    bool lost_ = false;
};

}  // namespace platform::emulator
