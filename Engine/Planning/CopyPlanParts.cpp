#include "Engine/Planning/CopyPlanParts.h"

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/Planning/CopyPoints.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Queries/DiscQueries.h"

namespace copyplan {

namespace {

uint32_t Blocks(uint32_t minutes, uint32_t seconds, uint32_t frames) {
    return minutes * 4500 + seconds * 75 + frames;
}

uint32_t Address(uint32_t minutes, uint32_t seconds, uint32_t frames) {
    const uint32_t blocks = Blocks(minutes, seconds, frames);
    return blocks > kCopyTocOffset ? blocks - kCopyTocOffset : 0;
}

uint32_t FromBcd(uint8_t value) {
    return (value >> 4) * 10u + (value & 0x0F);
}

}  // namespace

bool WritesContinue(const myBP_Pack& pack) {
    return hasSONYWriteContinueDrives(pack.dstDriveList.get(), pack.dstCount);
}

bool TrackAtOnceToCd(const myBP_Pack& pack) {
    return !pack.bSAO && pack.shared.maxWriters > 0 &&
           pack.shared.writers[0].mediaProfile <= media_profile::kCdLast;
}

bool TakesSubHeaderBlocks(const myBP_Pack& pack, uint16_t mode) {
    // Written as formless 2336-byte blocks, an XA track's Form 1 sectors would get no EDC/ECC
    // of their own and read as no 2048-byte blocks: the drive makes them from the sub-headers.
    return mode == kTrackMode2 && !pack.bSAO && (WritesContinue(pack) || TrackAtOnceToCd(pack));
}

int16_t RefuseIndexesTrackAtOnce(myBP_Pack& pack) {
    if (!TrackAtOnceToCd(pack))
        return engine_error::kNone;
    bool refused = false;
    for (const mySession& session : pack.sessions) {
        for (const myTrack& track : session.tracks) {
            if (track.laterIndexes.empty())
                continue;
            // The write parameters page has no room for them; only a cue sheet places them.
            engine::DiagLine("copy planning: track %u has index points a recorder writing track "
                             "at once cannot keep: copy the disc at once",
                             track.number);
            PlanLog(pack,
                    "\r Copy refused: track %d has index points that a recorder writing track at "
                    "once cannot keep",
                    track.number);
            for (size_t k = 0; k < track.laterIndexes.size(); ++k)
                NoteTrackAtOncePoint(
                    pack, {track.number, static_cast<uint8_t>(k + 2), LaterPointBlock(track, k), 0,
                           BP_TrackAtOncePoint::Fate::kLeftOut});
            refused = true;
        }
    }
    return refused ? engine_error::kCopyNeedsSessionAtOnce : engine_error::kNone;
}

int16_t RefuseCopyOntoDvd(const myBP_Pack& pack) {
    bool dvd = false;
    for (uint16_t i = 0; i < pack.shared.maxWriters; ++i)
        dvd = dvd || media_profile::IsDvdProfile(pack.shared.writers[i].mediaProfile);
    if (!dvd || pack.sessions.empty() || pack.sessions.front().tracks.empty())
        return engine_error::kNone;
    const auto sessions = static_cast<uint16_t>(pack.sessions.size());
    std::vector<uint16_t> modes;
    for (const myTrack& track : pack.sessions.front().tracks)
        modes.push_back(track.mode);
    if (GDT_CopiesWithDvd(sessions, modes))
        return engine_error::kNone;
    engine::DiagLine("copy planning: %u sessions, the first track in mode %u: no DVD takes them",
                     sessions, modes.front());
    PlanLog(pack, "\r Copy refused: a DVD takes one session of Mode 1 data tracks only");
    return engine_error::kCopyNotForDvd;
}

int16_t NewSession(myBP_Pack& pack, uint16_t format) {
    return appendNewSession(&pack.sessions, pack.bSAO, format) != 0 ? engine_error::kNone
                                                                    : engine_error::kNoMemory;
}

void AddTrack(mySession& session, myTrack&& track) {
    session.blocks += track.length;
    session.tracks.push_back(std::move(track));
}

int16_t RefuseEmptySessions(const SessionList& sessions) {
    for (const mySession& session : sessions) {
        if (session.tracks.empty()) {
            engine::DiagLine("copy planning: source session %u has no tracks", session.number);
            return engine_error::kNothingToBurn;
        }
    }
    return engine_error::kNone;
}

void LogSession(const myBP_Pack& pack, unsigned number, const mySession& session) {
    PlanLog(pack, "\n Session %2d : (mode : %2Xh), %6d ~ %6d [%6d]", number, session.format,
            static_cast<int>(session.startLBA), static_cast<int>(session.endLBA),
            static_cast<int>(session.endLBA - session.startLBA));
}

void LogTrack(const myBP_Pack& pack, unsigned number, const myTrack& track) {
    PlanLog(pack, "\n   Track %2d : (mode : %2d), %6d ~ %6d [%6d, in %4d]", number, track.mode,
            static_cast<int>(track.startLBA), static_cast<int>(track.startLBA + track.length),
            static_cast<int>(track.length), track.blockSize);
}

uint32_t MsfBlocks(const uint8_t* msf) {
    return Blocks(msf[0], msf[1], msf[2]);
}

uint32_t MsfAddress(const uint8_t* msf) {
    return Address(msf[0], msf[1], msf[2]);
}

uint32_t BcdMsfAddress(const uint8_t* msf) {
    return Address(FromBcd(msf[0]), FromBcd(msf[1]), FromBcd(msf[2]));
}

}  // namespace copyplan
