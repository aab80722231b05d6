#pragma once
// The cdrom driver's own ioctls on a block node, each done with the MMC commands the driver
// sends (libcdio reads the TOC and audio this way).

#include "tests/tools/interposer/Devices.h"

namespace interposer {

// As ioctl(2): the result, or -1 with errno set.
int CdromIoctl(Descriptor& descriptor, unsigned long request, void* argument);

}  // namespace interposer
