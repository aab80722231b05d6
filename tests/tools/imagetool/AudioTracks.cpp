/*
 * Collects audio files and their pauses from the command line, picks the disc layout they call
 * for, and builds the track list for the burn handle. Parsing comes first, since the other two
 * steps read the options it fills.
 */
#include "tests/tools/imagetool/AudioTracks.h"

#include <filesystem>

#include "Engine/Burn/BurnSettings.h"
#include "Engine/FileTree/FS_Node.h"
#include "tests/tools/imagetool/ImageCommand.h"

bool ParseAudioOption(std::span<char*> args, size_t* i, AudioBurnOptions* o) {
    const std::string a = args[*i];
    const bool hasValue = *i + 1 < args.size();
    uint32_t seconds = 0;
    if (a == "--audio") {
        o->collecting = true;
    } else if (a == "--pause" && hasValue && ParseNumber(args[*i + 1], &seconds) &&
               seconds <= 3600) {
        // The limit of 3600 keeps the value within int16_t.
        o->pauseSeconds = static_cast<int16_t>(seconds);
        ++*i;
    } else if (a == "--cd-extra") {
        o->cdExtra = true;
    } else if (o->collecting && !a.starts_with("--")) {
        // Each file keeps the pause in force when it is named: `--audio a --pause 5 b` gives a 2
        // seconds and b 5.
        o->files.push_back({a, o->pauseSeconds});
    } else {
        // A --pause with a missing or bad value also lands here and is left to the caller.
        o->collecting = false;
        return false;
    }
    return true;
}

uint32_t AudioBurnLayout(const AudioBurnOptions& o, bool withData, uint32_t dataLayout) {
    // Without audio files the data layout stands, but --cd-extra has nothing to add and yields 0.
    if (o.files.empty())
        return o.cdExtra ? 0 : dataLayout;
    if (!withData)
        return o.cdExtra ? 0 : uint32_t{kLayoutAudio};
    return o.cdExtra ? uint32_t{kLayoutCDExtra} : uint32_t{kLayoutMixedMode};
}

bool SetAudioTracks(BPRef ref, AudioBurnOptions* o) {
    if (o->files.empty())
        return true;
    for (const AudioTrackFile& f : o->files) {
        const std::string title = std::filesystem::path(f.path).filename().string();
        auto* node = new FS_Node(title.c_str(), nullptr, false);
        node->SetFolder(false);
        node->SetFullPathName(f.path.c_str(), false);
        node->SetPauseLength(f.pauseSeconds);
        o->list.Append(node);
    }
    return BP_SetAudioList(ref, &o->list) == 0;
}
