/*
 * Stores the choices for one burn in its handle's record and turns bad arguments and failed
 * allocations into error codes. The setters reach the record through FirstGroup or LaterGroup,
 * which differ only in their answer to an unknown handle and leave the lookup to OnHandle. Each
 * setter's own checks sit in a small lambda that runs on the record found. Destinations have to be
 * set before write speeds, because storing a destination list refills the writer records in the
 * shared run-time data.
 */
#include "Engine/Burn/BurnSettings.h"

#include <cstdlib>
#include <new>
#include <string>
#include <type_traits>

#include "Base/Diagnostics.h"
#include "Base/EngineErrors.h"
#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/CurrentProfile.h"

using engine_error::kBadArgument;
using engine_error::kBadBurnHandle;
using engine_error::kNoMemory;
using engine_error::kNone;

namespace {

// Runs `apply` on the handle's record; `refusal` when the handle is unknown. `apply` answers a
// code or nothing (success).
template <typename Apply>
int16_t OnHandle(BPRef ref, int16_t refusal, Apply apply) {
    // The lambda works on the record itself through a raw pointer, so the handle must not be
    // deleted while a setter is running.
    myBP_Pack* pack = getValidBP_Pack(ref);
    if (pack == nullptr)
        return refusal;
    // The choice is made at compile time, because the result of a void call could not be returned
    // as a code. Setters that cannot fail can therefore leave out a return.
    if constexpr (std::is_void_v<decltype(apply(*pack))>) {
        apply(*pack);
        return kNone;
    } else {
        return apply(*pack);
    }
}

template <typename Apply>
int16_t FirstGroup(BPRef ref, Apply apply) {
    return OnHandle(ref, kBadArgument, apply);
}

template <typename Apply>
int16_t LaterGroup(BPRef ref, Apply apply) {
    return OnHandle(ref, kBadBurnHandle, apply);
}

// Copies first, so a failed copy leaves the handle as it was.
int16_t CopyPath(const char* path, std::string& into) {
    try {
        std::string copy(path);
        into = std::move(copy);
        return kNone;
    } catch (const std::bad_alloc&) {
        return kNoMemory;
    }
}

// A std::string must not be built from a null pointer, so null becomes the empty text, which
// stands for the default name.
std::string TextOrEmpty(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// Fills one writer record for each destination, in list order. The loop has no bound besides
// dstCount, so the count must have been checked against maxWriters first.
void SetWriters(myBP_Pack& pack) {
    pack.shared.numWriters = pack.dstCount;
    for (uint16_t i = 0; i < pack.dstCount; ++i) {
        BP_WriterRTInfo& writer = pack.shared.writers[i];
        writer.deviceRef = pack.dstDriveList[i];
        writer.phase = kPhasePreparing;
        // This puts back to 1 any speed set earlier, so BP_SetWriteSpeed has to follow the
        // destination list.
        writer.actualBurnSpeed = 1;
        // The drive is asked during this call, so the profile describes the medium it holds now;
        // an image file destination gets 0.
        writer.mediaProfile = getCurrentProfile(writer.deviceRef);
    }
}

}  // namespace

int16_t BP_SetDstImageFilePath(BPRef ref, const char* path, uint32_t kind) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        if (path == nullptr)
            return kBadArgument;
        const int16_t copied = CopyPath(path, pack.dstImagePath);
        // The kind changes only together with the path, so a failed copy leaves the former pair
        // intact.
        if (copied == kNone)
            pack.dstImageKind = kind;
        return copied;
    });
}

int16_t BP_SetSrcImageFilePath(BPRef ref, const char* path, uint32_t kind, uint32_t blocks) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        // An empty source path is refused, whereas BP_SetDstImageFilePath accepts an empty one.
        if (path == nullptr || *path == '\0')
            return kBadArgument;
        const int16_t copied = CopyPath(path, pack.srcImagePath);
        if (copied == kNone) {
            pack.srcImageKind = kind;
            pack.srcImageBlocks = blocks;
        }
        return copied;
    });
}

int16_t BP_SetSrcDevice(BPRef ref, deviceRef source) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        if (source == kNoDeviceRef)
            return kBadArgument;
        pack.srcDeviceRef = source;
        return kNone;
    });
}

// Wraps a single drive in a list of one, so that ownership and writer setup follow the same path
// as for several drives.
int16_t BP_SetDstDevice(BPRef ref, deviceRef destination) {
    // Checked before allocating: BP_SetDstDriveList does not take a list it refuses for an unknown
    // handle, and this one would have no other owner to free it.
    if (getValidBP_Pack(ref) == nullptr || destination == kNoDeviceRef)
        return kBadArgument;
    auto* list = static_cast<deviceRef*>(std::malloc(sizeof(deviceRef)));
    if (list == nullptr)
        return kNoMemory;
    list[0] = destination;
    return BP_SetDstDriveList(ref, list, 1);
}

int16_t BP_SetDstDriveList(BPRef ref, deviceRef* list, uint16_t count) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        if (list == nullptr || count == 0)
            return kBadArgument;
        // Passing the list already held must not reach reset, which would free it and leave the
        // handle pointing at released memory.
        if (pack.dstDriveList.get() != list)
            pack.dstDriveList.reset(list);
        pack.dstCount = count;
        // The list belongs to the handle by now, so the caller must not free it even though the
        // call is refused. With three destinations for a handle of two writers, the writer records
        // keep their former contents.
        if (count > pack.shared.maxWriters) {
            engine::DiagLine("burn: %u destinations for a handle of %u writers", count,
                             pack.shared.maxWriters);
            return kBadArgument;
        }
        SetWriters(pack);
        return kNone;
    });
}

int16_t BP_SetDataTree(BPRef ref, FS_Tree* tree) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        if (tree == nullptr)
            return kBadArgument;
        // Only the pointer is kept, so the tree has to outlive its use by the burn.
        pack.dataTree = tree;
        return kNone;
    });
}

int16_t BP_SetAudioList(BPRef ref, FS_List* list) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        if (list == nullptr)
            return kBadArgument;
        pack.trackList = list;
        return kNone;
    });
}

// Video and audio lists share one field, so whichever is set last replaces the other.
int16_t BP_SetVideoList(BPRef ref, FS_List* list) {
    return BP_SetAudioList(ref, list);
}

int16_t BP_SetWriteSpeed(BPRef ref, deviceRef destination, uint16_t speed) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        if (speed == 0)
            return kBadArgument;
        // A destination without a writer record is passed over, and the call still answers kNone.
        if (BP_WriterRTInfo* writer = getWriterSharedData(&pack.shared, destination))
            writer->actualBurnSpeed = speed;
        return kNone;
    });
}

int16_t BP_SetBurnProof(BPRef ref, bool on) {
    return FirstGroup(ref, [&](myBP_Pack& pack) { pack.bBurnProof = on; });
}

int16_t BP_SetSimulate(BPRef ref, bool on) {
    return FirstGroup(ref, [&](myBP_Pack& pack) { pack.bSimulate = on; });
}

int16_t BP_SetCloseDisc(BPRef ref, bool on) {
    return FirstGroup(ref, [&](myBP_Pack& pack) { pack.bCloseDisc = on; });
}

int16_t BP_SetOverburnBlocks(BPRef ref, uint32_t blocks) {
    return FirstGroup(ref, [&](myBP_Pack& pack) { pack.overburnBlocks = blocks; });
}

int16_t BP_SetDataDiscFormat(BPRef ref, DataDiscFormat format) {
    return FirstGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        // Format 0 is refused and the stored format stays, which is 2 on a new handle.
        if (format == 0)
            return kBadArgument;
        pack.dataDiscFormat = format;
        return kNone;
    });
}

int16_t BP_SetSAO(BPRef ref, bool on) {
    // Both flags are set together, so the request can still be read from bSAOAsked if bSAO alone
    // is changed later.
    return FirstGroup(ref, [&](myBP_Pack& pack) { pack.bSAO = pack.bSAOAsked = on; });
}

int16_t BP_SetThreadCreatorCallback(BPRef ref, BP_ThreadCreatorCBProc creator) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.threadCreator = creator; });
}

int16_t BP_SetExpectCacheSize(BPRef ref, uint32_t kilobytes) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.shared.cacheSizeKB = kilobytes; });
}

int16_t BP_SetISO9660_XA(BPRef ref, bool on) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.bISO9660XA = on; });
}

int16_t BP_SetISO9660_AppendAppleExt(BPRef ref, bool on) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.bAppendAppleExt = on; });
}

int16_t BP_SetISO9660_VolumeNames(BPRef ref, const char* volumeSet, const char* system,
                                  const char* publisher, const char* preparer) {
    return LaterGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        try {
            // The four texts are built before the stored names are replaced, so running out of
            // memory while building them keeps the earlier names.
            pack.isoVolumeNames = {TextOrEmpty(volumeSet), TextOrEmpty(system),
                                   TextOrEmpty(publisher), TextOrEmpty(preparer)};
            return kNone;
        } catch (const std::bad_alloc&) {
            return kNoMemory;
        }
    });
}

int16_t BP_SetDiscAudio_CDText(BPRef ref, const AudioCDText* text) {
    return LaterGroup(ref, [&](myBP_Pack& pack) -> int16_t {
        if (text == nullptr)
            return kBadArgument;
        // The whole record is copied, so the caller's may go away after the call.
        pack.discCDText = *text;
        return kNone;
    });
}

int16_t BP_SetEncodeCDText(BPRef ref, bool on) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.bEncodeCDText = on; });
}

int16_t BP_SetEjectSrcAfterFinishRead(BPRef ref, bool on) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.bEjectSrcAfterRead = on; });
}

int16_t BP_SetBurnProofType(BPRef ref, uint32_t type) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.burnProofType = type; });
}

int16_t BP_SetDVDPlusRWUsedBlocks(BPRef ref, uint32_t blocks) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.dvdPlusRWUsedBlocks = blocks; });
}

int16_t BP_SetDVDPlusRWEraseType(BPRef ref, uint32_t kind, uint32_t blocks) {
    return LaterGroup(ref, [&](myBP_Pack& pack) {
        pack.dvdPlusRWEraseType = kind;
        pack.dvdPlusRWEraseBlocks = blocks;
    });
}

int16_t BP_SetVerifyType(BPRef ref, uint32_t kind) {
    // Only the low 16 bits are kept: 0x10002 is stored as 2.
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.shared.verifyType = kind & 0xFFFF; });
}

int16_t BP_SetCreateMenu4VCD(BPRef ref, bool on) {
    return LaterGroup(ref, [&](myBP_Pack& pack) { pack.bCreateMenu4VCD = on; });
}
