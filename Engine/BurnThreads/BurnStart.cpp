#include "Engine/BurnThreads/BurnStart.h"

#include <new>

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/BurnThreads/CacheSize.h"
#include "Engine/BurnThreads/ReadThread.h"
#include "Engine/BurnThreads/WriteThread.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/Planning/Estimates.h"
#include "Engine/Planning/PrepareBurn.h"
#include "Engine/SessionAtOnce/ConvertToSAO.h"

using namespace engine_error;

namespace {

constexpr uint32_t kCacheBlockBytes = 0x80000;

uint32_t PlanBlocks(const myBP_Pack& pack) {
    uint32_t total = 0;
    for (const mySession& session : pack.sessions)
        total += session.blocks;
    return total;
}

int16_t MakeCache(myBP_Pack& pack) {
    const bool copyFromDrive = LayoutTypeOf(pack.burnType) == kLayoutDeviceCopy &&
                               pack.srcDeviceRef != kImageFileDeviceRef;
    pack.shared.cacheSizeKB =
        burnCacheSizeKB(pack.shared.cacheSizeKB, deviceBlocksNeeded(&pack),
                        FirstDestination(pack) == kImageFileDeviceRef, copyFromDrive);
    if (pack.threadCreator == nullptr)
        return kCannotStartThreads;
    try {
        pack.cache = std::make_unique<MCacheMgr>(pack.shared.cacheSizeKB * 1024, kCacheBlockBytes,
                                                 pack.dstDriveList.get(), pack.dstCount);
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
    return pack.cache->Initialize();
}

// A writer whose thread never started ends at once, so the end condition still comes.
void StartWriters(myBP_Pack& pack, BPRef ref) {
    for (uint16_t i = 0; i < pack.dstCount; ++i) {
        const deviceRef dev = pack.dstDriveList[i];
        BP_WriterRTInfo* writer = getWriterSharedData(&pack.shared, dev);
        if (writer != nullptr)
            writer->phase.store(kPhaseFillingCache);
        if (!pack.threadCreator(kWriteThread, runWriteInThread, &pack.shared,
                                MakeWriteThreadArgument(ref, dev)) &&
            writer != nullptr) {
            pack.cache->DeleteDrive(dev);
            endWriteThread(ref, *writer, kWriteThreadCannotStart);
        }
    }
}

// The plan does not fit the destination, or the destination cannot hold what it asks for.
bool RefusedWithItsReason(int16_t rc) {
    return rc == kSessionCannotOpen || rc == engine_error::kLayoutDoesNotFit ||
           rc == kTooManyTracks || rc == kVideoTsNotCapitals || rc == kFormatNotWritten ||
           rc == engine_error::kCopyWouldMoveSession ||
           rc == engine_error::kCopyNeedsSessionAtOnce ||
           rc == engine_error::kCopyPreGapCannotFit || rc == engine_error::kCopyNotForDvd ||
           rc == engine_error::kFileTooLarge || rc == engine_error::kIsoTooManyFolders ||
           rc == engine_error::kHfsTooManyItems || rc == kPrepareStopped;
}

}  // namespace

int16_t BP_Burn(BPRef ref) {
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadBurnHandle;
    if (!pack->bPrepared) {
        // A plan refused for a reason of its own says so; any other failed plan has no blocks
        // and is refused below.
        if (const int16_t rc = BP_PrepareBurn(ref, nullptr, nullptr); RefusedWithItsReason(rc))
            return rc;
    }
    pack->bPrepared = true;
    const uint16_t profile = pack->shared.writers[0].mediaProfile;
    if (profile > media_profile::kDvdRom)
        pack->bSAO = false;
    if (profile <= media_profile::kCdLast && pack->bSAO) {
        if (int16_t rc = convertToSAO(pack))
            return rc;
    }
    pack->shared.totalBlocks.store(PlanBlocks(*pack));
    if (pack->shared.totalBlocks.load() == 0)
        return kNothingToBurn;
    if (int16_t rc = MakeCache(*pack))
        return rc;
    if (!pack->threadCreator(kReadThread, runReadInThread, &pack->shared, ref))
        return kCannotStartThreads;
    StartWriters(*pack, ref);
    return kNone;
}
