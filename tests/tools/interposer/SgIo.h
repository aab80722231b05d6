#pragma once
// The ioctls the sr and sg drivers answer, on an emulated descriptor.

#include "tests/tools/interposer/Devices.h"

namespace interposer {

// As ioctl(2): the result, or -1 with errno set.
int HandleIoctl(Descriptor& descriptor, unsigned long request, void* argument);

}  // namespace interposer
