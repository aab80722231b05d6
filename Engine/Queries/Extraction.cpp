// Reading one track of a disc for a window, block by block.

#include <cstdlib>
#include <memory>

#include "Base/EngineErrors.h"
#include "Engine/Burn/CurrentProfile.h"
#include "Engine/DPMs/Tracks/DPM_DeviceFileTrack.h"
#include "Engine/DPMs/Tracks/DPM_DeviceTrack.h"
#include "Engine/Device/DeviceCommands.h"
#include "Engine/Device/DeviceList.h"
#include "Engine/Device/DriveHold.h"
#include "Engine/Device/MediaProfiles.h"
#include "Engine/Queries/DiscActions.h"
#include "Engine/Queries/QueryHelpers.h"

// State of one extraction between calls: Start creates it, Continue reads through its producer and
// End destroys it. The producer keeps the reading position, so blocks come out in sequence.
struct GDT_Extraction {
    std::unique_ptr<DPM_Base> producer;
    deviceRef ref = kNoDeviceRef;
    bool tookDrive = false;  // only a hold this extraction took is given back
};

namespace {

constexpr uint32_t kWholeTrack = 0xFFFFFFFF;
// Must be no smaller than the 64 bytes discInfoFromPureReader copies out, because that call is
// given no buffer size.
constexpr size_t kRawPathBytes = 64;

std::unique_ptr<DPM_Base> PureReaderTrack(deviceRef ref, uint16_t track) {
    GDT_DiscInfo* raw = nullptr;
    char path[kRawPathBytes] = {};
    if (discInfoFromPureReader(ref, &raw, nullptr, path) != engine_error::kNone || raw == nullptr)
        return nullptr;
    std::unique_ptr<GDT_DiscInfo, decltype(&std::free)> info(raw, &std::free);
    // Start has already refused track 0, so this upper bound is what keeps tracks[track - 1]
    // inside the record.
    if (path[0] == '\0' || track > info->trackCount)
        return nullptr;
    const GDT_OneTrack& t = info->tracks[track - 1];
    return std::make_unique<DPM_DeviceFileTrack>(path, t.startLBA, t.length, false);
}

std::unique_ptr<DPM_Base> DriveTrack(deviceRef ref, uint16_t track) {
    // A DVD-RAM is given a length from the space its file systems use, rounded up to 16 blocks;
    // any other profile passes kWholeTrack instead of a count.
    const uint32_t blocks = getCurrentProfile(ref) == media_profile::kDvdRam
                                ? getUsedSpaceFromDVDRWMedia(ref, nullptr)
                                : kWholeTrack;
    return std::make_unique<DPM_DeviceTrack>(ref, track, blocks);
}

}  // namespace

GDT_Extraction* GDT_ExtractTrack_Start(deviceRef ref, uint16_t track, uint16_t* blockSize,
                                       uint32_t* blockCount) {
    if (ref == kNoDeviceRef || blockSize == nullptr || blockCount == nullptr || track == 0)
        return nullptr;
    const bool pureReader = ref != kImageFileDeviceRef && DC_MacX_IsPureReader(ref);
    auto handle = std::make_unique<GDT_Extraction>();
    handle->ref = ref;
    handle->producer = pureReader ? PureReaderTrack(ref, track) : DriveTrack(ref, track);
    if (!handle->producer)
        return nullptr;
    *blockSize = 0;
    *blockCount = handle->producer->PrepareAll(blockSize, nullptr, nullptr);
    // Leaving here destroys the producer with the handle. No hold has been taken yet, so there is
    // none to give back.
    if (*blockSize == 0 || *blockCount == 0)
        return nullptr;
    if (!pureReader) {
        // A hold that was there before belongs to someone else: tookDrive stays false and End
        // leaves it alone. Failing to get the hold does not stop the extraction.
        bool wasHeld = false;
        handle->tookDrive =
            engine::device::TakeDriveHold(ref, &wasHeld) == engine_error::kNone && !wasHeld;
    }
    // Ownership passes to the caller, who must hand the pointer to End.
    return handle.release();
}

int16_t GDT_ExtractTrack_Continue(GDT_Extraction* handle, uint32_t blockCount, void* buffer,
                                  uint32_t bufferBytes, uint32_t* delivered) {
    if (handle == nullptr || blockCount == 0 || buffer == nullptr) {
        if (delivered != nullptr)
            *delivered = 0;
        return engine_error::kBadArgument;
    }
    uint32_t got = 0;
    const int code = handle->producer->NextBlocks(buffer, bufferBytes, blockCount, &got);
    // Set whatever the code is, so the caller learns the producer's count for a failed read too.
    if (delivered != nullptr)
        *delivered = got;
    return static_cast<int16_t>(code);
}

uint32_t GDT_ExtractTrack_UnreadableBlocks(GDT_Extraction* handle) {
    // The count exists on DPM_DeviceTrack alone. With a producer of another type the cast gives
    // null and the answer is 0, which then says nothing about read errors.
    const auto* track =
        handle != nullptr ? dynamic_cast<const DPM_DeviceTrack*>(handle->producer.get()) : nullptr;
    return track != nullptr ? track->UnreadableBlocks() : 0;
}

int16_t GDT_ExtractTrack_End(GDT_Extraction* handle, bool release) {
    if (handle == nullptr)
        return engine_error::kNone;
    std::unique_ptr<GDT_Extraction> owned(handle);
    // With release false, a hold this extraction took stays on the drive after the handle is gone.
    if (release && owned->tookDrive)
        DC_LockDevice(owned->ref, 0);
    return engine_error::kNone;
}
