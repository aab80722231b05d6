#include <algorithm>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Base/ByteOrder.h"
#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/DPMs/Tracks/DPM_DeviceTrack.h"
#include "Engine/Device/DeviceQueries.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/MMC/MMCCommands.h"
#include "Engine/Planning/CopyPlanParts.h"
#include "Engine/Planning/CopySourceProbes.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Queries/DiscQueries.h"

using namespace engine_error;
using namespace copyplan;

namespace {

constexpr uint32_t kKeepTrackLength = 0xFFFFFFFF;
constexpr uint16_t kFirstDvdProfile = 0x10;
constexpr uint16_t kLastDvdProfile = 0x2B;

int16_t ReadFullToc(deviceRef source, std::vector<uint8_t>& toc, MMC_SenseData* sense) {
    toc.assign(kFullTocBytes, 0);
    int16_t rc = DC_MacX_ReadTOC(source, 1, 2, 0, toc.data(), kFullTocBytes, sense);
    if (rc == kQuerySendItYourself)
        rc = MMC_GetTOC(source, toc.data(), kFullTocBytes, 2, 0, 1, sense);
    return rc;
}

// A0h gives each session's disc type, A2h its lead-out, kept also as read in BCD.
void ApplyToc(const std::vector<uint8_t>& toc, SessionList& sessions, std::vector<uint32_t>& bcd) {
    const size_t count = byteorder::LoadBE16(toc.data()) / kDescriptorBytes;
    for (size_t k = 0; k < count; ++k) {
        const size_t at = kTocHeaderBytes + k * kDescriptorBytes;
        if (at + kDescriptorBytes > toc.size())
            break;
        const uint8_t* d = toc.data() + at;
        if (d[0] == 0 || d[0] > sessions.size())
            continue;
        mySession& session = sessions[d[0] - 1];
        if (d[3] == 0xA0) {
            session.format = d[9];
        } else if (d[3] == 0xA2) {
            session.endLBA = MsfAddress(d + 8);
            bcd[d[0] - 1] = BcdMsfAddress(d + 8);
        }
    }
}

void CorrectEnd(mySession& session, uint32_t bcdEnd) {
    if (session.tracks.empty())
        return;
    const myTrack& last = session.tracks.back();
    session.endLBA = CorrectedSessionEnd(session.endLBA, bcdEnd, last.startLBA + last.length);
}

int16_t Refuse(const char* why, unsigned track) {
    engine::DiagLine("copy planning: source track %u %s", track, why);
    return kNothingToBurn;
}

class DrivePlanner {
  public:
    DrivePlanner(myBP_Pack& pack, deviceRef source) : pack_(pack), source_(source) {}

    int16_t Plan() {
        uint8_t first = 0;
        uint16_t sessions = 0, tracks = 0;
        if (getSimpleDiscInfo(source_, &first, &sessions, &tracks, nullptr, nullptr, nullptr, 0) !=
                0 ||
            sessions == 0 || tracks == 0) {
            engine::DiagLine("copy planning: the source disc tells no recorded tracks");
            return kNothingToBurn;
        }
        for (uint16_t s = 0; s < sessions; ++s) {
            if (int16_t rc = NewSession(pack_, kSessionCdRom))
                return rc;
        }
        PlanLog(pack_, "\n prepareSessionTAODequeByMMC()...");
        PlanLog(pack_, "\n Sessions : %2d, Tracks : %2d", sessions, tracks);
        bcd_.assign(sessions, kSessionEndUnknown);
        pack_.sourceIndexes.clear();
        const uint16_t profile = getCurrentProfile(source_);
        dvd_ = profile >= kFirstDvdProfile && profile <= kLastDvdProfile;
        if (!dvd_) {
            std::vector<uint8_t> toc;
            if (int16_t rc = ReadFullToc(source_, toc, &pack_.shared.readSense))
                return rc;
            ApplyToc(toc, pack_.sessions, bcd_);
        }
        for (uint16_t j = 0; j < tracks; ++j) {
            if (int16_t rc = AddTrack(static_cast<uint16_t>(first + j), j + 1u))
                return rc;
        }
        CorrectEnd(pack_.sessions[current_ - 1], bcd_[current_ - 1]);
        if (int16_t rc = FinishSessions())
            return rc;
        if (!dvd_) {
            NoteLastTracksReachingLeadOuts();
            ReadDataPreGaps();
            ReadCodes();
            ReadPreGaps();
            ReadIndexes();
            NoteSessionsAtOnce();
            SettleRunOutsBeforePreGaps();
            SortUnsureIndexes();
        }
        if (longPreGap_ != 0) {
            Refuse("has a pre-gap longer than any copy can hold", longPreGap_);
            return kCopyPreGapCannotFit;
        }
        MarkRunOuts();
        PlanLog(pack_, "\n");
        if (pack_.bSAO && !dvd_)
            return adjustToSAOCDCopy(&pack_);
        if (!TrackAtOnceToCd(pack_))
            return kNone;
        return dvd_ ? adjustToTAOCDCopy(&pack_) : adjustToTAOCDCopyOfSource(&pack_, ProbeOfDrive());
    }

  private:
    int16_t AddTrack(uint16_t number, unsigned logNumber) {
        auto producer = std::make_unique<DPM_DeviceTrack>(source_, number, kKeepTrackLength);
        if (producer->TotalBlocks() == 0)
            return Refuse("cannot be read", number);
        uint8_t sessionNumber = 0, mode = 0;
        bool audio = false;
        uint32_t start = 0;
        producer->GetTrackParams(&sessionNumber, &audio, &mode, &start, nullptr);
        if (sessionNumber == 0 || sessionNumber > pack_.sessions.size() || sessionNumber < current_)
            return Refuse("names a session the disc does not have", number);
        if (current_ != 0 && sessionNumber != current_)
            CorrectEnd(pack_.sessions[current_ - 1], bcd_[current_ - 1]);
        current_ = sessionNumber;
        myTrack track;
        track.number = number;
        track.mode = TakesSubHeaderBlocks(pack_, mode) ? uint16_t{kTrackMode2Form2SubHeader} : mode;
        track.blockSize = trackMode2BlockSize(track.mode, pack_.bSAO);
        track.length = producer->PrepareAll(&track.blockSize, nullptr, nullptr);
        track.isData = audio ? 0 : 1;
        track.startLBA = start;
        // A CD track's run-out is known once the blocks before what follows are read; a DVD
        // session's end lies just past its last track's run-out.
        track.runOut = dvd_ ? uint8_t{kRunOutBlocks} : uint8_t{0};
        if (uint64_t{start} + track.length + kRunOutBlocks > UINT32_MAX)
            return Refuse("lies beyond any disc", number);
        track.producer = std::move(producer);
        mySession& session = pack_.sessions[current_ - 1];
        if (mode == kTrackMode2)
            session.format = kSessionCdRomXA;
        if (session.tracks.empty()) {
            session.startLBA = start;
            LogSession(pack_, current_, session);
        }
        LogTrack(pack_, logNumber, track);
        copyplan::AddTrack(session, std::move(track));
        return kNone;
    }

    // Every session holds a track; a DVD's sessions end two blocks after their last track,
    // whose length READ TRACK INFORMATION gave, so no track-at-once cut shortens it.
    int16_t FinishSessions() {
        if (int16_t rc = RefuseEmptySessions(pack_.sessions))
            return rc;
        for (mySession& session : pack_.sessions) {
            const myTrack& last = session.tracks.back();
            if (dvd_)
                session.endLBA = last.startLBA + last.length + kRunOutBlocks;
        }
        return kNone;
    }

    // A session written track at once leaves its last track's run-out before the lead-out; a
    // last track whose blocks, as the drive tells them, run up to the lead-out ends in sound.
    void NoteLastTracksReachingLeadOuts() {
        for (mySession& session : pack_.sessions) {
            const myTrack& last = session.tracks.back();
            session.lastTrackReachesLeadOut =
                session.endLBA != kSessionEndUnknown &&
                uint64_t{last.startLBA} + last.length + kRunOutBlocks > session.endLBA;
        }
    }

    // A data track followed by one of its own layout (a Video CD's movie track) leaves that
    // track's pre-gap (Form 2 blocks with sub-header and EDC) in neither track READ TRACK
    // INFORMATION tells: the track before reads on through it, so a copy, or an image on the
    // hard disk, holds it as the source does. Blocks that do not read are left out.
    void ReadDataPreGaps() {
        for (mySession& session : pack_.sessions) {
            for (size_t i = 0; i + 1 < session.tracks.size(); ++i) {
                myTrack& track = session.tracks[i];
                const myTrack& next = session.tracks[i + 1];
                const uint64_t end = uint64_t{track.startLBA} + track.length;
                if (!track.isData || !CarriesPreGapOf(track, next) || next.startLBA <= end ||
                    next.startLBA - end > kCopyDataGap)
                    continue;
                const auto gap = static_cast<uint32_t>(next.startLBA - end);
                auto* producer = static_cast<DPM_DeviceTrack*>(track.producer.get());
                if (!producer->ReadsBlocks(static_cast<uint32_t>(end), gap))
                    continue;
                track.length += gap;
                session.blocks += gap;
                producer->SetTotalBlocks(track.length);
                PlanLog(pack_, "\r   Track %2d pre-gap : %d, read with track %d", next.number,
                        static_cast<int>(gap), track.number);
            }
        }
    }

    // The catalogue number and the audio tracks' ISRCs go onto the copy as they are. A drive
    // that cannot tell them gives a copy without them, as a source without codes does.
    void ReadCodes() {
        char mcn[kGdtCatalogueNumberBytes] = {};
        if (GDT_GetMediaCatalogueNumber(source_, mcn, nullptr) == kNone && mcn[0] != '\0') {
            PlanLog(pack_, "\r   Catalogue number : %s", mcn);
            for (mySession& session : pack_.sessions)
                session.mcn = mcn;
        }
        for (mySession& session : pack_.sessions) {
            for (myTrack& track : session.tracks) {
                char isrc[kGdtIsrcBytes] = {};
                if (track.isData || track.number > 99 ||
                    GDT_GetTrackIsrc(source_, static_cast<uint8_t>(track.number), isrc, nullptr) !=
                        kNone ||
                    isrc[0] == '\0')
                    continue;
                PlanLog(pack_, "\r   Track %2d ISRC : %s", track.number, isrc);
                track.isrc = isrc;
            }
        }
    }

    // The INDEX 00 pre-gap of every audio track after the first of its session, as the Q
    // sub-channel marks it: a copy keeps it where the source has it. One longer than a plan
    // can hold is noted in `longPreGap_`. One or two blocks that do not read just before a
    // pre-gap a recorder leaves track at once are taken as run-out until the session shows it
    // was written at once (SettleRunOutsBeforePreGaps).
    void ReadPreGaps() {
        for (mySession& session : pack_.sessions) {
            for (size_t i = 1; i < session.tracks.size(); ++i) {
                myTrack& track = session.tracks[i];
                if (track.isData || track.number > 99)
                    continue;
                const FoundPreGap found = DrivePreGap(source_, static_cast<uint8_t>(track.number),
                                                      session.tracks[i - 1].startLBA,
                                                      track.startLBA);
                uint32_t preGap = found.blocks;
                const uint32_t unread = found.blocks - found.readable;
                if (found.how == IndexPlace::Unsure && found.readable >= kFirstAudioPreGap &&
                    unread != 0 && unread <= kRunOutBlocks) {
                    preGap = found.readable;
                    runOutOrPreGap_.push_back({track.number, found.blocks});
                } else if (found.how != IndexPlace::Exact) {
                    NoteUnsureIndex(track.number, 0, found.how == IndexPlace::Lost);
                }
                if (preGap > kCopyMostPreGapBlocks && longPreGap_ == 0)
                    longPreGap_ = track.number;
                track.preGap = static_cast<uint16_t>(std::min(preGap, kCopyMostPreGapBlocks));
                if (track.preGap != 0)
                    PlanLog(pack_, "\r   Track %2d pre-gap : %d", track.number, track.preGap);
            }
        }
    }

    // In a session written at once the blocks before a pre-gap taken as run-out hold sound:
    // the pre-gap begins at the earliest block it can, and the result names it.
    void SettleRunOutsBeforePreGaps() {
        for (mySession& session : pack_.sessions) {
            if (!session.sourceAtOnce)
                continue;
            for (myTrack& track : session.tracks) {
                for (const auto& [number, earliest] : runOutOrPreGap_) {
                    if (number != track.number)
                        continue;
                    track.preGap = static_cast<uint16_t>(std::min(earliest, kCopyMostPreGapBlocks));
                    PlanLog(pack_, "\r   Track %2d pre-gap : %d", track.number, track.preGap);
                    NoteUnsureIndex(track.number, 0, false);
                }
            }
        }
    }

    // Index points 2, 3, ... as the Q sub-channel marks them, searched up to the next track's
    // pre-gap: a copy written at once keeps them where the source has them.
    void ReadIndexes() {
        for (mySession& session : pack_.sessions) {
            for (size_t i = 0; i < session.tracks.size(); ++i) {
                myTrack& track = session.tracks[i];
                if (track.number > 99)
                    continue;
                uint64_t end = uint64_t{track.startLBA} + track.length;
                if (i + 1 < session.tracks.size()) {
                    const myTrack& next = session.tracks[i + 1];
                    end = std::min<uint64_t>(end, next.startLBA - std::min<uint32_t>(
                                                                      next.preGap, next.startLBA));
                }
                std::vector<uint8_t> unsure;
                track.laterIndexes =
                    DriveLaterIndexes(source_, static_cast<uint8_t>(track.number), track.startLBA,
                                      static_cast<uint32_t>(end), &unsure);
                for (const uint8_t index : unsure)
                    NoteUnsureIndex(track.number, index, false);
                for (size_t k = 0; k < track.laterIndexes.size(); ++k)
                    PlanLog(pack_, "\r   Track %2d index %2d : +%u", track.number,
                            static_cast<int>(k + 2), track.laterIndexes[k]);
            }
        }
    }

    // An index point beside blocks that did not read, which the copy's result names.
    void NoteUnsureIndex(uint16_t track, uint8_t index, bool lost) {
        PlanLog(pack_, lost ? "\r   Track %2d index %2d : lost beside unreadable blocks"
                            : "\r   Track %2d index %2d : unsure beside unreadable blocks",
                track, index);
        pack_.sourceIndexes.push_back({track, index, lost});
    }

    // Pre-gaps were read before the later index points: the result names them in disc order.
    void SortUnsureIndexes() {
        std::stable_sort(pack_.sourceIndexes.begin(), pack_.sourceIndexes.end(),
                         [](const BP_IndexUnsure& a, const BP_IndexUnsure& b) {
                             return a.track != b.track ? a.track < b.track : a.index < b.index;
                         });
    }

    // A session whose disc the drive shows was written at once: index points after the first,
    // or an audio track after another with less pre-gap than a recorder leaves between tracks
    // it writes one at a time, or with a pre-gap holding sound (track at once a recorder writes
    // its pause as silence). Its audio tracks then end in sound, never in run-out. Where
    // nothing shows it, a session may have been written track at once.
    void NoteSessionsAtOnce() {
        for (mySession& session : pack_.sessions) {
            const auto& tracks = session.tracks;
            for (size_t i = 0; i < tracks.size() && !session.sourceAtOnce; ++i) {
                const myTrack& track = tracks[i];
                const bool afterAudio = i > 0 && !track.isData && !tracks[i - 1].isData;
                session.sourceAtOnce =
                    !track.laterIndexes.empty() ||
                    (afterAudio && track.preGap < kFirstAudioPreGap) ||
                    (afterAudio && track.preGap <= track.startLBA &&
                     DriveAudioBlocks(source_, track.startLBA - track.preGap, track.preGap) ==
                         SourceBlocks::Sound);
            }
            if (session.sourceAtOnce)
                PlanLog(pack_, "\r Session %2d : written at once", session.number);
        }
    }

    // Audio blocks are read as sound or silence; a data track's as holding data, only zeros
    // or not readable (the run-out of a data track written at once does not read, or reads
    // as zeros).
    SourceProbe ProbeOfDrive() {
        return [this](const mySession& session, size_t i, uint32_t lba, uint32_t count) {
            const myTrack& track = session.tracks[i];
            if (!track.isData)
                return DriveAudioBlocks(source_, lba, count);
            auto* producer = static_cast<DPM_DeviceTrack*>(track.producer.get());
            bool blank = false;
            if (!producer->ReadsBlocks(lba, count, &blank))
                return SourceBlocks::Unreadable;
            return blank ? SourceBlocks::Silent : SourceBlocks::Sound;
        };
    }

    // A track's blocks that do not read are run-out only just before its next track's pre-gap
    // or its session's end, where a track written at once ends; elsewhere they are counted as
    // any other (a CD data track's may also run on through the pre-gap after it). Every route
    // that reads the source, to a recorder or into an image, takes them so.
    void MarkRunOuts() {
        for (mySession& session : pack_.sessions) {
            for (size_t i = 0; i < session.tracks.size(); ++i) {
                myTrack& track = session.tracks[i];
                const uint64_t end = CopySourceTrackEnd(session, i);
                if ((track.isData && dvd_) || end == kSessionEndUnknown)
                    continue;
                static_cast<DPM_DeviceTrack*>(track.producer.get())
                    ->SetRunOutEnd(CopyRunOutCanFollow(session, i)
                                       ? std::optional<uint32_t>(static_cast<uint32_t>(end))
                                       : std::nullopt);
            }
        }
    }

    myBP_Pack& pack_;
    deviceRef source_;
    bool dvd_ = false;
    uint8_t current_ = 0;
    uint16_t longPreGap_ = 0;  // a track whose pre-gap no plan can hold
    std::vector<uint32_t> bcd_;
    // Tracks whose pre-gap follows two blocks that do not read, with the pre-gap they would
    // give it.
    std::vector<std::pair<uint16_t, uint32_t>> runOutOrPreGap_;
};

}  // namespace

uint32_t CorrectedSessionEnd(uint32_t end, uint32_t bcdEnd, uint32_t lastTrackEnd) {
    if (end == kSessionEndUnknown || uint64_t{lastTrackEnd} + kRunOutBlocks >= end)
        return end;
    if (bcdEnd >= lastTrackEnd && bcdEnd <= uint64_t{lastTrackEnd} + kCopyBcdLeadOutReach)
        return bcdEnd;
    return end;
}

int16_t prepareSessionTAODequeByMMC(deviceRef source, myBP_Pack* pack) {
    if (pack == nullptr)
        return kBadArgument;
    return DrivePlanner(*pack, source).Plan();
}
