#pragma once
// Appends to overwritable DVDs, as the windows ask for them.

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

// A disc written in place (DVD+RW, DVD-RAM, restricted-overwrite DVD-RW) in the first recorder
// takes the new session behind its used blocks.
void AppendBehindUsedBlocks(BPRef burn, deviceRef first);
