#include "Engine/Planning/PrepareBurn.h"

#include <algorithm>
#include <cstdlib>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/Planning/Estimates.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Planning/SettingsCheck.h"
#include "Engine/Planning/SpaceRefusal.h"
#include "Engine/Queries/DiscQueries.h"

using namespace engine_error;

namespace {

constexpr uint32_t kQuickEraseCacheKB = 1024;
constexpr uint16_t kMaxCdTracks = 99;

bool CanStartThreads(const myBP_Pack& pack) {
    return pack.threadCreator != nullptr && pack.dstCount != 0 &&
           pack.dstCount <= pack.shared.maxWriters;
}

// The write settings the destination's medium imposes.
void AdjustForDestination(myBP_Pack& pack) {
    const uint32_t layout = LayoutTypeOf(pack.burnType);
    const bool toImage = FirstDestination(pack) == kImageFileDeviceRef;
    BP_WriterRTInfo& writer = pack.shared.writers[0];
    if (toImage && layout == kLayoutDeviceCopy)
        pack.bCloseDisc = true;
    if (toImage)
        pack.bSAO = true;  // an image is planned at once
    if (layout == kLayoutQuickErase && media_profile::IsOverwritable(writer.mediaProfile)) {
        pack.bSAO = false;
        pack.bCloseDisc = false;
        pack.shared.cacheSizeKB = kQuickEraseCacheKB;
        writer.actualBurnSpeed = kHighestSpeed;
    }
    // One stream feeds every recorder of a job, and a DVD takes none laid out for a CD written
    // at once (its pre-gap would come before the data): beside a DVD, a CD is written track at
    // once.
    for (uint16_t i = 0; i < pack.dstCount; ++i)
        if (pack.shared.writers[i].mediaProfile > media_profile::kDvdRom)
            pack.bSAO = false;
}

void ReportSize(const myBP_Pack& pack, uint32_t* blocks, uint32_t* bytes) {
    if (FirstDestination(pack) == kImageFileDeviceRef) {
        if (bytes != nullptr) {
            const uint64_t total = imageBytesNeeded(&pack);
            bytes[0] = static_cast<uint32_t>(total >> 32);
            bytes[1] = static_cast<uint32_t>(total);
        }
    } else if (blocks != nullptr) {
        *blocks = deviceBlocksNeeded(&pack);
    }
}

// Free blocks of the disc in `drive` a burn adds to; false when the disc cannot be described
// or is one the burn overwrites or erases first (the windows' size pass judges those).
bool FreeBlocksToAppendTo(deviceRef drive, uint32_t* free) {
    if (media_profile::IsOverwritable(getCurrentProfile(drive)))
        return false;
    GDT_DiscInfo* info = nullptr;
    if (GDT_GetDiscInfo(drive, &info, nullptr) != kNone || info == nullptr)
        return false;
    constexpr uint8_t kComplete = 1;
    const bool appends = info->discStatus != kComplete;
    *free = info->freeBlocks;
    std::free(info);
    return appends;
}

// A plan larger than a destination's free room and the overburn allowance would write for
// minutes and then fail with the disc closed over a cut file system: refused before anything
// is written.
int16_t RefuseWhatCannotFit(myBP_Pack& pack) {
    uint64_t needed = deviceBlocksNeeded(&pack);
    if (needed == 0)
        return kNone;
    // A copy keeps its source's addresses: its last track ends where the source's does.
    if (LayoutTypeOf(pack.burnType) == kLayoutDeviceCopy)
        needed = std::max(needed, plannedEndBlock(pack) + kRunOutBlocks);
    for (uint16_t i = 0; i < pack.dstCount; ++i) {
        const deviceRef drive = pack.dstDriveList[i];
        uint32_t free = 0;
        if (drive == kImageFileDeviceRef || !FreeBlocksToAppendTo(drive, &free) ||
            needed <= uint64_t{free} + pack.overburnBlocks)
            continue;
        return refuseLayoutPastDisc(pack, needed, free);
    }
    return kNone;
}

// A plan past a CD's last address is told against the disc in the first recorder, when that
// disc holds less.
void NarrowRoomToTheDisc(myBP_Pack& pack) {
    const deviceRef drive = FirstDestination(pack);
    uint32_t free = 0;
    BP_SpaceShortfall& shortfall = pack.shared.spaceShortfall;
    if (drive != kImageFileDeviceRef && drive != 0 && FreeBlocksToAppendTo(drive, &free) &&
        free < shortfall.roomBlocks)
        shortfall.roomBlocks = free;
}

// A CD's table of contents numbers at most 99 tracks, those already on the disc included; a
// drive or an image asked for a 100th would fail in the middle of the burn, or lose it.
// (An image's plan numbers its tracks from 0.)
int16_t RefuseTooManyTracks(const myBP_Pack& pack) {
    if (media_profile::IsDvdProfile(pack.shared.writers[0].mediaProfile))
        return kNone;
    size_t count = 0;
    uint16_t last = 0;
    for (const mySession& session : pack.sessions) {
        count += session.tracks.size();
        for (const myTrack& track : session.tracks)
            last = std::max(last, track.number);
    }
    if (count <= kMaxCdTracks && last <= kMaxCdTracks)
        return kNone;
    engine::DiagLine("prepare burn: %zu tracks planned, the last numbered %u", count, last);
    PlanLog(pack, "\n The burn has %zu tracks, ending with number %u; a CD holds at most %u.",
            count, last, kMaxCdTracks);
    return kTooManyTracks;
}

bool StopAsked(const myBP_Pack& pack) {
    if (!pack.bPrepareStop.load(std::memory_order_acquire))
        return false;
    engine::DiagLine("prepare burn: given up at BP_Abort");
    return true;
}

}  // namespace

int16_t BP_PrepareBurn(BPRef ref, uint32_t* blocks, uint32_t* bytes) {
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadBurnHandle;
    if (int16_t rc = validateBPRef(ref))
        return rc;
    if (!CanStartThreads(*pack))
        return kCannotStartThreads;
    if (StopAsked(*pack))
        return kPrepareStopped;
    AdjustForDestination(*pack);
    writeLayoutInfoToLogFile(*pack);
    if (int16_t rc = prepareDPMs(ref)) {
        if (rc == kLayoutDoesNotFit)
            NarrowRoomToTheDisc(*pack);
        return rc;
    }
    int16_t refusal = RefuseTooManyTracks(*pack);
    if (refusal == kNone)
        refusal = RefuseWhatCannotFit(*pack);
    // A stop that came after the last look still leaves no plan to burn.
    if (refusal == kNone && StopAsked(*pack))
        refusal = kPrepareStopped;
    if (int16_t rc = refusal) {
        pack->sessions.clear();  // a refused plan leaves nothing
        return rc;
    }
    ReportSize(*pack, blocks, bytes);
    pack->bPrepared = true;
    return kNone;
}
