#pragma once
// The reads of the source drive speed test: track after track through the track extraction,
// timed on the tick clock. Runs on the test's own thread; touches no window.

#include <atomic>
#include <cstdint>
#include <functional>

#include "Engine/Device/DeviceTypes.h"

namespace gui {

struct SourceSpeedJob {
    deviceRef source = 0;
    int32_t tracks = 0;       // tracks from 1 on that may be read
    uint32_t limit = 0;       // blocks to read at most (the read crossing it is the last)
    bool dvd = false;
};

struct SourceSpeedReading {
    uint64_t blocks = 0;       // blocks read
    uint64_t timedBlocks = 0;  // of them, the blocks read while the clock ran
    uint64_t ticks = 0;        // ticks the reads of the timed blocks took
    bool cancelled = false;
};

// Called after each read with the share read (0 to 100) and the rate in x so far.
using SourceSpeedProgress = std::function<void(double percent, double rateInX)>;

// Reads until the limit, the last track or `cancel`, then gives the source drive back.
SourceSpeedReading measureSourceSpeed(const SourceSpeedJob& job, const std::atomic<bool>& cancel,
                                      const SourceSpeedProgress& progress);

}  // namespace gui
