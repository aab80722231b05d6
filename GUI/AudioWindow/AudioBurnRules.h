#pragma once
// The checks of an audio disc's Burn button over plain figures, and the engine rules of its
// start that depend on the drive: shared by every window that burns audio tracks.

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

struct AudioBurnFacts {
    bool hasList = false;
    uint32_t tracks = 0;
    bool copyPending = false;  // a track still being copied from a CD, with copying on
    bool imageDestination = false;
    bool hasDisc = false;
    uint8_t mediaType = 0;   // 0 CD, 1 DVD
    uint8_t discStatus = 0;  // 0 blank, 1 closed, 2 appendable
};

enum class AudioBurnVerdict {
    Start,             // on to the link check (a recorder: speed and buttons first)
    ImageFile,         // on to the link check without any disc check
    StopSilently,      // no disc information or no list: the base has reported
    NoTracks,          // "No Audio Tracks Selected" / "Select Audio Track"
    CopyPending,       // "Audio Layout Busy" / "Please Wait for Audio"
    DvdMedia,          // "DVD Media Not Supported" / "Insert Writable CD", then eject
    MediaClosed,       // "Media Is Closed" / "Insert Writable Media", then eject
};

// The rules in the window's order.
AudioBurnVerdict audioBurnVerdict(const AudioBurnFacts& facts);
// Whether a track of `list` is still being copied from a CD.
bool anyTrackCopyPending(FS_List* list);

// The drive-dependent settings of an audio start on `ref`: the disc's CD-Text when it is on
// and either the writer writes CD-Text or is an image writer; burn-proof type 0 for a
// recorder without buffer-underrun protection.
struct AudioWriterFacts {
    deviceRef writer = 0;
    bool writesCDText = false;
    bool hasBurnProof = false;
};
void applyAudioCDText(::BPRef ref, bool useCDText, const AudioWriterFacts& writer,
                      AudioCDText* discText);
void applyBurnProof(::BPRef ref, bool bufferUnderRunOn, const AudioWriterFacts& writer);
// Both, with what the drive list tells of `writer` (destinationIndex: its entry's index).
void applyAudioWriterSettings(::BPRef ref, deviceRef writer, int destinationIndex, bool useCDText,
                              bool bufferUnderRunOn, AudioCDText* discText);

}  // namespace gui
