#pragma once
// RAII for the scanner's handle and record, and the ffmpeg-made streams the tests share.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/MPEG/MU_MPEG.h"

namespace mpegtest {

using ScannerPtr = std::unique_ptr<MU_Handle, void (*)(MURef)>;

inline ScannerPtr OpenScanner(const std::filesystem::path& path) {
    return ScannerPtr(MU_Init(path.c_str()), MU_Term);
}

// A record whose I-frame index is freed with it.
struct OwnedInfo {
    MU_MPEG_Info info{};
    OwnedInfo() = default;
    OwnedInfo(const OwnedInfo&) = delete;
    OwnedInfo& operator=(const OwnedInfo&) = delete;
    ~OwnedInfo() { std::free(info.iFrameIndex); }
};

// Quick check or full walk of a file: the answer, with the record in `out`.
int QuickParseFile(const std::filesystem::path& path, OwnedInfo& out);
int FullParseFile(const std::filesystem::path& path, OwnedInfo& out);

// A program stream of `seconds` of test picture and tone made by ffmpeg for `target`
// (pal-vcd, ntsc-vcd, pal-svcd, ntsc-svcd); made once per build tree and shared.
std::filesystem::path FfmpegStream(const std::string& target, double seconds,
                                   const std::vector<std::string>& extraArgs = {});

}  // namespace mpegtest
