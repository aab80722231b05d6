#pragma once
// imagetool burn --plan: the handle's plan of sessions and tracks, one line each, before the
// burn starts.

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Burn/RuntimeSharedData.h"

// Prepares the handle and prints its plan; the engine's code when it cannot be prepared.
int16_t PrintPlan(BPRef ref);

// imagetool burn --names: each name the prepared plan gives an item other than its title, as
// "name FILE-SYSTEM<TAB>NAME ON THE DISC<TAB>PATH", then "names N" (all of them, counted).
void PrintNameChanges(const BP_RuntimeSharedData& shared);
