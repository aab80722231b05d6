#pragma once
// The source drive speed test over plain figures: how much of the source it reads, how a
// read rate is measured on the tick clock, and the write speed that rate can feed.

#include <cstdint>
#include <vector>

namespace gui {

inline constexpr uint32_t kSpeedTestBytesPerRead = 262144;
inline constexpr uint64_t kTicksPerSecond = 60;

// The blocks the test reads at most: a quarter of the used blocks, held to 80,000 for a
// DVD and 10,000 for anything else.
uint32_t speedTestBlockLimit(uint32_t usedBlocks, bool dvd);
// How many tracks, from the first, hold `blocks` (all of them when they hold fewer).
int32_t tracksToExtract(const std::vector<uint32_t>& trackLengths, uint32_t blocks);
// Whole blocks of `blockSize` in one read; 0 for a block size of 0.
uint32_t speedTestBlocksPerRead(uint16_t blockSize);
// The tick clock: the engine clock in 60ths of a second.
uint64_t speedTestTicks();
// Blocks a second from `blocks` read over `ticks`; no elapsed time (or a rate beyond 32
// bits) counts as the largest value.
uint32_t measuredBlocksPerSecond(uint64_t blocks, uint64_t ticks);
// The rate in x a person reads in the test sheet ("%f"); "0" while no time has passed.
double shownRateInX(uint64_t blocks, uint64_t ticks, bool dvd);

struct SpeedEstimateInput {
    uint32_t blocksPerSecond = 0;
    uint32_t cacheMultiplier = 0;
    uint32_t burningSpeed = 0;
    uint32_t unitBlocks = 0;  // the largest session with SAO, else the largest track
    bool dvd = false;
    std::vector<int> speedArray;  // lowest first
};
// The highest write speed the source feeds (UINT32_MAX: no limit), never below the lowest
// supported speed.
uint32_t estimateWriteSpeed(const SpeedEstimateInput& in);
// The highest supported speed from `limitInX` down to 1; else the lowest speed; 0 when the
// list is empty or the rate is 0 (and so unknown).
int recommendedSpeed(uint32_t blocksPerSecond, uint32_t limitInX,
                     const std::vector<int>& speedArray);

}  // namespace gui
