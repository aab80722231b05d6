#pragma once
// The index points of a copy: where the source has them, and where a recorder writing the plan
// track at once puts them (behind each track's two run-out blocks and the gap it leaves).

#include <cstdint>
#include <vector>

#include "Engine/Planning/CopyPlan.h"

struct CopyPoint {
    uint16_t track;
    uint8_t index;  // 0 the pre-gap, 1 the start, 2... later points
    uint32_t lba;
};

// Every index point of a planned source, before its track-at-once lengths are set.
std::vector<CopyPoint> SourcePoints(const SessionList& sessions);
// Where a recorder writing the plan track at once puts each track's pre-gap and start, the
// first track of a later session behind the lead-out, lead-in and pre-gap before it.
std::vector<CopyPoint> TrackAtOncePoints(const SessionList& sessions);
// -1140, each point named in the diagnostics and the plan's log, when a point of `source` is
// not where the plan written track at once puts it; 0 when every one is.
int16_t RefuseMovedPoints(const myBP_Pack& pack, const std::vector<CopyPoint>& source);
