#include "Engine/Planning/CopyPoints.h"

#include <algorithm>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"

namespace {

constexpr uint32_t kNoPoint = 0xFFFFFFFF;

// The gap a recorder writing track at once leaves before `track` after `before`: two seconds
// beside a data track, else the pause the track asks for.
uint32_t TrackAtOnceGap(const myTrack& before, const myTrack& track) {
    return before.isData || track.isData ? kFirstAudioPreGap : track.preGap;
}

// Where a recorder begins the first track of the session after one whose lead-out starts at
// `leadOut`: behind that lead-out, the next lead-in and the pre-gap.
uint64_t NextSessionStart(uint64_t leadOut, size_t closedSessions) {
    return leadOut + (closedSessions == 1 ? kCopyFirstSessionGap : kCopyLaterSessionGap);
}

const CopyPoint* Find(const std::vector<CopyPoint>& points, const CopyPoint& p) {
    const auto it = std::find_if(points.begin(), points.end(), [&](const CopyPoint& q) {
        return q.track == p.track && q.index == p.index;
    });
    return it == points.end() ? nullptr : &*it;
}

}  // namespace

uint32_t LaterPointBlock(const myTrack& track, size_t k) {
    return static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{track.startLBA} + track.laterIndexes[k], kNoPoint - 1));
}

std::vector<CopyPoint> SourcePoints(const SessionList& sessions) {
    std::vector<CopyPoint> points;
    for (const mySession& session : sessions) {
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            const myTrack& t = session.tracks[i];
            if (i > 0 && t.preGap != 0 && t.preGap <= t.startLBA)
                points.push_back({t.number, 0, t.startLBA - t.preGap});
            points.push_back({t.number, 1, t.startLBA});
            for (size_t k = 0; k < t.laterIndexes.size(); ++k)
                points.push_back({t.number, static_cast<uint8_t>(k + 2), LaterPointBlock(t, k)});
        }
    }
    return points;
}

std::vector<CopyPoint> TrackAtOncePoints(const SessionList& sessions) {
    std::vector<CopyPoint> points;
    uint64_t leadOut = 0;
    for (size_t s = 0; s < sessions.size(); ++s) {
        const mySession& session = sessions[s];
        uint64_t end = 0;
        for (size_t i = 0; i < session.tracks.size(); ++i) {
            const myTrack& t = session.tracks[i];
            uint64_t start = s == 0 ? t.startLBA : NextSessionStart(leadOut, s);
            if (i > 0) {
                const uint32_t gap = TrackAtOnceGap(session.tracks[i - 1], t);
                start = end + kRunOutBlocks + gap;
                if (gap != 0)
                    points.push_back({t.number, 0, static_cast<uint32_t>(
                                                       std::min<uint64_t>(start - gap, kNoPoint))});
            }
            points.push_back({t.number, 1, static_cast<uint32_t>(std::min<uint64_t>(start, kNoPoint))});
            // The write parameters page has no room for index points after the first.
            end = start + t.length;
        }
        leadOut = end;  // the lead-out follows the last track's blocks
    }
    return points;
}

void NoteTrackAtOncePoint(myBP_Pack& pack, const BP_TrackAtOncePoint& point) {
    BP_TrackAtOncePoints& points = pack.shared.trackAtOncePoints;
    if (points.named.size() < BP_TrackAtOncePoints::kNamed)
        points.named.push_back(point);
    ++points.total;
}

int16_t RefuseMovedPoints(myBP_Pack& pack, const std::vector<CopyPoint>& source) {
    const std::vector<CopyPoint> copy = TrackAtOncePoints(pack.sessions);
    bool moved = false;
    for (const CopyPoint& p : source) {
        const CopyPoint* written = Find(copy, p);
        if (written != nullptr && written->lba == p.lba)
            continue;
        if (written == nullptr) {
            engine::DiagLine("copy planning: index %02u of track %u at %u cannot be written "
                             "track at once",
                             p.index, p.track, p.lba);
            PlanLog(pack, "\r   Track %2d index %2d : at %u, not written track at once", p.track,
                    p.index, p.lba);
            NoteTrackAtOncePoint(pack,
                                 {p.track, p.index, p.lba, 0, BP_TrackAtOncePoint::Fate::kLeftOut});
        } else {
            engine::DiagLine("copy planning: index %02u of track %u at %u would lie at %u "
                             "written track at once",
                             p.index, p.track, p.lba, written->lba);
            PlanLog(pack, "\r   Track %2d index %2d : at %u, track at once at %u", p.track,
                    p.index, p.lba, written->lba);
            NoteTrackAtOncePoint(
                pack, {p.track, p.index, p.lba, written->lba, BP_TrackAtOncePoint::Fate::kMoved});
        }
        moved = true;
    }
    if (!moved)
        return engine_error::kNone;
    PlanLog(pack, "\r Copy refused: track at once would move the points above");
    return engine_error::kCopyNeedsSessionAtOnce;
}
