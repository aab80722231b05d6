/*
 * Lengthens CD tracks by giving them a blank producer as padding behind their data.
 * padShortCDTracks picks the tracks and the amount, and appendZeroBlocks attaches the blocks while
 * keeping the track's length, the session's block count and its end in step.
 */
#include "Engine/Planning/ShortTracks.h"

#include <algorithm>
#include <new>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/DPM_Blank.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/Planning/Destinations.h"

namespace {

bool WritesToCdRecorder(const myBP_Pack& pack) {
    // The recorder test comes first, so the writer's profile is read only for a recorder.
    return IsRecorder(FirstDestination(pack)) &&
           media_profile::IsCdProfile(pack.shared.writers[0].mediaProfile);
}

// A Video CD's data track lists the start sector of each movie, so a longer earlier track would
// run into an address already recorded.
bool KeepsSourceAddresses(uint32_t layout) {
    return layout == kLayoutDeviceCopy || layout == kLayoutVCD || layout == kLayoutSVCD;
}

// A track that already has padding is passed over, so a second run adds nothing.
bool IsShort(const myTrack& track) {
    return track.length < kShortestCdTrack && track.blockSize != 0 && !track.padding;
}

}  // namespace

int16_t padShortCDTracks(myBP_Pack* pack) {
    if (pack == nullptr || !(WritesToCdRecorder(*pack) || IsOwnImageOfCd(*pack)))
        return engine_error::kNone;
    const bool lastOnly = KeepsSourceAddresses(LayoutTypeOf(pack->burnType));
    for (size_t s = 0; s < pack->sessions.size(); ++s) {
        mySession& session = pack->sessions[s];
        for (size_t t = 0; t < session.tracks.size(); ++t) {
            myTrack& track = session.tracks[t];
            const bool last = s + 1 == pack->sessions.size() && t + 1 == session.tracks.size();
            if (!IsShort(track) || (lastOnly && !last))
                continue;
            engine::DiagLine("planning: track %u of %u blocks padded to %u", track.number,
                             track.length, kShortestCdTrack);
            // With a shortest length of 300, a track of 120 blocks gets 180 more.
            if (int16_t rc = appendZeroBlocks(session, track, kShortestCdTrack - track.length))
                return rc;
        }
    }
    return engine_error::kNone;
}

// Whatever the session held behind the track's data (run-out, a copy's end) moves back by the
// new blocks.
int16_t appendZeroBlocks(mySession& session, myTrack& track, uint32_t blocks) {
    if (blocks == 0)
        return engine_error::kNone;
    // The new blank replaces the old one and so must cover both: 2 blocks held and 150 added make
    // one of 152, while the length grows by 150 only.
    const uint32_t held = track.padding ? track.padding->TotalBlocks() : 0;
    try {
        auto blank = std::make_unique<DPM_Blank>(track.blockSize, held + blocks);
        uint16_t blockSize = track.blockSize;
        blank->PrepareAll(&blockSize, nullptr, nullptr);
        track.padding = std::move(blank);
    } catch (const std::bad_alloc&) {
        return engine_error::kNoMemory;
    }
    // Counted only after the blank exists, so running out of memory leaves track and session
    // unchanged.
    track.length += blocks;
    session.blocks += blocks;
    // An unknown end stays unknown, and a known one is capped just below that marker so that it
    // cannot turn into it.
    if (session.endLBA != kSessionEndUnknown)
        session.endLBA = static_cast<uint32_t>(
            std::min<uint64_t>(uint64_t{session.endLBA} + blocks, kSessionEndUnknown - 1));
    return engine_error::kNone;
}
