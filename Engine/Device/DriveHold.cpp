#include "Engine/Device/DriveHold.h"

#include "Base/EngineErrors.h"
#include "Engine/Device/DeviceCommands.h"

namespace engine::device {

ScopedDriveHold::ScopedDriveHold(deviceRef ref) : ref_(ref) {
    bool wasHeld = false;
    code_ = TakeDriveHold(ref, &wasHeld);
    taken_ = code_ == engine_error::kNone && !wasHeld;
}

ScopedDriveHold::~ScopedDriveHold() {
    if (taken_)
        DC_LockDevice(ref_, 0);
}

}  // namespace engine::device
