/*
 * Scans an MPEG file and prints what was found as key=value lines. RunMpegCommand opens the file,
 * runs the quick or the full parse into one MU_MPEG_Info, ends the scanner and prints from that
 * structure. Pack counts and the I-frame index are printed only after a full parse. The exit code
 * is 2 for wrong arguments and 1 for a file that cannot be read or used.
 */
#include "tests/tools/imagetool/MpegCommand.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "Engine/MPEG/IFrameIndex.h"
#include "Engine/MPEG/MU_MPEG.h"

namespace {

struct MpegOptions {
    bool full = false;
    std::string file;
};

int Usage() {
    std::fprintf(stderr, "usage: imagetool mpeg [--full] FILE\n");
    return 2;
}

std::optional<MpegOptions> Parse(std::span<char*> args) {
    MpegOptions o;
    // The count goes up only for arguments without "--". A second file is refused inside the loop,
    // and the check after it catches a missing one.
    int files = 0;
    for (const char* a : args) {
        const std::string arg = a;
        if (arg == "--full")
            o.full = true;
        else if (arg.starts_with("--") || files++ > 0)
            return std::nullopt;
        else
            o.file = arg;
    }
    if (files != 1)
        return std::nullopt;
    return o;
}

void PrintPicture(const MU_MPEG_Info& info) {
    std::printf("magic=0x%08X\nmpegVersion=%u\naspectRatio=%u\nframeRate=%.3f\n", info.magic,
                info.mpegVersion, info.aspectRatio, info.frameRate);
    std::printf("width=%u\nheight=%u\nfileSize=%u\nduration=%.0f\n", info.width, info.height,
                info.fileSize, info.duration);
}

void PrintWalk(const MU_MPEG_Info& info) {
    std::printf("audioPacks=%u\nvideoPacks=%u\nbadPacks=%u\nunknownPacks=%u\n", info.audioPacks,
                info.videoPacks, info.badPacks, info.unknownPacks);
    // A full parse may leave no index, and then the pack counts are all there is to print.
    if (info.iFrameIndex == nullptr)
        return;
    const uint32_t count = MU_IFrameIndexCount(info.iFrameIndex);
    std::printf("firstPictureTime=%.6f\npictureSeconds=%.6f\n", info.firstPictureTime,
                info.pictureSeconds);
    std::printf("iFrameIndexBytes=%u\niFrames=%u\n", MU_IFrameIndexBytes(info.duration), count);
    for (uint32_t i = 0; i < count; ++i) {
        const MU_IFrameEntry e = MU_IFrameIndexEntry(info.iFrameIndex, i);
        std::printf("iframe=%u %.6f\n", e.packNumber, e.time);
    }
}

}  // namespace

int RunMpegCommand(std::span<char*> args) {
    const auto o = Parse(args);
    if (!o)
        return Usage();
    MURef ref = MU_Init(o->file.c_str());
    if (ref == nullptr) {
        std::fprintf(stderr, "imagetool: cannot read %s\n", o->file.c_str());
        return 1;
    }
    // Zeroed so that iFrameIndex is null unless a parse sets it, which makes the free at the end
    // valid on each path.
    MU_MPEG_Info info{};
    const int usable =
        o->full ? MU_FullParse(ref, &info, nullptr, nullptr) : MU_QuickParse(ref, &info);
    MU_Term(ref);
    std::printf("usable=%d\n", usable);
    if (usable)
        PrintPicture(info);
    if (usable && o->full)
        PrintWalk(info);
    // The index belongs to the caller and outlives MU_Term, so it is freed here after the last
    // print.
    std::free(info.iFrameIndex);
    return usable ? 0 : 1;
}
