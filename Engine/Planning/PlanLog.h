#pragma once
// The planning's lines in the burn log.

#include <vector>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/DPMs/FileSystem/NameChanges.h"

// Writes one formatted line to the handle's burn log, when it has one.
void PlanLog(const myBP_Pack& pack, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The layout line: what the burn is and whether it goes to one or several destinations.
void writeLayoutInfoToLogFile(const myBP_Pack& pack);

// Every name of `changes` in the burn log, one line each, and the first of them in the
// run-time record, where the windows read them before a burn.
void tellNameChanges(myBP_Pack& pack, const std::vector<FS_NameChange>& changes);
