#pragma once

#include <cstdint>

#include "Engine/Device/DeviceTypes.h"

// The MMC profile of the medium in the drive (GET CONFIGURATION, bytes 6-7 of the feature
// header); 0 for an image file, no medium, or a drive that does not answer.
uint16_t getCurrentProfile(deviceRef ref);
