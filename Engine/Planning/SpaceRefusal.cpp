/*
 * Measures how far a plan reaches and records its refusal when the disc is too small. The caller
 * compares the planned end with the room and calls refuseLayoutPastDisc, which stores both figures
 * together with whether only a CD would do.
 */
#include "Engine/Planning/SpaceRefusal.h"

#include <algorithm>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"

bool onlyACdHolds(const myBP_Pack& pack) {
    using media_profile::IsCdProfile;
    const uint32_t layout = LayoutTypeOf(pack.burnType);
    // An image source is judged by its kind, a drive by the profile of the disc in it.
    if (layout == kLayoutDeviceCopy && (pack.srcDeviceRef == kImageFileDeviceRef
                                            ? pack.srcImageKind == kSourceBinCue
                                            : IsCdProfile(getCurrentProfile(pack.srcDeviceRef))))
        return true;
    if (layout == kLayoutVCD || layout == kLayoutVCDSlideShow || layout == kLayoutSVCD)
        return true;
    // Audio is recognised by planned tracks, so a plan without sessions yet gives false here.
    for (const mySession& session : pack.sessions)
        for (const myTrack& track : session.tracks)
            if (!track.isData)
                return true;
    return false;
}

// The first block after the plan's last track, its gaps counted where no start is placed yet.
uint64_t plannedEndBlock(const myBP_Pack& pack) {
    uint64_t end = 0;
    for (const mySession& session : pack.sessions) {
        uint64_t position =
            end == 0 ? session.startLBA
                     : std::max<uint64_t>(end + kSessionToSessionBlocks, session.startLBA);
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            const myTrack& track = session.tracks[i];
            // A placed start wins over the counted gap when it lies further on: after an end at
            // 1000 with a gap of 150, a track of 500 ends at 1650, or at 1700 if its start is set
            // to 1200.
            position = std::max<uint64_t>(position + (i == 0 ? 0 : track.preGap), track.startLBA) +
                       track.length;
        }
        // The session's own block count may reach past its last track.
        end = std::max<uint64_t>(position, uint64_t{session.startLBA} + session.blocks);
    }
    return end;
}

int16_t refuseLayoutPastDisc(myBP_Pack& pack, uint64_t needed, uint64_t room) {
    pack.shared.spaceShortfall = {needed, room, onlyACdHolds(pack)};
    const auto neededBlocks = static_cast<unsigned long long>(needed);
    const auto roomBlocks = static_cast<unsigned long long>(room);
    engine::DiagLine("planning: the layout needs %llu blocks; the disc holds %llu", neededBlocks,
                     roomBlocks);
    // Needs `needed` to be at least `room`; the unsigned difference would wrap otherwise.
    PlanLog(pack, "\n The layout needs %llu blocks, the disc holds %llu: %llu too many.",
            neededBlocks, roomBlocks, neededBlocks - roomBlocks);
    return engine_error::kLayoutDoesNotFit;
}
