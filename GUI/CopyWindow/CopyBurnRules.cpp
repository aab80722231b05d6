/*
 * Decides what a press of the Burn button leads to, from plain figures and without touching the
 * window or a drive. copyBurnVerdict runs the checks in a fixed order and returns at the first
 * that applies, so moving one changes which message the user sees. Once the disc has room it ends
 * in copyVerdictAfterSpace, which is also the entry after an accepted overburn question. The cache
 * functions serve the source speed test.
 */
#include "GUI/CopyWindow/CopyBurnRules.h"

#include <algorithm>

#include "Engine/Queries/DiscQueries.h"
#include "Engine/Utilities/GeneralUtilities.h"

namespace gui {
namespace {

constexpr uint8_t kBlank = 0;
constexpr uint8_t kClosed = 1;
constexpr uint8_t kAppendable = 2;
constexpr uint64_t kRawBlockBytes = 2352;
constexpr uint64_t kImageSpareBytes = 10485760;
constexpr uint64_t kMostCacheBytes = 83886080;
constexpr uint32_t kCacheBufferBytes = 131072;

bool SourceCopiesWithDvd(const CopyBurnFacts& facts) {
    return GDT_CopiesWithDvd(facts.srcSessions, facts.srcTrackModes);
}

}  // namespace

// Widened to 64 bits before multiplying, because 32 bits would overflow above 1826091 blocks. For
// 300000 blocks: 705600000 + 10485760 = 716085760 bytes.
uint64_t imageDestinationBytes(uint32_t usedBlocks) {
    return uint64_t{usedBlocks} * kRawBlockBytes + kImageSpareBytes;
}

// Goes by the source's medium; copyVerdictAfterSpace makes the same test by the destination's.
bool dvdCopyRestricted(const CopyBurnFacts& facts) {
    return facts.srcMediaType == kGdtMediaDvd && !SourceCopiesWithDvd(facts);
}

CopyBurnVerdict copyBurnVerdict(const CopyBurnFacts& facts) {
    // Settled before any destination check, because the disc in the drive is still the source and
    // says nothing about the disc to be written.
    if (facts.sourceIsDrive && facts.sameDrive && facts.hasSource) {
        if (facts.srcDiscStatus == kBlank)
            return CopyBurnVerdict::SourceNotSelected;
        if (dvdCopyRestricted(facts))
            return CopyBurnVerdict::DvdCopyRestriction;
        return CopyBurnVerdict::SingleDriveCopy;
    }
    if (facts.recorderDestination && facts.hasDestination && facts.sourceIsDrive &&
        facts.hasSource && facts.dstMediaType != facts.srcMediaType)
        return CopyBurnVerdict::SourceDestinationDifferent;
    // An image whose check never gave it a kind is no source either.
    if (!facts.hasSource || facts.srcDiscStatus == kBlank ||
        (!facts.sourceIsDrive && facts.fileImageType == 0))
        return CopyBurnVerdict::SourceNotSelected;
    if (!facts.sourceIsDrive && !facts.recorderDestination && facts.sameImageFile)
        return CopyBurnVerdict::FileNameConflict;
    if (facts.imageDestination) {
        if (facts.writerFreeBytes < imageDestinationBytes(facts.srcUsedBlocks))
            return CopyBurnVerdict::NotEnoughSpaceHardDrive;
        if (dvdCopyRestricted(facts))
            return CopyBurnVerdict::DvdCopyRestriction;
        return CopyBurnVerdict::StartImageCopy;
    }
    if (!facts.recorderDestination || !facts.hasDestination)
        return CopyBurnVerdict::StopSilently;
    if (facts.dstDiscStatus == kClosed)
        return CopyBurnVerdict::MediaClosed;
    if (facts.dstDiscStatus == kAppendable)
        return CopyBurnVerdict::MediaNotBlank;
    const uint64_t free = facts.dstFreeBlocks;
    const uint64_t used = facts.srcUsedBlocks;
    const uint64_t margin = facts.overburnAllowed ? facts.overburnMargin : 0;
    // With 360000 blocks used and 359000 free, a margin of 1500 gives 360500, so the disc passes
    // here and the next test asks. A margin of 500 gives 359500 and is refused.
    if (free + margin < used)
        return CopyBurnVerdict::NotEnoughSpaceDestination;
    if (free < used)
        return CopyBurnVerdict::AskOverburn;
    return copyVerdictAfterSpace(facts);
}

CopyBurnVerdict copyVerdictAfterSpace(const CopyBurnFacts& facts) {
    if (facts.dstMediaType == kGdtMediaDvd && !SourceCopiesWithDvd(facts))
        return CopyBurnVerdict::DvdCopyRestriction;
    if (facts.copyToHDFirst)
        return CopyBurnVerdict::CopyToHardDiskFirst;
    return CopyBurnVerdict::ShowOptions;
}

// The cap is applied before the cast to 32 bits, so a large product cannot wrap. A multiplier of
// 512 at speed 48 gives 25165824 bytes; 2048 at 48 would give 100663296 and is held to 83886080.
uint32_t copyCacheBlocks(uint32_t cacheMultiplier, uint32_t speed) {
    const uint64_t bytes =
        std::min<uint64_t>(uint64_t{cacheMultiplier} * speed * 1024, kMostCacheBytes);
    return GU_CalculateTotalCacheMgrBlocks(static_cast<uint32_t>(bytes), kCacheBufferBytes, 2352);
}

bool sourceFitsInCache(uint32_t cacheMultiplier, uint32_t speed, uint32_t unitBlocks) {
    return copyCacheBlocks(cacheMultiplier, speed) >= unitBlocks;
}

}  // namespace gui
