#pragma once
// A previous session of the destination disc taken into the new layout, as the data window's
// Import does with "merge at the root".

#include <cstdint>

#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FS_Tree.h"

// Session `number` of the disc in `drive`, its items merged into the root of `into` (an item
// whose title is already there stays out). False with the reason printed.
bool ImportPreviousSession(deviceRef drive, uint32_t number, FS_Tree* into);
