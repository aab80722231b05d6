#pragma once
// What the copy planners share: the destination facts they adapt to, their log lines, and
// the MSF arithmetic of a TOC.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Engine/Planning/CopyPlan.h"

namespace copyplan {

// A full TOC (READ TOC format 2): a 4-byte header, then 11-byte descriptors.
inline constexpr uint16_t kFullTocBytes = 2048;
inline constexpr size_t kTocHeaderBytes = 4;
inline constexpr size_t kDescriptorBytes = 11;

// Frees what the device layer and the cue-sheet parser hand out with malloc.
struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};

// Whether a destination is written with WRITE CONTINUE (Mode 2 tracks at once as 2332 bytes).
bool WritesContinue(const myBP_Pack& pack);
// A track-at-once plan for a CD recorder (writer 0's medium below the DVD profiles).
bool TrackAtOnceToCd(const myBP_Pack& pack);
// A Mode 2 track becomes Mode 2 mixed with sub-headers (2332-byte blocks) when written track
// at once to a CD recorder, WRITE CONTINUE destinations included.
bool TakesSubHeaderBlocks(const myBP_Pack& pack, uint16_t mode);
// -1140 when a track of a plan written track at once to a CD recorder has index points after
// its first, each noted (NoteTrackAtOncePoint): only a session written at once places them.
int16_t RefuseIndexesTrackAtOnce(myBP_Pack& pack);
// -1144 when a recorder of the copy holds a DVD and the plan is not one session whose first
// track is Mode 1 (GDT_CopiesWithDvd): no DVD takes it, and nothing is written.
int16_t RefuseCopyOntoDvd(const myBP_Pack& pack);

// Appends a session of `format` with the handle's session-at-once setting.
int16_t NewSession(myBP_Pack& pack, uint16_t format);
// Counts the track into its session and appends it.
void AddTrack(mySession& session, myTrack&& track);

// -1123 when a session of the plan holds no track: nothing of it could be written.
int16_t RefuseEmptySessions(const SessionList& sessions);

void LogSession(const myBP_Pack& pack, unsigned number, const mySession& session);
void LogTrack(const myBP_Pack& pack, unsigned number, const myTrack& track);

// The block address of a TOC's MSF bytes (minus the 150-block offset, never below 0), read as
// plain numbers or as BCD.
uint32_t MsfAddress(const uint8_t* msf);
// The blocks a TOC's MSF bytes count from the disc's first frame (the block address + 150).
uint32_t MsfBlocks(const uint8_t* msf);
uint32_t BcdMsfAddress(const uint8_t* msf);

}  // namespace copyplan
