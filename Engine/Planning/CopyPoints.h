#pragma once
// The index points of a copy: where the source has them, and where a recorder writing the plan
// track at once puts them (behind each track's two run-out blocks and the gap it leaves).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Planning/CopyPlan.h"

struct CopyPoint {
    uint16_t track;
    uint8_t index;  // 0 the pre-gap, 1 the start, 2... later points
    uint32_t lba;
};

// The block of a track's index point k + 2 (its laterIndexes[k]).
uint32_t LaterPointBlock(const myTrack& track, size_t k);
// Every index point of a planned source, before its track-at-once lengths are set.
std::vector<CopyPoint> SourcePoints(const SessionList& sessions);
// Where a recorder writing the plan track at once puts each track's pre-gap and start, the
// first track of a later session behind the lead-out, lead-in and pre-gap before it.
std::vector<CopyPoint> TrackAtOncePoints(const SessionList& sessions);
// -1140, each point named in the diagnostics, the plan's log and the run-time record, when a
// point of `source` is not where the plan written track at once puts it; 0 when every one is.
int16_t RefuseMovedPoints(myBP_Pack& pack, const std::vector<CopyPoint>& source);
// A point track at once would not keep, in the run-time record the windows' alert names it
// from: the first BP_TrackAtOncePoints::kNamed of them, every one counted.
void NoteTrackAtOncePoint(myBP_Pack& pack, const BP_TrackAtOncePoint& point);
