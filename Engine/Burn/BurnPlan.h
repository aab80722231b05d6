#pragma once
// The plan of a burn: sessions in write order, each with its tracks and their producers.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/DPMs/DPM_Base.h"

// Block layout of a planned track.
enum TrackMode : uint16_t {
    kTrackAudio = 0,
    kTrackMode1 = 8,
    kTrackMode2 = 9,
    kTrackMode2Form1 = 10,
    kTrackBlocks2056 = 11,
    kTrackMode2Form2 = 12,
    kTrackMode2Form2SubHeader = 13,
};

enum SessionFormat : uint16_t {
    kSessionCdRom = 0x00,  // also CD-DA
    kSessionCdI = 0x10,
    kSessionCdRomXA = 0x20,
};

inline constexpr uint32_t kSessionEndUnknown = 0xFFFFFFFF;
// No CD track may be shorter than four seconds.
inline constexpr uint32_t kShortestCdTrack = 300;

// Bytes per block of `mode`; 0 for a mode without a layout.
uint16_t trackMode2BlockSize(uint16_t mode, bool sessionAtOnce);

struct myTrack {
    uint16_t number = 0;
    uint16_t mode = kTrackAudio;
    uint16_t blockSize = 0;
    uint16_t preGap = 0;
    uint8_t isData = 0;
    uint32_t startLBA = 0;  // the user data after the pre-gap
    uint32_t length = 0;
    uint32_t discFormat = 0;  // DataDiscFormat of a track made from the file tree
    // A copy source's run-out blocks between this track's data and what follows it (the next
    // track's pre-gap or the session's end): 2 after a track written at once, 0 when the
    // source holds data up to there (discs written at once, pressed discs, bin/cue).
    uint8_t runOut = 2;
    // Blocks of the run-out that did not read on the source (the result names them), and the
    // source block when one alone did not.
    uint8_t runOutUnread = 0;
    uint32_t runOutUnreadAt = 0;
    // Where index points 2, 3, ... of the track begin, in blocks from `startLBA` (index 1),
    // ascending; empty when the track has index 1 only.
    std::vector<uint32_t> laterIndexes;
    // The track's ISRC, 12 letters and digits; empty when it has none.
    std::string isrc;
    std::unique_ptr<DPM_Base> producer;
    // Zero blocks after the producer's that raise a short CD track to kShortestCdTrack; counted
    // in `length`.
    std::unique_ptr<DPM_Base> padding;
};

// Copies: the blocks of `before` may run on through the pre-gap of `track` after it, read from
// the source as they are, when both are audio or both data of one block layout.
inline bool CarriesPreGapOf(const myTrack& before, const myTrack& track) {
    return before.isData == track.isData && (!track.isData || before.blockSize == track.blockSize);
}

// The write stream of a session-at-once session: gap producers (owned) between the tracks'
// producers (owned by their tracks).
struct SessionProducers {
    std::vector<DPM_Base*> inOrder;
    std::vector<std::unique_ptr<DPM_Base>> gaps;
};

struct mySession {
    uint16_t number = 0;
    uint16_t format = kSessionCdRom;
    uint32_t blocks = 0;
    std::vector<myTrack> tracks;
    uint32_t startLBA = 0;
    uint32_t endLBA = kSessionEndUnknown;
    std::optional<SessionProducers> producers;  // session-at-once plans only
    std::vector<uint8_t> cueSheet;
    uint32_t cueSheetBytes = 0;
    // The disc's media catalogue number, 13 digits, written with the session; empty for none.
    std::string mcn;
    // A copy source's session shows it was written at once: its audio tracks end in sound,
    // never in run-out.
    bool sourceAtOnce = false;
    // A copy source drive's table of contents puts the lead-out right behind the blocks of the
    // session's last track: no run-out lies between (a session written track at once leaves
    // its two before the lead-out), so that track ends in sound.
    bool lastTrackReachesLeadOut = false;
};

using SessionList = std::vector<mySession>;

// Appends a session numbered after the last; with a producer list when `sessionAtOnce`.
// 1 when appended, 0 without a list or memory.
int appendNewSession(SessionList* sessions, bool sessionAtOnce, uint16_t format);
