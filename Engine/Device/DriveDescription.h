#pragma once
// The public descriptor of a drive, made from what discovery knows of it.

#include <cstddef>
#include <cstdint>

#include "Engine/Device/DeviceTypes.h"
#include "Platform/Drive/ScsiTransport.h"

namespace engine::device {

struct DriveDescription {
    DC_Device device{};
    bool scsiAttached = false;
};

// `authoring`: a command channel could be opened (else the drive is a pure reader).
DriveDescription DescribeDrive(const platform::drive::DriveIdentity& identity, deviceRef ref,
                               bool authoring);

// The buffer size of a MODE SENSE(10) answer for page 2Ah, in KiB; 0 when the answer holds no
// such page or is too short.
uint32_t CacheSizeFromModeSense(const uint8_t* answer, size_t length);

// Asks the drive for page 2Ah and answers its buffer size (0 when it does not say).
uint32_t ReadCacheSizeKB(platform::drive::ScsiTransport& transport);

}  // namespace engine::device
