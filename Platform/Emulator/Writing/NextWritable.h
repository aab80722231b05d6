#pragma once
// Where a recorder writes next on a sequential medium: the open track, or the invisible
// track after the last one (in a new session when the last session is closed).

#include <cstdint>
#include <optional>

#include "Platform/Emulator/Media/Medium.h"
#include "Platform/Emulator/Writing/WriteParameters.h"

namespace platform::emulator {

struct OpenTrack {
    uint8_t number = 1;
    uint8_t session = 1;
    uint32_t start = 0;
    uint32_t nextWritable = 0;
    uint32_t free = 0;
    uint32_t pregap = 0;   // index 0 blocks the drive leaves before `start`
    bool started = false;  // an incomplete track holding blocks, not the invisible one
};

// Blocks between one session's lead-out and the next session's first track on a CD:
// lead-out (6750 after the first session, 2250 after later ones), lead-in and pre-gap.
uint32_t SessionGap(size_t closedSessions);

// Null when nothing more may be written (complete or random-access media). The gap before a
// CD track that follows another in its session depends on the track `p` describes.
std::optional<OpenTrack> NextTrack(const Medium& m, const WriteParameters& p);

// The invisible track after an open reserved track, which a host may ask about; null
// without one.
std::optional<OpenTrack> TrackAfterReservation(const Medium& m);

// The number of the session being written, when one is open (holds tracks not yet closed
// into a session).
std::optional<uint8_t> OpenSession(const Medium& m);

}  // namespace platform::emulator
