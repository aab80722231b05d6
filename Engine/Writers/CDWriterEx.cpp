/*
 * Routes each call of a write thread to the image writer or the recorder writer, chosen by the
 * handle's device reference and whether it holds an image. CDWriterEx_CreateCD makes the handle;
 * sessions, tracks and data then go through it, and CDWriterEx_CloseCD frees it. Calls that drive
 * the destination first refuse a null handle or one without a device. Errors are kept in the
 * handle, from which the getters at the end copy or take them.
 */
#include "Engine/Writers/CDWriterEx.h"

#include <memory>
#include <utility>

#include "Base/EngineErrors.h"
#include "Engine/Writers/ImageWriter.h"
#include "Engine/Writers/RecorderWriter.h"

namespace {

bool IsImage(deviceRef ref) {
    return ref == kImageFileDeviceRef || ref == kIsoWriterDeviceRef;
}

bool Valid(const myBurnEng_Pack* h) {
    return h != nullptr && h->deviceRef != kNoDeviceRef;
}

// The reference alone is not enough: the image functions dereference h->image, so it is tested
// here before they are called.
bool WritesImage(const myBurnEng_Pack* h) {
    return IsImage(h->deviceRef) && h->image != nullptr;
}

}  // namespace

myBurnEng_Pack* CDWriterEx_CreateCD(deviceRef ref, const char* imagePath, uint16_t imageKind,
                                    uint8_t testWrite, uint16_t speed, uint8_t trackAtOnce,
                                    uint8_t sessionCount, uint32_t, uint8_t finalize,
                                    uint8_t burnProof, void*, void*, uint16_t* speedOut, uint32_t,
                                    uint32_t burnProofType) {
    if (ref == kNoDeviceRef)
        return nullptr;
    // An image has no drive to negotiate with, so the requested speed is reported back unchanged.
    // Kind 2 selects the plain ISO form.
    if (IsImage(ref) && imagePath != nullptr) {
        if (speedOut != nullptr)
            *speedOut = speed;
        return imagewriter::Open(ref, imagePath, imageKind == 2, trackAtOnce, finalize);
    }
    if (IsImage(ref))
        return nullptr;  // no recorder behind an image's deviceRef
    // The values are matched to the request's fields by position, and the first four are all
    // bools. A swap among them would still compile, so keep this order in step with the struct.
    const recorder::OpenRequest request{
        testWrite != 0, trackAtOnce != 0, finalize != 0, burnProof != 0,
        speed,          sessionCount,     burnProofType, speedOut};
    return recorder::Open(ref, request);
}

int16_t CDWriterEx_CreateSession(myBurnEng_Pack* h, uint8_t format, uint8_t firstTrackMode,
                                 uint16_t, uint8_t, uint8_t, uint8_t, uint32_t, uint16_t,
                                 const char* mcn, const char*, const char*, uint32_t start, uint8_t,
                                 const void* cueSheet, uint32_t cueSheetBytes, const void* cdText,
                                 uint32_t cdTextBytes, uint8_t) {
    if (!Valid(h))
        return engine_error::kBadArgument;
    // The two destinations take different inputs: CD-Text goes to the image only, the cue sheet to
    // the recorder only.
    if (WritesImage(h))
        return imagewriter::OpenSession(*h, format, firstTrackMode, start, cdText, cdTextBytes,
                                        mcn);
    return recorder::OpenSession(*h, format, firstTrackMode, start, cueSheet, cueSheetBytes, mcn);
}

int16_t CDWriterEx_CloseSession(myBurnEng_Pack* h) {
    if (!Valid(h))
        return engine_error::kBadArgument;
    if (WritesImage(h)) {
        h->image->CloseSession();
        return engine_error::kNone;
    }
    return recorder::CloseSession(*h);
}

int16_t CDWriterEx_CreateTrack(myBurnEng_Pack* h, uint8_t number, uint8_t mode, uint16_t blockSize,
                               uint8_t, uint8_t, uint8_t, uint32_t, uint16_t preGap, const char*,
                               const char* isrc, const char*, uint32_t start) {
    if (!Valid(h))
        return engine_error::kBadArgument;
    if (WritesImage(h))
        return imagewriter::OpenTrack(*h, number, mode, blockSize, preGap, isrc, start);
    // Block size and start address are passed on for images only; the recorder call does without
    // them.
    return recorder::OpenTrack(*h, number, mode, preGap, isrc);
}

int16_t CDWriterEx_SetTrackIndexes(myBurnEng_Pack* h, const std::vector<uint32_t>& starts) {
    if (!Valid(h))
        return engine_error::kBadArgument;
    return WritesImage(h) ? imagewriter::SetTrackIndexes(*h, starts) : engine_error::kNone;
}

int16_t CDWriterEx_CloseTrack(myBurnEng_Pack* h) {
    if (!Valid(h))
        return engine_error::kBadArgument;
    // An image needs no step here, so success is reported without touching it.
    if (WritesImage(h))
        return engine_error::kNone;
    return recorder::CloseTrack(*h);
}

int16_t CDWriterEx_WriteCD(myBurnEng_Pack* h, const void* buffer, uint16_t blocks,
                           uint16_t blockSize, const std::atomic<bool>* forceQuit) {
    // The checks cover both destinations, although the image path uses neither the block size nor
    // the quit flag. A caller that wants to stop an image must therefore do so between calls.
    if (!Valid(h) || forceQuit == nullptr || buffer == nullptr || blockSize == 0)
        return engine_error::kBadArgument;
    if (WritesImage(h))
        return imagewriter::Write(*h, buffer, blocks);
    return recorder::Write(*h, static_cast<const uint8_t*>(buffer), blocks, blockSize, *forceQuit);
}

int16_t CDWriterEx_CloseCD(myBurnEng_Pack* h, uint8_t) {
    if (!Valid(h))
        return engine_error::kBadArgument;
    // Ownership is taken before either close, so the handle is freed on both paths, even when the
    // image reports failure. The caller must not use it afterwards.
    std::unique_ptr<myBurnEng_Pack> owned(h);
    // This close keeps the image. To drop an unfinished one, call CDWriterEx_FinishImage with keep
    // false beforehand.
    if (WritesImage(h))
        return imagewriter::Close(*h);
    recorder::Close(*h);
    return engine_error::kNone;
}

int16_t CDWriterEx_FinishImage(myBurnEng_Pack* h, bool keep) {
    if (!Valid(h))
        return engine_error::kBadArgument;
    return WritesImage(h) ? imagewriter::Finish(*h, keep) : engine_error::kNone;
}

ImageFailure CDWriterEx_GetImageFailure(const myBurnEng_Pack* h) {
    // The open failure is stored per thread, so ask on the thread that made the failed
    // CDWriterEx_CreateCD call.
    if (h == nullptr)
        return imagewriter::OpenFailure();
    return Valid(h) && WritesImage(h) ? imagewriter::Failure(*h) : ImageFailure{};
}

int16_t CDWriterEx_GetCurrentSense(myBurnEng_Pack* h, MMC_SenseData* out) {
    // Only null is refused here, because copying a field needs no open device; a null `out` is
    // accepted and nothing is copied.
    if (h == nullptr)
        return engine_error::kBadArgument;
    if (out != nullptr)
        *out = h->sense;
    return engine_error::kNone;
}

int16_t CDWriterEx_GetFailure(myBurnEng_Pack* h, RecorderFailure* out) {
    if (h == nullptr)
        return engine_error::kBadArgument;
    if (out != nullptr)
        *out = h->failure;
    return engine_error::kNone;
}

std::vector<RecorderFailure> CDWriterEx_TakeFailures(myBurnEng_Pack* h) {
    if (h == nullptr)
        return {};
    // The list is moved out and an empty one left in its place, so each failure is handed over
    // once.
    return std::exchange(h->failures, {});
}
