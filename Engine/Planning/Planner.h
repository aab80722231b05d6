#pragma once
// Turns a burn handle's settings into its plan: sessions, tracks, producers.

#include <cstdint>

#include "Engine/Burn/BurnHandle.h"

// Fixed numbers of a plan.
inline constexpr uint32_t kFirstAudioPreGap = 150;  // also the gap after a data track
inline constexpr uint32_t kBlocksPerSecond = 75;
inline constexpr uint32_t kSessionToSessionBlocks = 11400;  // lead-out, lead-in, pre-gap
inline constexpr uint32_t kRunOutBlocks = 2;                // after every track at once
inline constexpr uint32_t kNextWritableWaitSeconds = 180;

// Plans the handle's layout into a new session list (the old plan and its producers go
// first); tracks for a CD in a recorder are at least four seconds long. 0; -1001 (no handle,
// a layout without planning), -1002, -1123 (a producer cannot be made or prepared, no usable
// start), -1131 (a Video CD without videos), -1134 (a CD plan that passes 99:59:74).
int16_t generateDPMLists(BPRef ref);

// generateDPMLists, then the cache wish. A failed plan leaves no sessions behind: 0, -1121,
// -1002 or -1123.
int16_t prepareDPMs(BPRef ref);

// The data track from the file tree at `start`, numbered *nextNumber (which then grows),
// appended to the last session. 0, -1001, -1002, -1123.
int16_t appendDataDPM(myBP_Pack* pack, uint32_t start, uint16_t* nextNumber);

// One track per node of the track list, appended to the last session. 0, -1001, -1123.
int16_t appendAudioDPM(myBP_Pack* pack, uint16_t* nextNumber);

// A zero track of `blocks` blocks of `blockSize` bytes appended to the last session.
int16_t appendBlankDataDPM(myBP_Pack* pack, uint16_t blockSize, uint32_t blocks);

// Pre-gap of an audio track: 150 for the list's first track on the plan's first session,
// else the node's pause.
uint16_t AudioPreGap(bool firstOfList, bool firstSession, int16_t pauseSeconds);

// Start of a CD-Extra's data session after an audio session written at once or track at once.
uint32_t CDExtraDataStart(const mySession& audio, bool atOnce);

// Lays each session's tracks for an image file as they lie on the disc it stands for, written
// at once or track at once (DiscWrittenAtOnce), and numbers them from 0. In an own image (not a
// plain ISO) a session beginning with data laid at once gets its closing run-out as its last
// track's last blocks. 0 or -1002.
int adjustTAODequeForWriteToCDImage(myBP_Pack* pack);
