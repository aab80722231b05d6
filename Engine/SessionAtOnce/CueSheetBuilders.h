#pragma once
// MMC cue sheets of sessions written at once, and their write streams: blank producers stand
// for every gap between the tracks' own producers.

#include <cstdint>

#include "Engine/Burn/BurnPlan.h"

// Each builder replaces the session's cue sheet, producer list and block count. 0, or 1 when
// memory runs out (the session is then left without producers).
int PrepareAudioCDCueSheet(mySession* session, bool cdText);
int PrepareDataCDCueSheet(mySession* session, bool cdText);
// Copies and Video CDs: the tracks keep their own start addresses.
int PrepareCDCopyCueSheet(mySession* session, bool cdText);
