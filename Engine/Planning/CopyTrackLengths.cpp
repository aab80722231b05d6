#include <algorithm>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/Planner.h"

namespace {

// Track `i`'s length from where its blocks on the source end, less its run-out. A session
// whose end is unknown keeps its last track's own length. False when the starts leave no room.
bool LengthFromStarts(const mySession& session, size_t i, uint32_t* carry, uint32_t* length) {
    const myTrack& track = session.tracks[i];
    const uint64_t end = CopySourceTrackEnd(session, i);
    if (end == kSessionEndUnknown)
        return true;
    if (track.isData && i + 1 < session.tracks.size())
        *carry = kFirstAudioPreGap;
    if (end <= uint64_t{track.startLBA} + track.runOut)
        return false;
    *length = static_cast<uint32_t>(end - track.startLBA - track.runOut);
    return true;
}

}  // namespace

uint64_t CopySourceTrackEnd(const mySession& session, size_t i) {
    const myTrack& track = session.tracks[i];
    if (i + 1 == session.tracks.size())
        return session.endLBA;
    const myTrack& next = session.tracks[i + 1];
    // A data track is followed by the two seconds of pre-gap the next track is given.
    const uint32_t gap = track.isData ? kCopyDataGap - kRunOutBlocks : next.preGap;
    return next.startLBA >= gap ? next.startLBA - gap : 0;
}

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

int16_t adjustToSAOCDCopy(myBP_Pack* pack) {
    if (pack == nullptr)
        return engine_error::kNone;
    for (mySession& session : pack->sessions) {
        uint64_t blocks = 0;
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            myTrack& track = session.tracks[i];
            // A data track's blocks run on to the next start through that track's pre-gap,
            // which the drive reads (or fails to read) as part of the data track.
            const uint64_t end = CopySourceTrackEnd(session, i);
            if (track.isData && i + 1 < session.tracks.size() && end > track.startLBA) {
                if (end < uint64_t{track.startLBA} + track.length) {
                    track.length = static_cast<uint32_t>(end - track.startLBA);
                    if (track.producer)
                        track.producer->SetTotalBlocks(track.length);
                }
                myTrack& next = session.tracks[i + 1];
                next.preGap = std::max<uint16_t>(next.preGap, kFirstAudioPreGap);
            }
            blocks += track.length;
        }
        session.blocks = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
    }
    return engine_error::kNone;
}
