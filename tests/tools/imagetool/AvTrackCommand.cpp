/*
 * Produces the blocks of one Video CD movie track and writes them to a file. The movie is walked
 * in full first, because the track producer is built from the record of that walk; it then
 * prepares, which gives the block count that streaming needs. The output is committed last, and
 * the count and block size are printed only once that has succeeded.
 */
#include "tests/tools/imagetool/AvTrackCommand.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Base/EngineErrors.h"
#include "Engine/DPMs/VideoCD/DPM_VCD_AVTrack.h"
#include "tests/tools/imagetool/ImageCommand.h"
#include "tests/tools/imagetool/OutputFile.h"

namespace {

struct AvTrackOptions {
    bool sessionAtOnce = false;
    uint32_t track = 0;
    std::string source;
    std::string out;
};

int Usage() {
    std::fprintf(stderr, "usage: imagetool avtrack [--sao] --track N FILE OUT\n");
    return 2;
}

std::optional<AvTrackOptions> Parse(std::span<char*> args) {
    AvTrackOptions o;
    std::vector<std::string> positional;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string a = args[i];
        if (a == "--sao") {
            // The condition does all the work, stepping onto the value and storing it, so the body
            // is empty. If the value does not parse, `a` is still \"--track\" and the next branch
            // refuses it.
            o.sessionAtOnce = true;
        } else if (a == "--track" && i + 1 < args.size() && ParseNumber(args[++i], &o.track)) {
        } else if (a.starts_with("--")) {
            return std::nullopt;
        } else {
            positional.push_back(a);
        }
    }
    // The track number starts at 0, so leaving out --track fails the same range check as track 1
    // or 100.
    if (o.track < 2 || o.track > 99 || positional.size() != 2)
        return std::nullopt;
    o.source = positional[0];
    o.out = positional[1];
    return o;
}

// The record a burn hands the producer: the movie's full walk.
std::optional<MU_MPEG_Info> Walk(const std::string& path) {
    MURef ref = MU_Init(path.c_str());
    MU_MPEG_Info info{};
    const int usable = MU_FullParse(ref, &info, nullptr, nullptr);
    MU_Term(ref);
    // Freed before the result is checked, so a failed walk releases it too. Clearing the pointer
    // keeps the returned copy from carrying a dangling one.
    std::free(info.iFrameIndex);
    info.iFrameIndex = nullptr;
    if (!usable)
        return std::nullopt;
    return info;
}

}  // namespace

int RunAvTrackCommand(std::span<char*> args) {
    const auto o = Parse(args);
    if (!o)
        return Usage();
    const auto info = Walk(o->source);
    if (!info) {
        std::fprintf(stderr, "imagetool: %s is not a usable program stream\n", o->source.c_str());
        return 1;
    }
    // The path and the record are passed by pointer; `o` and `info` are declared earlier and so
    // outlive the track.
    DPM_VCD_AVTrack track(o->sessionAtOnce, o->source.c_str(), static_cast<uint16_t>(o->track),
                          &*info);
    uint16_t blockSize = 0;
    const uint32_t total = track.PrepareAll(&blockSize, nullptr, nullptr);
    if (total == 0)
        return Fail(0, "the track cannot be prepared");
    OutputFile out(o->out);
    if (!out.Open())
        return Fail(0, "cannot create the output file");
    if (const int rc = Stream(track, total, out))
        return Fail(rc, "the track could not be written");
    if (!out.Commit())
        return Fail(engine_error::kImageIoFailed, "the track could not be written");
    std::printf("blocks=%u\nblockSize=%u\n", total, blockSize);
    return 0;
}
