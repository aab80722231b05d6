#include <algorithm>
#include <iterator>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/DPMs/Tracks/TrackRunOut.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/CopyPlanParts.h"
#include "Engine/Planning/CopyPoints.h"
#include "Engine/Planning/PlanLog.h"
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

// Whether the pre-gap of track `i + 1`, where it lies after track `i`'s start, holds sound
// (audio) or data.
bool PreGapHoldsBlocks(const mySession& session, size_t i, const SourceProbe& probe) {
    const myTrack& track = session.tracks[i];
    const myTrack& next = session.tracks[i + 1];
    return next.preGap != 0 && uint64_t{track.startLBA} + next.preGap < next.startLBA &&
           probe(session, i, next.startLBA - next.preGap, next.preGap) == SourceBlocks::Sound;
}

// An audio pre-gap that holds sound cannot be written track at once: a recorder writes it as
// silence, and folded into the track before it, the track would lose its index 0 and move.
bool PreGapHoldsSound(const mySession& session, size_t i, const SourceProbe& probe) {
    if (session.tracks[i].isData || session.tracks[i + 1].isData ||
        !PreGapHoldsBlocks(session, i, probe))
        return false;
    engine::DiagLine(
        "copy planning: the pre-gap of track %u holds sound; track at once it "
        "would be written as silence: copy the disc at once",
        session.tracks[i + 1].number);
    return true;
}

// A data track's pre-gap that the track before reads on through (a Video CD movie's Form 2
// blocks with their sub-headers) is written track at once by the recorder as blocks of its
// own, all zeros: one holding anything else would differ on the copy.
bool DataPreGapHoldsData(const mySession& session, size_t i, const SourceProbe& probe) {
    const myTrack& track = session.tracks[i];
    const myTrack& next = session.tracks[i + 1];
    if (!track.isData || !CarriesPreGapOf(track, next) || !PreGapHoldsBlocks(session, i, probe))
        return false;
    engine::DiagLine(
        "copy planning: the pre-gap of track %u holds data; track at once a recorder "
        "writes it as its own: copy the disc at once",
        next.number);
    return true;
}

// -1140 when a data pre-gap holds data (DataPreGapHoldsData), each such pre-gap noted and said
// in the plan's log.
int16_t RefuseDataPreGaps(myBP_Pack& pack, const SourceProbe& probe) {
    bool refused = false;
    for (const mySession& session : pack.sessions) {
        for (size_t i = 0; i + 1 < session.tracks.size(); ++i) {
            if (!DataPreGapHoldsData(session, i, probe))
                continue;
            const myTrack& next = session.tracks[i + 1];
            NoteTrackAtOncePoint(pack, {next.number, 0, next.startLBA - next.preGap, 0,
                                        BP_TrackAtOncePoint::Fate::kZeroed});
            refused = true;
        }
    }
    if (!refused)
        return engine_error::kNone;
    PlanLog(pack, "\r Copy refused: a pre-gap that holds data cannot be copied track at once");
    return engine_error::kCopyNeedsSessionAtOnce;
}

// The run-out a track written at once ends in: blocks the source leaves out before what
// follows, or two that do not read where a run-out can be (CopyRunOutCanFollow), or two that
// hold nothing before a data track's two seconds of gap or, audio, before a pre-gap of silence
// (a recorder's pause), one of which may not read. Which unread blocks make a run-out is
// RunOutTakesUnread's, as for the routes that read them. Unread blocks elsewhere, and one
// beside sound, are the track's own, copied and counted as any other.
void SetRunOut(mySession& session, size_t i, const SourceProbe& probe) {
    myTrack& track = session.tracks[i];
    const uint64_t end = CopySourceTrackEnd(session, i);
    if (track.runOut != 0 || end == kSessionEndUnknown ||
        end <= uint64_t{track.startLBA} + kRunOutBlocks)
        return;
    const bool next = i + 1 < session.tracks.size();
    const bool pause = next && session.tracks[i + 1].preGap != 0;
    const auto first = static_cast<uint32_t>(end - kRunOutBlocks);
    // Each block alone: one failed read must not condemn the block beside it, nor count it.
    const SourceBlocks blocks[kRunOutBlocks] = {probe(session, i, first, 1),
                                                probe(session, i, first + 1, 1)};
    const auto unread = static_cast<uint8_t>(
        std::count(std::begin(blocks), std::end(blocks), SourceBlocks::Unreadable));
    const bool noSound =
        std::find(std::begin(blocks), std::end(blocks), SourceBlocks::Sound) == std::end(blocks);
    bool taken = false;
    // A session's last data track whose blocks run up to the lead-out has no run-out: taken
    // out of its length, the lead-out of a copy track at once would move. Its blocks that do
    // not read are read as zeros and named as run-out, as any route reads them.
    if (track.isData)
        taken = (RunOutTakesUnread(true, unread) || (next && noSound)) &&
                (next || !session.lastTrackReachesLeadOut);
    else if (RunOutTakesUnread(false, unread))
        taken = CopyRunOutCanFollow(session, i);
    else
        taken = pause && noSound && (unread == 0 || CopyRunOutCanFollow(session, i));
    if (!taken)
        return;
    track.runOut = kRunOutBlocks;
    track.runOutUnread = unread;
    if (unread == 1)
        track.runOutUnreadAt = blocks[0] == SourceBlocks::Unreadable ? first : first + 1;
}

// The blocks before track `i`'s start its pre-gap can take: up to the block after the start of
// the track before it, or the lead-in's two seconds before a session's first track.
uint64_t PreGapRoom(const mySession& session, size_t i) {
    const uint32_t start = session.tracks[i].startLBA;
    if (i == 0)
        return uint64_t{kFirstAudioPreGap} + start - std::min(start, session.startLBA);
    return start - std::min(start, session.tracks[i - 1].startLBA + 1);
}

const myTrack* FirstTrack(const SessionList& sessions) {
    return sessions.empty() || sessions.front().tracks.empty() ? nullptr
                                                               : &sessions.front().tracks.front();
}

}  // namespace

int16_t PlanTrackAtOnceGaps(myBP_Pack& pack, const SourceProbe& probe) {
    bool silenced = false;
    for (mySession& session : pack.sessions) {
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            if (i + 1 < session.tracks.size() && PreGapHoldsSound(session, i, probe)) {
                const myTrack& next = session.tracks[i + 1];
                NoteTrackAtOncePoint(pack, {next.number, 0, next.startLBA - next.preGap, 0,
                                            BP_TrackAtOncePoint::Fate::kSilenced});
                silenced = true;
            }
            // A refused plan needs no run-outs; every pre-gap is still looked at to be named.
            if (!silenced)
                SetRunOut(session, i, probe);
        }
    }
    return silenced ? engine_error::kCopyNeedsSessionAtOnce : engine_error::kNone;
}

int16_t adjustToTAOCDCopyOfSource(myBP_Pack* pack, const SourceProbe& probe) {
    // A recorder writes the first track at once right after the disc's two seconds of pre-gap.
    if (const myTrack* first = FirstTrack(pack->sessions); first && first->startLBA != 0) {
        engine::DiagLine(
            "copy planning: track %u starts %u blocks after the disc's two seconds "
            "of pre-gap, where a recorder cannot place it track at once: copy the "
            "disc at once",
            first->number, first->startLBA);
        PlanLog(*pack, "\r Copy refused: the first track starts after the disc's own pre-gap");
        NoteTrackAtOncePoint(
            *pack, {first->number, 1, first->startLBA, 0, BP_TrackAtOncePoint::Fate::kMoved});
        return engine_error::kCopyNeedsSessionAtOnce;
    }
    if (int16_t rc = PlanTrackAtOnceGaps(*pack, probe)) {
        PlanLog(*pack,
                "\r Copy refused: a pre-gap that holds sound cannot be copied track at once");
        return rc;
    }
    if (int16_t rc = adjustToTAOCDCopy(pack))
        return rc;
    // Once every point stays: a point that would move is the reason told first.
    return RefuseDataPreGaps(*pack, probe);
}

int16_t RefuseUnfitPreGaps(const SessionList& sessions) {
    for (const mySession& session : sessions) {
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            const myTrack& track = session.tracks[i];
            if (track.preGap <= PreGapRoom(session, i))
                continue;
            engine::DiagLine(
                "copy planning: the pre-gap of track %u (%u blocks) does not fit "
                "before its start %u",
                track.number, track.preGap, track.startLBA);
            return engine_error::kCopyPreGapCannotFit;
        }
    }
    return engine_error::kNone;
}

bool CopyRunOutCanFollow(const mySession& session, size_t i) {
    const myTrack& track = session.tracks[i];
    if (track.isData)
        return true;
    if (session.sourceAtOnce)
        return false;
    return i + 1 == session.tracks.size() ? !session.lastTrackReachesLeadOut
                                          : session.tracks[i + 1].preGap != 0;
}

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
    const std::vector<CopyPoint> source = SourcePoints(pack->sessions);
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
    // A recorder adds its own run-out and gaps: each point must still be the source's.
    return copyplan::TrackAtOnceToCd(*pack) ? RefuseMovedPoints(*pack, source)
                                            : engine_error::kNone;
}

int16_t adjustToSAOCDCopy(myBP_Pack* pack) {
    if (pack == nullptr)
        return engine_error::kNone;
    for (mySession& session : pack->sessions) {
        uint64_t blocks = 0;
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            myTrack& track = session.tracks[i];
            // A data track's blocks run on to the next start through that track's pre-gap,
            // which the drive reads (or fails to read) as part of the data track. Read up to
            // a data track of its own layout, they are that track's pre-gap as the source has it.
            const uint64_t end = CopySourceTrackEnd(session, i);
            if (track.isData && i + 1 < session.tracks.size() && end > track.startLBA) {
                myTrack& next = session.tracks[i + 1];
                const bool carried = CarriesPreGapOf(track, next) &&
                                     uint64_t{track.startLBA} + track.length == next.startLBA;
                if (!carried && end < uint64_t{track.startLBA} + track.length) {
                    track.length = static_cast<uint32_t>(end - track.startLBA);
                    if (track.producer)
                        track.producer->SetTotalBlocks(track.length);
                }
                next.preGap = std::max<uint16_t>(next.preGap, kFirstAudioPreGap);
            }
            blocks += track.length;
        }
        session.blocks = static_cast<uint32_t>(std::min<uint64_t>(blocks, UINT32_MAX));
    }
    return engine_error::kNone;
}
