#include <algorithm>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/Planner.h"

namespace {

// Track `i`'s length from where the next track (or the session's lead-out) starts. A session
// whose end is unknown keeps its last track's own length. False when the starts leave no room.
bool LengthFromStarts(const mySession& session, size_t i, uint32_t* carry, uint32_t* length) {
    const myTrack& track = session.tracks[i];
    uint64_t end = 0, gap = 0;
    if (i + 1 == session.tracks.size()) {
        if (session.endLBA == kSessionEndUnknown)
            return true;
        end = session.endLBA;
        gap = kRunOutBlocks;
    } else {
        const myTrack& next = session.tracks[i + 1];
        end = next.startLBA;
        gap = track.isData ? kCopyDataGap : uint64_t{next.preGap} + kRunOutBlocks;
        if (track.isData)
            *carry = kFirstAudioPreGap;
    }
    if (end <= uint64_t{track.startLBA} + gap)
        return false;
    *length = static_cast<uint32_t>(end - track.startLBA - gap);
    return true;
}

}  // namespace

int16_t adjustToTAOCDCopy(myBP_Pack* pack) {
    if (pack == nullptr)
        return engine_error::kNone;
    uint32_t carry = 0;  // the gap a data track leaves before the next track
    for (mySession& session : pack->sessions) {
        uint64_t blocks = 0;
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            myTrack& track = session.tracks[i];
            if (carry == kFirstAudioPreGap) {
                track.preGap = kFirstAudioPreGap;
                carry = 0;
            }
            uint32_t length = track.length;
            if (!LengthFromStarts(session, i, &carry, &length)) {
                engine::DiagLine("copy planning: track %u at %u has no room before what follows",
                                 track.number, track.startLBA);
                return engine_error::kNothingToBurn;
            }
            track.length = length;
            blocks += length;
            if (track.producer)
                track.producer->SetTotalBlocks(length);
        }
        session.blocks = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
    }
    return engine_error::kNone;
}
