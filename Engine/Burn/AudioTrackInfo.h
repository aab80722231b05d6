#pragma once
// The record the audio track lists attach to each track node (malloc'ed by the list model,
// freed by the node). The engine reads the five CD-Text strings and the gain.

#include <cstddef>
#include <cstdint>

#include "Engine/Burn/BurnTypes.h"

struct AudioTrackInfo {
    // NUL-terminated, in the layout of AudioCDText.
    char cdTextTitle[160];
    char cdTextPerformer[160];
    char cdTextSongwriter[160];
    char cdTextComposer[160];
    char cdTextArranger[160];
    void* cdSourcePath;  // the track's source on a CD, an object of the list model
    uint32_t seconds;
    uint32_t timeScale;
    uint32_t bCopyPending;
    float gain;  // 1.0 when the list model makes the record
    void* icon;  // an object of the list model
};

// The CD-Text builder reads the first 800 bytes as an AudioCDText.
static_assert(offsetof(AudioTrackInfo, cdTextTitle) == offsetof(AudioCDText, title));
static_assert(offsetof(AudioTrackInfo, cdTextPerformer) == offsetof(AudioCDText, performer));
static_assert(offsetof(AudioTrackInfo, cdTextSongwriter) == offsetof(AudioCDText, songwriter));
static_assert(offsetof(AudioTrackInfo, cdTextComposer) == offsetof(AudioCDText, composer));
static_assert(offsetof(AudioTrackInfo, cdTextArranger) == offsetof(AudioCDText, arranger));
static_assert(offsetof(AudioTrackInfo, cdSourcePath) >= sizeof(AudioCDText));
static_assert(offsetof(AudioTrackInfo, seconds) > offsetof(AudioTrackInfo, cdSourcePath));
static_assert(offsetof(AudioTrackInfo, timeScale) > offsetof(AudioTrackInfo, seconds));
static_assert(offsetof(AudioTrackInfo, bCopyPending) > offsetof(AudioTrackInfo, timeScale));
static_assert(offsetof(AudioTrackInfo, gain) > offsetof(AudioTrackInfo, bCopyPending));
static_assert(offsetof(AudioTrackInfo, icon) > offsetof(AudioTrackInfo, gain));
