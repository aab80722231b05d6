/*
 * Turns the figures of one planned job into a single verdict, keeping no state between calls.
 * checkSpace takes either the image or the recorder path, and a shortage there ends the check
 * before the HFS limit is considered. The recorder path and overburnAllowance both ask
 * OverburnApplies, so they agree on when extra blocks count.
 */
#include "GUI/ProjectWindow/BurnRun/SpaceCheck.h"

#include <algorithm>

namespace gui {

namespace {

constexpr uint32_t kFormatHfs = 1;
constexpr uint32_t kIso9660Formats = 0xF00;

bool OverburnApplies(const SpaceFigures& job) {
    if (!job.hasDisc || !job.overburnSwitch || !job.driveOverburns)
        return false;
    // Audio and video discs overburn only on CD.
    return job.pass == SizePassKind::Data || !job.discIsDvd;
}

SpaceVerdict RecorderVerdict(const SpaceFigures& job) {
    if (!OverburnApplies(job))
        return job.hasDisc && job.blocksNeeded <= job.freeBlocks ? SpaceVerdict::Fits
                                                                 : SpaceVerdict::NotEnoughSpace;
    // Widened to 64 bits because the allowance can reach UINT32_MAX and would wrap the sum. With
    // 1000 free and 200 allowed, 1200 blocks fit by overburning and 1201 do not.
    if (job.blocksNeeded > uint64_t{job.freeBlocks} + overburnAllowance(job))
        return SpaceVerdict::NotEnoughSpace;
    return job.freeBlocks < job.blocksNeeded ? SpaceVerdict::FitsByOverburning : SpaceVerdict::Fits;
}

SpaceVerdict ImageVerdict(const SpaceFigures& job) {
    const uint64_t image = imageRoomNeeded(job);
    // The margin counts towards the limit, so the MPEG bytes may reach 713,031,680.
    if (job.pass == SizePassKind::Video && image > kVideoImageLimitBytes)
        return SpaceVerdict::ImageTooBig;
    return image < job.freeBytes ? SpaceVerdict::Fits : SpaceVerdict::NotEnoughSpace;
}

bool ExceedsHfsLimit(const SpaceFigures& job) {
    // Either figure alone can exceed the limit; by blocks, 344,880 still pass and 344,881 do not.
    return job.imageBytes + kImageMarginBytes > kHfsLimitBytes ||
           uint64_t{job.blocksNeeded} * 2048 + kImageMarginBytes > kHfsLimitBytes;
}

}  // namespace

uint64_t imageRoomNeeded(const SpaceFigures& figures) {
    return figures.imageBytes +
           (figures.pass == SizePassKind::Video ? kVideoImageMarginBytes : kImageMarginBytes);
}

bool exceedsIso9660ForkLimit(uint32_t formatType, uint64_t biggestForkBytes) {
    return (formatType & kIso9660Formats) != 0 && biggestForkBytes > kIso9660MaxForkBytes;
}

SpaceVerdict checkSpace(const SpaceFigures& job) {
    const bool data = job.pass == SizePassKind::Data;
    if (data && exceedsIso9660ForkLimit(job.formatType, job.biggestForkBytes))
        return SpaceVerdict::Iso9660Limit;
    const SpaceVerdict space = job.imageDestination ? ImageVerdict(job) : RecorderVerdict(job);
    if (space == SpaceVerdict::NotEnoughSpace || space == SpaceVerdict::ImageTooBig)
        return space;
    // An exact match, not a bit test: a format value with further bits set skips this limit.
    if (data && job.formatType == kFormatHfs && ExceedsHfsLimit(job))
        return SpaceVerdict::HfsLimit;
    return space;
}

uint32_t overburnAllowance(const SpaceFigures& job) {
    if (!OverburnApplies(job))
        return 0;
    return static_cast<uint32_t>(std::clamp<int64_t>(job.overburnBlocks, 0, UINT32_MAX));
}

uint32_t overburnAllowanceBlocks(int64_t minutes, int64_t seconds, int64_t frames) {
    // 1 minute, 2 seconds and 3 frames give 4500 + 150 + 3 = 4653 blocks.
    const int64_t blocks = minutes * 4500 + seconds * 75 + frames;
    return static_cast<uint32_t>(std::clamp<int64_t>(blocks, 0, UINT32_MAX));
}

}  // namespace gui
