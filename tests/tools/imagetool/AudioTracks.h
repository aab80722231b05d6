#pragma once
// imagetool burn --audio: one audio track per file, alone (an audio CD) or beside a data
// folder (mixed mode, or CD-Extra with --cd-extra).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/FileTree/FS_List.h"

struct AudioTrackFile {
    std::string path;
    int16_t pauseSeconds = 2;  // the pause before the track
};

struct AudioBurnOptions {
    std::vector<AudioTrackFile> files;
    int16_t pauseSeconds = 2;  // for the files that follow
    bool collecting = false;   // between --audio and the next other option
    bool cdExtra = false;
    FS_List list;  // lent to the burn handle, so it outlives it
};

// Takes args[*i] (and its value, moving *i on) when it is --audio, --pause S, --cd-extra or
// a file after --audio; false leaves it to the other options.
bool ParseAudioOption(std::span<char*> args, size_t* i, AudioBurnOptions* o);

// The layout of a burn with these tracks, with or without a data folder; 0 when the
// options do not fit together.
uint32_t AudioBurnLayout(const AudioBurnOptions& o, bool withData, uint32_t dataLayout);

// Makes the track list and lends it to the handle.
bool SetAudioTracks(BPRef ref, AudioBurnOptions* o);
