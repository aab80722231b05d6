/*
 * Decides from the handle alone whether a job has its source and destination. The burn type is
 * read as two parts that are tested separately: the route tells which drives and image paths must
 * be set, the layout which of file tree and track list. Both must pass, and an unknown route or
 * layout counts as a missing setting.
 */
#include "Engine/Planning/SettingsCheck.h"

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"

namespace {

// Only the first entry counts; list and count are tested before it is read.
bool HasFirstDestination(const myBP_Pack& pack) {
    return pack.dstDriveList && pack.dstCount > 0 && pack.dstDriveList[0] != kNoDeviceRef;
}

bool RouteSatisfied(const myBP_Pack& pack) {
    switch (BurnRouteOf(pack.burnType)) {
        case kRouteToImageFile:
            return !pack.dstImagePath.empty();
        case kRouteDriveToImageFile:
            return pack.srcDeviceRef != kNoDeviceRef && !pack.dstImagePath.empty();
        case kRouteToRecorders:
            return HasFirstDestination(pack);
        case kRouteImageFileToRecorders:
            return !pack.srcImagePath.empty() && HasFirstDestination(pack);
        case kRouteDriveToRecorders:
            return pack.srcDeviceRef != kNoDeviceRef && HasFirstDestination(pack);
        default:
            return false;
    }
}

bool LayoutSatisfied(const myBP_Pack& pack) {
    const bool tree = pack.dataTree != nullptr;
    const bool list = pack.trackList != nullptr;
    switch (LayoutTypeOf(pack.burnType)) {
        case kLayoutData:
        case kLayoutMP3:
            return tree;
        // A copy has neither tree nor list; naming its source is a matter for the route.
        case kLayoutDeviceCopy:
            return true;
        case kLayoutAudio:
        case kLayoutVCD:
        case kLayoutVCDSlideShow:
        case kLayoutSVCD:
        case kLayoutSVCDSlideShow:
        case kLayoutLiveAudio:
            return list;
        case kLayoutMixedMode:
        case kLayoutCDExtra:
            return tree && list;
        default:
            return false;
    }
}

}  // namespace

int16_t validateBPRef(BPRef ref) {
    const myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return engine_error::kBadBurnHandle;
    // Comes before the route test, which would otherwise refuse an erase for settings it does not
    // use.
    if (LayoutTypeOf(pack->burnType) == kLayoutQuickErase)
        return engine_error::kNone;
    if (!RouteSatisfied(*pack) || !LayoutSatisfied(*pack))
        return engine_error::kSettingMissing;
    return engine_error::kNone;
}
