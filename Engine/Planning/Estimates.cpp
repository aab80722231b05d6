/*
 * Sums a plan's track lengths into the blocks a recorder's disc must hold, the bytes an image file
 * takes, and an upper limit for the cache size. The lengths, pre-gaps and session block counts are
 * read as they stand, so planning must have set them first. Sums run in 64 bits, and a null plan
 * or one without sessions gives 0. Only the cache step changes the plan.
 */
#include "Engine/Planning/Estimates.h"

#include <algorithm>

#include "Engine/Planning/Destinations.h"
#include "Engine/Planning/Planner.h"

namespace {

// Track lengths, the run-out after each and every pre-gap but the first.
uint64_t SessionDeviceBlocks(const mySession& session) {
    uint64_t blocks = 0;
    for (size_t i = 0; i < session.tracks.size(); ++i) {
        const myTrack& track = session.tracks[i];
        blocks += uint64_t{track.length} + kRunOutBlocks + (i == 0 ? 0 : track.preGap);
    }
    return blocks;
}

uint64_t TrackKB(const myTrack& track) {
    // Multiplied before dividing, and rounded down per track: 300 blocks of 2352 bytes give 689
    // KB.
    return uint64_t{track.length} * track.blockSize / 1024;
}

uint64_t SessionKB(const mySession& session) {
    uint64_t kb = 0;
    for (const myTrack& track : session.tracks)
        kb += TrackKB(track);
    return kb;
}

uint64_t LargestUnitKB(const myBP_Pack& pack) {
    uint64_t largest = 0;
    for (const mySession& session : pack.sessions) {
        // Written at once, a whole session is the unit; otherwise each track is one.
        if (pack.bSAO) {
            largest = std::max(largest, SessionKB(session));
            continue;
        }
        for (const myTrack& track : session.tracks)
            largest = std::max(largest, TrackKB(track));
    }
    return largest;
}

uint32_t Saturated(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

}  // namespace

uint32_t deviceBlocksNeeded(const myBP_Pack* pack) {
    if (pack == nullptr || pack->sessions.empty())
        return 0;
    const deviceRef first = FirstDestination(*pack);
    if (first == kNoDeviceRef || first == kImageFileDeviceRef)
        return 0;
    if (LayoutTypeOf(pack->burnType) == kLayoutDeviceCopy) {
        const mySession& last = pack->sessions.back();
        // The last session's start is a disc address, so it already covers the sessions and gaps
        // before it.
        return Saturated(uint64_t{last.startLBA} + last.blocks + kRunOutBlocks);
    }
    uint64_t blocks = SessionDeviceBlocks(pack->sessions.front());
    if (LayoutTypeOf(pack->burnType) == kLayoutCDExtra && pack->sessions.size() > 1)
        blocks += kSessionToSessionBlocks + SessionDeviceBlocks(pack->sessions[1]);
    return Saturated(blocks);
}

uint64_t imageBytesNeeded(const myBP_Pack* pack) {
    if (pack == nullptr || pack->sessions.empty())
        return 0;
    // Only our own image format opens with a header; a plain ISO image is the track alone.
    const bool ownImage = FirstDestination(*pack) == kImageFileDeviceRef && pack->dstImageKind != 2;
    uint64_t bytes = ownImage ? kImageHeaderBytes : 0;
    for (const mySession& session : pack->sessions) {
        for (const myTrack& track : session.tracks)
            bytes += uint64_t{track.length} * track.blockSize;
    }
    return bytes + pack->cdTextRaw.size();
}

int calculateCacheSize(myBP_Pack* pack) {
    if (pack == nullptr || pack->sessions.empty())
        return 0;
    uint32_t& wish = pack->shared.cacheSizeKB;
    // The wish is only ever lowered: 8000 KB against a largest unit of 689 KB becomes 689, while 0
    // stays 0.
    wish = static_cast<uint32_t>(
        std::min<uint64_t>({wish, LargestUnitKB(*pack), uint64_t{kLargestCacheKB}}));
    return 1;
}
