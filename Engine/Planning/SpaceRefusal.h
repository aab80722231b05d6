#pragma once
// A plan that needs more room than its disc holds, refused before anything is written with
// the figures the windows name.

#include <cstdint>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Planning/BlankRoom.h"

// Content no disc but a CD carries: audio, a Video CD, a copy of a CD or of a bin/cue.
bool onlyACdHolds(const myBP_Pack& pack);

// The first block after the plan's last track, its gaps counted where no start is placed yet.
uint64_t plannedEndBlock(const myBP_Pack& pack);

// Notes `needed` and `room` (blocks) in the handle's shared record and its log; returns -1143.
int16_t refuseLayoutPastDisc(myBP_Pack& pack, uint64_t needed, uint64_t room);
