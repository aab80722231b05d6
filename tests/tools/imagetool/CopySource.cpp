/*
 * Reads a KIND:PATH copy source, chooses the matching burn type and gives the source to a burn
 * handle. ParseCopySource must succeed first, since the other functions rely on a known kind.
 * Drives are passed on by reference, while image files are checked by the engine before the handle
 * is touched.
 */
#include "tests/tools/imagetool/CopySource.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/PrepareBurn.h"
#include "Engine/Queries/DiscQueries.h"

namespace {

// Far beyond any line a reader gives.
constexpr size_t kReasonBytes = 1024;

bool SetImage(BPRef ref, const std::string& path, uint32_t kind, uint32_t blocks) {
    return BP_SetSrcDevice(ref, kImageFileDeviceRef) == 0 &&
           BP_SetSrcImageFilePath(ref, path.c_str(), kind, blocks) == 0;
}

}  // namespace

bool ParseCopySource(const std::string& spec, CopySource* out) {
    // Only the first colon splits, so "iso:a:b.iso" gives the kind iso and the path a:b.iso. An
    // empty path is refused.
    const size_t colon = spec.find(':');
    if (colon == std::string::npos || colon + 1 == spec.size())
        return false;
    out->kind = spec.substr(0, colon);
    out->path = spec.substr(colon + 1);
    return out->kind == "qrz" || out->kind == "iso" || out->kind == "cue" || CopiesFromDrive(*out);
}

bool CopiesFromDrive(const CopySource& source) {
    return source.kind == "drive" || source.kind == "reader" || source.kind == "emulated";
}

BurnType CopyBurnType(const CopySource& source, bool toImage) {
    // An image destination decides the route alone; the kind of source matters only when recorders
    // are written.
    const uint32_t route = toImage                   ? kRouteDriveToImageFile
                           : CopiesFromDrive(source) ? kRouteDriveToRecorders
                                                     : kRouteImageFileToRecorders;
    return route << 8 | kLayoutDeviceCopy;
}

bool SetCopySource(BPRef ref, const CopySource& source, deviceRef drive) {
    if (CopiesFromDrive(source))
        return BP_SetSrcDevice(ref, drive) == 0;
    // The window's rule: a source its reader refuses is refused before any planning.
    const int imageType = source.kind == "qrz"   ? kGdtImageQrz
                          : source.kind == "cue" ? kGdtImageCue
                                                 : kGdtImageData;
    char reason[kReasonBytes];
    GDT_DiscInfo* info = nullptr;
    const int16_t code =
        GDT_CheckCopySourceImage(source.path.c_str(), imageType, &info, reason, sizeof reason);
    // Takes ownership before the code is checked, so the malloc'd info is freed on each return;
    // free accepts null.
    const std::unique_ptr<GDT_DiscInfo, decltype(&std::free)> owned(info, &std::free);
    if (code != 0) {
        std::fprintf(stderr, "imagetool burn: %s is no usable disk image: %s (engine code %d)\n",
                     source.path.c_str(), reason, code);
        return false;
    }
    if (source.kind == "qrz")
        return SetImage(ref, source.path, kSourceOwnImage, 0);
    if (source.kind == "cue")
        return SetImage(ref, source.path, kSourceBinCue, 0);
    // Only this kind passes a block count, taken from the info that the check filled in.
    return SetImage(ref, source.path, kSourceDiskImageFirst, info->usedBlocks);
}
