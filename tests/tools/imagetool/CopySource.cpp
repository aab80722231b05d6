#include "tests/tools/imagetool/CopySource.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Engine/Burn/BurnHandle.h"
#include "Engine/Burn/BurnSettings.h"
#include "Engine/Planning/CopyPlan.h"
#include "Engine/Planning/PrepareBurn.h"

namespace {

constexpr uint64_t kPlainBlockBytes = 2048;

bool SetImage(BPRef ref, const std::string& path, uint32_t kind, uint32_t blocks) {
    return BP_SetSrcDevice(ref, kImageFileDeviceRef) == 0 &&
           BP_SetSrcImageFilePath(ref, path.c_str(), kind, blocks) == 0;
}

}  // namespace

bool ParseCopySource(const std::string& spec, CopySource* out) {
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
    const uint32_t route = toImage                   ? kRouteDriveToImageFile
                           : CopiesFromDrive(source) ? kRouteDriveToRecorders
                                                     : kRouteImageFileToRecorders;
    return route << 8 | kLayoutDeviceCopy;
}

bool SetCopySource(BPRef ref, const CopySource& source, deviceRef drive) {
    if (CopiesFromDrive(source))
        return BP_SetSrcDevice(ref, drive) == 0;
    if (source.kind == "qrz")
        return SetImage(ref, source.path, kSourceOwnImage, 0);
    if (source.kind == "cue")
        return SetImage(ref, source.path, kSourceBinCue, 0);
    std::error_code ec;
    const uint64_t bytes = std::filesystem::file_size(source.path, ec);
    const uint64_t blocks = (bytes + kPlainBlockBytes - 1) / kPlainBlockBytes;
    if (ec || blocks == 0 || blocks > UINT32_MAX) {
        std::fprintf(stderr, "imagetool burn: %s is no usable disk image\n", source.path.c_str());
        return false;
    }
    return SetImage(ref, source.path, kSourceDiskImageFirst, static_cast<uint32_t>(blocks));
}
