#include "Engine/BurnThreads/ReadThread.h"

#include <algorithm>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/BurnThreads/BurnLog.h"
#include "Engine/BurnThreads/IdleWait.h"
#include "Engine/DPMs/Tracks/DPM_DeviceTrack.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCCommands.h"

using namespace engine_error;

namespace {

bool IsSourceDrive(deviceRef ref) {
    return ref != kNoDeviceRef && ref != kImageFileDeviceRef;
}

void TakeSource(deviceRef src) {
    if (!IsSourceDrive(src))
        return;
    if (DC_MacX_IsPureReader(src))
        DC_MacX_UnmountMedia(src);
    else
        DC_LockDevice(src, 1);
}

void ReleaseSource(const myBP_Pack& pack) {
    const deviceRef src = pack.srcDeviceRef;
    if (!IsSourceDrive(src))
        return;
    if (DC_MacX_IsPureReader(src)) {
        DC_MacX_MountMedia(src);
        return;
    }
    if (pack.bEjectSrcAfterRead) {
        MMC_LockDrive(src, 0, nullptr);
        MMC_Eject(src, 0, nullptr);
        DC_NotifyDiscChanged(src, 1);  // forced re-read: the disc is gone
    }
    DC_LockDevice(src, 0);
}

// A session-at-once CD plan reads each session's write stream, every other plan its tracks.
bool ReadsByTrack(const myBP_Pack& pack) {
    const uint16_t profile = pack.shared.writers[0].mediaProfile;
    return !pack.bSAO ||
           (profile >= media_profile::kDvdMinusR && profile <= media_profile::kDvdPlusRDl);
}

// The producers of `session` in write order; false when the session lacks its list.
bool SessionProducers(const mySession& session, bool byTrack, std::vector<DPM_Base*>* out) {
    out->clear();
    if (byTrack) {
        if (session.tracks.empty())
            return false;
        for (const myTrack& track : session.tracks) {
            out->push_back(track.producer.get());
            if (track.padding)
                out->push_back(track.padding.get());
        }
        return true;
    }
    if (!session.producers)
        return false;
    *out = session.producers->inOrder;
    return true;
}

// Whether `problem`'s file (and fork) is named among `told` already.
bool AlreadyTold(const std::vector<FS_SourceProblem>& told, const FS_SourceProblem& problem) {
    return std::any_of(told.begin(), told.end(), [&](const FS_SourceProblem& t) {
        return t.path == problem.path && t.resourceFork == problem.resourceFork;
    });
}

// What the producers of a fully read plan, or of one whose source failed, report of their
// source files (a file system's files, a track's sound file or movie, an image file), kept in
// the run-time record and named in the burn log. A file several tracks read (an image's) is
// named once, as its first reader told it.
void CollectSourceProblems(const myBP_Pack& pack, BP_RuntimeSharedData& shared) {
    for (const mySession& session : pack.sessions) {
        for (const myTrack& track : session.tracks) {
            if (!track.producer)
                continue;
            for (const FS_SourceProblem& problem : track.producer->SourceProblems()) {
                if (AlreadyTold(shared.sourceProblems, problem))
                    continue;
                shared.sourceProblems.push_back(problem);
                logSourceProblem(shared.logFile, problem);
            }
        }
    }
}

// The unreadable blocks a track ended in that were taken as its run-out: those the plan left
// out and those read as zeros; one alone by its block, whichever route took it.
BP_RunOutTaken RunOutTaken(const myTrack& track, const DPM_DeviceTrack* source) {
    BP_RunOutTaken taken{track.number, track.runOutUnread};
    if (source != nullptr)
        taken.blocks += source->RunOutBlocksTaken();
    if (taken.blocks == 1 && track.runOutUnread == 1)
        taken.block = track.runOutUnreadAt;
    else if (taken.blocks == 1 && source != nullptr)
        taken.block = source->FirstRunOutBlockTaken();
    return taken;
}

// The source track whose blocks or pre-gap hold `block` of the source disc; `reader`, the track
// that read it, when the plan places it in none. A later track's pre-gap holds it only where the
// reader's blocks run on through it (CarriesPreGapOf): an audio pre-gap placed beside unread
// blocks after a data track may reach back over that track's own.
uint16_t SourceTrackHolding(const myBP_Pack& pack, uint32_t block, uint16_t reader) {
    const myTrack* readBy = nullptr;
    for (const mySession& session : pack.sessions)
        for (const myTrack& track : session.tracks)
            readBy = track.number == reader ? &track : readBy;
    uint16_t holder = reader;
    for (const mySession& session : pack.sessions) {
        for (const myTrack& track : session.tracks) {
            const bool carried =
                readBy == nullptr || track.number <= reader || CarriesPreGapOf(*readBy, track);
            if (carried &&
                track.startLBA - std::min<uint32_t>(track.preGap, track.startLBA) <= block)
                holder = track.number;
        }
    }
    return holder;
}

// The audio blocks the source drive could not read, which went onto the disc as silence, the
// run-outs taken from blocks that did not read and the index points placed beside such blocks:
// added to those a read pass carried, and named in the burn log.
void CollectUnreadableBlocks(const myBP_Pack& pack, BP_RuntimeSharedData& shared) {
    BP_UnreadableBlocks& found = shared.unreadable;
    for (const mySession& session : pack.sessions) {
        for (const myTrack& track : session.tracks) {
            const auto* source = dynamic_cast<const DPM_DeviceTrack*>(track.producer.get());
            if (const BP_RunOutTaken runOut = RunOutTaken(track, source); runOut.blocks != 0)
                found.runOuts.push_back(runOut);
            if (source == nullptr || source->UnreadableBlocks() == 0)
                continue;
            if (found.count == 0) {
                found.first = source->FirstUnreadableBlock();
                found.firstTrack = SourceTrackHolding(pack, found.first, track.number);
            }
            found.count += source->UnreadableBlocks();
        }
    }
    found.indexes.insert(found.indexes.end(), pack.sourceIndexes.begin(), pack.sourceIndexes.end());
    logUnreadableBlocks(shared.logFile, shared.unreadable);
}

// The writers may take blocks: the cache is full, a session read or the reading over.
void MarkCacheFull(myBP_Pack& pack) {
    pack.bCacheFull.store(true);
    pack.bCacheFilled.store(true);
}

class Reader {
  public:
    explicit Reader(myBP_Pack& pack) : pack_(pack), shared_(pack.shared), cache_(*pack.cache) {}

    int16_t ReadPlan() {
        const bool byTrack = ReadsByTrack(pack_);
        std::vector<DPM_Base*> producers;
        for (const mySession& session : pack_.sessions) {
            if (!SessionProducers(session, byTrack, &producers))
                return Fail(kNoTrackProducers);
            for (DPM_Base* producer : producers) {
                if (producer == nullptr)
                    break;
                if (int16_t rc = ReadProducer(*producer))
                    return rc;
            }
            MarkCacheFull(pack_);
        }
        return kNone;
    }

  private:
    bool Aborted() const { return shared_.bAbort.load(std::memory_order_acquire); }

    int16_t Fail(int16_t code) {
        shared_.bAbort.store(true, std::memory_order_release);
        return code;
    }

    // An empty block, waiting while the cache is full; false once the burn is aborted.
    bool EmptyBlock(CacheBlock* block) {
        while (!Aborted()) {
            const uint64_t seen = cache_.Changes();
            const int16_t rc = cache_.Popup_Empty(block);
            if (rc == 0)
                return true;
            if (rc == kCacheEmpty)
                MarkCacheFull(pack_);
            IdleUntil(engine::BlocksTaken(), [&] { return cache_.Changes() != seen || Aborted(); });
        }
        return false;
    }

    // Why and where the source stopped, for the writers to report.
    void KeepReadFailure(DPM_Base& producer) {
        MMC_SenseData sense{};
        if (producer.GetCurrentSenseCode(&sense) == kNone)
            shared_.readSense = sense;
        uint32_t block = 0;
        if (!producer.GetFailedBlock(&block))
            return;
        shared_.readErrorBlock = block;
        if (const auto* track = dynamic_cast<const DPM_DeviceTrack*>(&producer))
            shared_.readErrorTrack = SourceTrackHolding(pack_, block, track->TrackNumber());
        logUnreadableBlock(shared_.logFile, block, shared_.readErrorTrack);
    }

    int16_t ReadProducer(DPM_Base& producer) {
        const uint32_t blockSize = producer.BlockSize();
        uint32_t remaining = producer.TotalBlocks();
        while (remaining != 0) {
            CacheBlock block;
            if (!EmptyBlock(&block))
                return kNone;
            const uint32_t want = std::min(block.capacity / blockSize, remaining);
            uint32_t got = 0;
            const int rc = producer.NextBlocks(block.buffer, block.capacity, want, &got);
            if (rc != 0 || got == 0) {
                block.dataBytes = 0;
                cache_.Push_Data(&block);  // back unused
                KeepReadFailure(producer);
                return Fail(kSourceReadFailed);
            }
            got = std::min(got, remaining);
            block.sectorSize = blockSize;
            block.dataBytes = blockSize * got;
            cache_.Push_Data(&block);
            shared_.appCacheUsage.store(CacheUsagePercent(cache_, 200));
            remaining -= got;
            shared_.blocksRead.fetch_add(got);
            if (Aborted())
                return kNone;
        }
        return kNone;
    }

    myBP_Pack& pack_;
    BP_RuntimeSharedData& shared_;
    MCacheMgr& cache_;
};

}  // namespace

int runReadInThread(uint64_t burnRef) {
    myBP_Pack* pack = getValidBP_Pack(static_cast<BPRef>(burnRef));
    if (pack == nullptr)
        return kBadBurnHandle;
    BP_RuntimeSharedData& shared = pack->shared;
    shared.bReadDone.store(false);
    if (!pack->cache || shared.totalBlocks.load() == 0) {
        shared.bAbort.store(true, std::memory_order_release);
        shared.bReadDone.store(true, std::memory_order_release);
        return kNothingToBurn;
    }
    logReadThreadStart(shared.logFile);
    TakeSource(pack->srcDeviceRef);
    pack->bCacheFull.store(false);
    pack->bCacheFilled.store(false);
    const int16_t error = Reader(*pack).ReadPlan();
    // A source that failed may have changed first (an image cut short): the log names it.
    if (error != 0 || !shared.bAbort.load(std::memory_order_acquire))
        CollectSourceProblems(*pack, shared);
    CollectUnreadableBlocks(*pack, shared);
    ReleaseSource(*pack);
    MarkCacheFull(*pack);
    pack->cache->Read_Done();
    if (error != 0 && shared.readErrorCode == 0)
        shared.readErrorCode = error;
    logReadThreadEnd(shared.logFile);
    shared.bReadDone.store(true, std::memory_order_release);  // last access to the handle
    return error;
}
