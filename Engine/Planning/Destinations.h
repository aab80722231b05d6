#pragma once

#include "Engine/Burn/BurnHandle.h"

inline deviceRef FirstDestination(const myBP_Pack& pack) {
    return pack.dstDriveList && pack.dstCount > 0 ? pack.dstDriveList[0] : kNoDeviceRef;
}

inline bool IsRecorder(deviceRef ref) {
    return ref != kNoDeviceRef && ref != kImageFileDeviceRef;
}

// The destination is an own image file, not a plain ISO image.
inline bool IsOwnImage(const myBP_Pack& pack) {
    return FirstDestination(pack) == kImageFileDeviceRef &&
           pack.dstImageKind == kDestinationOwnImage;
}

// Whether the plan's disc is written at once: as BP_SetSAO asked for an image file (planned at
// once itself), as the plan goes for a recorder.
inline bool DiscWrittenAtOnce(const myBP_Pack& pack) {
    return FirstDestination(pack) == kImageFileDeviceRef ? pack.bSAOAsked : pack.bSAO;
}

// Whether an own image's sessions stand for a disc written track at once: a project planned
// so. A copy's image stands for its source, whose later sessions are taken as written at once.
inline bool ImageOfTrackAtOnceDisc(const myBP_Pack& pack) {
    return IsOwnImage(pack) && LayoutTypeOf(pack.burnType) != kLayoutDeviceCopy &&
           !DiscWrittenAtOnce(pack);
}

// An own image file of a project that stands for a CD: a project with audio tracks, or one
// whose disc is written at once (only a CD is).
inline bool IsOwnImageOfCd(const myBP_Pack& pack) {
    const uint32_t layout = LayoutTypeOf(pack.burnType);
    const bool audio = layout == kLayoutAudio || layout == kLayoutMixedMode ||
                       layout == kLayoutCDExtra || layout == kLayoutLiveAudio;
    const bool data = layout == kLayoutData || layout == kLayoutMP3;
    return IsOwnImage(pack) && (audio || (data && DiscWrittenAtOnce(pack)));
}
