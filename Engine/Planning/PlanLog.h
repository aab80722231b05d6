#pragma once
// The planning's lines in the burn log.

#include "Engine/Burn/BurnHandle.h"

// Writes one formatted line to the handle's burn log, when it has one.
void PlanLog(const myBP_Pack& pack, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The layout line: what the burn is and whether it goes to one or several destinations.
void writeLayoutInfoToLogFile(const myBP_Pack& pack);
