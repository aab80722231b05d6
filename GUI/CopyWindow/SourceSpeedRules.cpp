/*
 * Does the arithmetic of the source speed test: how much to read, how ticks become a rate, and
 * which write speed that rate supports. Rates come in two forms, whole blocks per second and a
 * fractional x value. They treat zero elapsed ticks in opposite ways: the first gives the largest
 * value, the second 0.
 */
#include "GUI/CopyWindow/SourceSpeedRules.h"

#include <algorithm>
#include <limits>

#include "Base/Clock.h"
#include "Engine/Utilities/GeneralUtilities.h"
#include "GUI/CopyWindow/CopyBurnRules.h"

namespace gui {
namespace {

constexpr uint32_t kMostDvdBlocks = 80000;
constexpr uint32_t kMostCdBlocks = 10000;
constexpr double kCdBlocksPerX = 76;
constexpr double kDvdBlocksPerX = 76 * 8;

}  // namespace

uint32_t speedTestBlockLimit(uint32_t usedBlocks, bool dvd) {
    // For a CD, 20000 used blocks give 5000, while 100000 give 25000, cut to 10000.
    return std::min(usedBlocks / 4, dvd ? kMostDvdBlocks : kMostCdBlocks);
}

int32_t tracksToExtract(const std::vector<uint32_t>& trackLengths, uint32_t blocks) {
    int32_t tracks = 0;
    // Signed and wider than the lengths, so the last track can take it below zero without
    // wrapping. Lengths 3000, 5000, 9000 with 7000 blocks leave 4000, then -1000: two tracks.
    int64_t remainder = blocks;
    for (uint32_t length : trackLengths) {
        if (remainder <= 0)
            break;
        ++tracks;
        remainder -= length;
    }
    return tracks;
}

uint32_t speedTestBlocksPerRead(uint16_t blockSize) {
    return blockSize == 0 ? 0 : kSpeedTestBytesPerRead / blockSize;
}

uint64_t speedTestTicks() {
    return engine::CurrentClock().NowMs() * kTicksPerSecond / 1000;
}

uint32_t measuredBlocksPerSecond(uint64_t blocks, uint64_t ticks) {
    constexpr uint32_t kLargest = std::numeric_limits<uint32_t>::max();
    if (ticks == 0)
        return kLargest;
    // Multiplying first keeps precision: 1500 blocks in 120 ticks give 90000 / 120 = 750.
    const uint64_t rate = blocks * kTicksPerSecond / ticks;
    return rate > kLargest ? kLargest : static_cast<uint32_t>(rate);
}

double shownRateInX(uint64_t blocks, uint64_t ticks, bool dvd) {
    if (ticks == 0)
        return 0;
    const double seconds = static_cast<double>(ticks) / kTicksPerSecond;
    return static_cast<double>(blocks) / seconds / (dvd ? kDvdBlocksPerX : kCdBlocksPerX);
}

uint32_t estimateWriteSpeed(const SpeedEstimateInput& in) {
    const uint32_t cacheBlocks = copyCacheBlocks(in.cacheMultiplier, in.burningSpeed);
    uint32_t speed = in.dvd
                         ? GU_CalculateMaxWriteDVDSpeed(in.blocksPerSecond, cacheBlocks, in.unitBlocks)
                         : GU_CalculateMaxWriteCDSpeed(in.blocksPerSecond, cacheBlocks, in.unitBlocks);
    // Raises the estimate to the first listed speed, which relies on the list being sorted lowest
    // first.
    if (!in.speedArray.empty() && speed < static_cast<uint32_t>(in.speedArray.front()))
        speed = static_cast<uint32_t>(in.speedArray.front());
    return speed;
}

int recommendedSpeed(uint32_t blocksPerSecond, uint32_t limitInX,
                     const std::vector<int>& speedArray) {
    if (blocksPerSecond > 0) {
        // An unlimited UINT32_MAX would turn negative as an int and rule out every speed, hence
        // the cap.
        const auto top = static_cast<int>(std::min<uint32_t>(limitInX, 0x7FFFFFFF));
        int best = 0;
        // With speeds 4, 8, 16, 24 and a limit of 20 this picks 16; a limit of 2 finds none and
        // falls through to 4.
        for (int s : speedArray)
            if (s >= 1 && s <= top)
                best = std::max(best, s);
        if (best > 0)
            return best;
    }
    // Also reached when the rate is 0, since the search is then skipped.
    return speedArray.empty() ? 0 : speedArray.front();
}

}  // namespace gui
