#pragma once
// Appends to overwritable DVDs, as the windows ask for them.

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

// A DVD+RW or DVD-RAM in the first recorder takes the new session behind its used blocks.
void AppendBehindUsedBlocks(BPRef burn, deviceRef first);
