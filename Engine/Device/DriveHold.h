#pragma once
// The exclusive hold as the engine's own helpers take it. DC_LockDevice answers 0 both when
// it takes a drive and when the drive is held already, and takes do not nest; a helper that
// gives the hold back must know which it was, or it ends a hold someone else (a burn) took.

#include <cstdint>

#include "Engine/Device/DeviceTypes.h"

namespace engine::device {

// Takes the drive as DC_LockDevice(ref, 1) does; *wasHeld says whether it was held before.
int16_t TakeDriveHold(deviceRef ref, bool* wasHeld);

// Holds the drive for a scope; gives back only a hold it took itself.
class ScopedDriveHold {
  public:
    explicit ScopedDriveHold(deviceRef ref);
    ~ScopedDriveHold();
    // The answer of the take: 0 when the drive is held, by this or by an earlier hold.
    int16_t code() const { return code_; }
    ScopedDriveHold(const ScopedDriveHold&) = delete;
    ScopedDriveHold& operator=(const ScopedDriveHold&) = delete;

  private:
    deviceRef ref_;
    int16_t code_ = 0;
    bool taken_ = false;
};

}  // namespace engine::device
