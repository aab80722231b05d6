#include "Engine/Planning/PrepareBurn.h"

#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/MMC/MMCUtilities.h"
#include "Engine/Planning/Destinations.h"
#include "Engine/Planning/Estimates.h"
#include "Engine/Planning/PlanLog.h"
#include "Engine/Planning/Planner.h"
#include "Engine/Planning/SettingsCheck.h"

using namespace engine_error;

namespace {

constexpr uint32_t kQuickEraseCacheKB = 1024;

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
    if (layout == kLayoutQuickErase && (writer.mediaProfile == media_profile::kDvdPlusRw ||
                                        writer.mediaProfile == media_profile::kDvdRam)) {
        pack.bSAO = false;
        pack.bCloseDisc = false;
        pack.shared.cacheSizeKB = kQuickEraseCacheKB;
        writer.actualBurnSpeed = kHighestSpeed;
    }
    if (writer.mediaProfile > media_profile::kDvdRom)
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

}  // namespace

int16_t BP_PrepareBurn(BPRef ref, uint32_t* blocks, uint32_t* bytes) {
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return kBadBurnHandle;
    if (int16_t rc = validateBPRef(ref))
        return rc;
    if (!CanStartThreads(*pack))
        return kCannotStartThreads;
    AdjustForDestination(*pack);
    writeLayoutInfoToLogFile(*pack);
    if (int16_t rc = prepareDPMs(ref))
        return rc;
    ReportSize(*pack, blocks, bytes);
    pack->bPrepared = true;
    return kNone;
}
