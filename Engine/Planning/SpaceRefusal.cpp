#include "Engine/Planning/SpaceRefusal.h"

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/Planning/PlanLog.h"

bool onlyACdHolds(const myBP_Pack& pack) {
    using media_profile::IsCdProfile;
    const uint32_t layout = LayoutTypeOf(pack.burnType);
    if (layout == kLayoutDeviceCopy && (pack.srcDeviceRef == kImageFileDeviceRef
                                            ? pack.srcImageKind == kSourceBinCue
                                            : IsCdProfile(getCurrentProfile(pack.srcDeviceRef))))
        return true;
    if (layout == kLayoutVCD || layout == kLayoutVCDSlideShow || layout == kLayoutSVCD)
        return true;
    for (const mySession& session : pack.sessions)
        for (const myTrack& track : session.tracks)
            if (!track.isData)
                return true;
    return false;
}

int16_t refuseLayoutPastDisc(myBP_Pack& pack, uint64_t needed, uint64_t room) {
    pack.shared.spaceShortfall = {needed, room, onlyACdHolds(pack)};
    const auto neededBlocks = static_cast<unsigned long long>(needed);
    const auto roomBlocks = static_cast<unsigned long long>(room);
    engine::DiagLine("planning: the layout needs %llu blocks; the disc holds %llu", neededBlocks,
                     roomBlocks);
    PlanLog(pack, "\n The layout needs %llu blocks, the disc holds %llu: %llu too many.",
            neededBlocks, roomBlocks, neededBlocks - roomBlocks);
    return engine_error::kLayoutDoesNotFit;
}
