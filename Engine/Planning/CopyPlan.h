#pragma once
// Disc copies: the sessions and tracks of a source (a drive, an own image file, a disk image
// read as plain blocks, a bin/cue pair) planned with their numbers, modes, starts and
// session ends, and the track-at-once lengths derived from the starts.

#include <cstddef>
#include <cstdint>
#include <functional>

#include "Engine/Burn/BurnHandle.h"

// Fixed numbers of a copy plan.
inline constexpr uint32_t kCopyTocOffset = 150;          // MSF address - 150 = block address
inline constexpr uint32_t kCopyDataGap = 152;            // after a data track, track at once
inline constexpr uint32_t kCopyReaderTrackGap = 302;     // between plain-reader TOC entries
inline constexpr uint32_t kCopyFirstSessionGap = 11400;  // own image: first session's end
inline constexpr uint32_t kCopyLaterSessionGap = 6900;   // own image: later sessions' ends
inline constexpr uint32_t kCopyBcdLeadOutReach = 20;
inline constexpr uint16_t kCopyMostReaderSessions = 99;

// Source image kinds (BP_SetSrcImageFilePath).
enum SourceImageKind : uint32_t {
    kSourceOwnImage = 1,
    kSourceDiskImageFirst = 2,  // 2 to 5: raw 2048-byte blocks
    kSourceDiskImageLast = 5,
    kSourceBinCue = 7,
};

// Plans the handle's copy source into its (empty) session list. What a copy track at once to a
// CD cannot keep where its source has it is planned at once when every destination writes so
// (else refused with -1140). 0, or the planner's error.
int16_t PlanDiscCopy(myBP_Pack* pack);

// The planner for the handle's source image kind; 0 and nothing planned for an unknown kind.
// -1001 without a handle.
int16_t prepareSessionTAODequeByImageFile(myBP_Pack* pack);
// An own image file. 0; -1001; -1002 (no image object); -1123 (it does not open, or a track
// cannot be read or placed).
int16_t prepareSessionTAODequeByImage(const char* path, myBP_Pack* pack);
// A source drive with the authoring interface. 0; -1123; the error of READ TOC.
int16_t prepareSessionTAODequeByMMC(deviceRef source, myBP_Pack* pack);
// A plain reader through its device node. 0; -1123; -1002.
int16_t prepareSessionTAODequeByBSD(deviceRef source, myBP_Pack* pack);
// The plain-reader planning from what the system knows of its medium: a CD's full TOC (READ
// TOC format 2, MSF, header included) or a DVD's used blocks, and the node to read.
int16_t prepareSessionTAODequeByTOC(myBP_Pack* pack, const uint8_t* toc, uint32_t tocLength,
                                    const char* path, uint32_t dvdBlocks);
// A disk image read as plain 2048-byte blocks. 0; -1001; -1123.
int16_t prepareSessionTAODequeByDMGFile(myBP_Pack* pack);
// A bin/cue pair. 0; -1001; -1002 (the cue sheet or its bin cannot be used).
int16_t prepareSessionTAODequeByBinCue(myBP_Pack* pack);

// Where track `i`'s blocks on the source end, run-out included: the next track's pre-gap (two
// seconds after a data track) or the session's end (kSessionEndUnknown when unknown).
uint64_t CopySourceTrackEnd(const mySession& session, size_t i);

// Track-at-once lengths from the planned starts, less each track's run-out; each producer is cut to
// its length. 0; -1123 when the starts leave a track no room (they overlap or lie beyond a
// session's end); -1140, to a CD recorder, when an index point of the source would not lie on
// its block written so (RefuseMovedPoints).
int16_t adjustToTAOCDCopy(myBP_Pack* pack);

// What some blocks of a copy source hold.
enum class SourceBlocks { Unreadable, Silent, Sound };
// Reads `count` blocks of a source from block address `lba`; `track` is the index in its
// session of the track whose planned blocks hold them.
using SourceProbe = std::function<SourceBlocks(const mySession& session, size_t track, uint32_t lba,
                                               uint32_t count)>;

// Before the track-at-once lengths of a copy to a CD recorder: a track's run-out (blocks the
// source leaves out before what follows, two that do not read where a run-out can be, or two
// blank blocks before a silent pre-gap or a data track's gap, as a recorder writes them) makes
// room for the recorder's own, so none is added twice; each track's `runOut` is kept when not
// 0. -1140 when an audio pre-gap holds sound (a recorder writes a pre-gap track at once as
// silence), each such pre-gap noted (NoteTrackAtOncePoint).
int16_t PlanTrackAtOnceGaps(myBP_Pack& pack, const SourceProbe& probe);
// Both of the above for a copy read through `probe`; a refusal is named in the plan's log.
int16_t adjustToTAOCDCopyOfSource(myBP_Pack* pack, const SourceProbe& probe);

// Whether track `i` of a source can end in run-out: a data track (two seconds of pre-gap follow
// it), the last track of its session where the lead-out leaves room for a run-out
// (`lastTrackReachesLeadOut` unset), or one followed by an INDEX 00 pre-gap, in a session not
// known to be written at once (`sourceAtOnce`). Elsewhere the source's tracks run on without a
// gap, and blocks that do not read are the track's own.
bool CopyRunOutCanFollow(const mySession& session, size_t i);

// The most blocks a track's pre-gap can hold in a plan.
inline constexpr uint32_t kCopyMostPreGapBlocks = 0xFFFF;
// -1142 when a track's pre-gap does not fit where the source places it: beyond the start of the
// track before it, or before the session's lead-in for a session's first track. Every copy
// plan is held to it, whatever its route and destination.
int16_t RefuseUnfitPreGaps(const SessionList& sessions);

// Session-at-once lengths: a data track followed by another ends where that track's two
// seconds of pre-gap begin, and the next track takes them as its pre-gap (index 0), as the
// source holds them; each cut producer follows. 0.
int16_t adjustToSAOCDCopy(myBP_Pack* pack);

// A session end read from a source drive's TOC, corrected by the same lead-out bytes read as
// BCD when the plain reading lies beyond the last track's end and the BCD one just after it.
uint32_t CorrectedSessionEnd(uint32_t end, uint32_t bcdEnd, uint32_t lastTrackEnd);
