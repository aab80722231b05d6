#pragma once
// imagetool burn --plan: the handle's plan of sessions and tracks, one line each, before the
// burn starts.

#include "Engine/Burn/BurnTypes.h"

// Prepares the handle and prints its plan; the engine's code when it cannot be prepared.
int16_t PrintPlan(BPRef ref);
