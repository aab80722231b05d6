#pragma once

#include "Engine/Burn/BurnHandle.h"

inline deviceRef FirstDestination(const myBP_Pack& pack) {
    return pack.dstDriveList && pack.dstCount > 0 ? pack.dstDriveList[0] : kNoDeviceRef;
}

inline bool IsRecorder(deviceRef ref) {
    return ref != kNoDeviceRef && ref != kImageFileDeviceRef;
}
