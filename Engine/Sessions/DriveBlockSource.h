#pragma once
// Disc blocks read from a drive: READ(12) on DVD media, READ CD of the session's sector type
// on a CD.

#include <cstdint>

#include "Engine/Device/DeviceTypes.h"
#include "Engine/Sessions/BlockSource.h"

namespace engine::sessions {

// Whether the drive's current profile is a DVD one; a failing query counts as no DVD.
bool IsDvdMedia(deviceRef ref);

class DriveBlockSource final : public BlockSource {
  public:
    DriveBlockSource(deviceRef ref, uint8_t dataMode, bool dvd)
        : ref_(ref), dataMode_(dataMode), dvd_(dvd) {}
    bool Read(uint32_t lba, uint32_t count, uint8_t* out) override;

  private:
    deviceRef ref_;
    uint8_t dataMode_;
    bool dvd_;
};

}  // namespace engine::sessions
