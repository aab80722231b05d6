#pragma once
// The checks of the Burn button of a disc with a data part and audio tracks (mixed mode and
// CD-Extra), over plain figures: the track list first, then the data, then the disc, which
// must be a blank CD.

#include <cstdint>

namespace gui {

struct DataAudioBurnFacts {
    bool hasList = false;
    uint32_t tracks = 0;
    bool hasTree = false;
    uint32_t items = 0;        // NumNodes of the data tree
    bool copyPending = false;  // a track still being copied from a CD, with copying on
    bool imageDestination = false;
    bool hasDisc = false;
    uint8_t mediaType = 0;   // 0 CD, 1 DVD
    uint8_t discStatus = 0;  // 0 blank, 1 closed, 2 appendable
};

enum class DataAudioBurnVerdict {
    Start,         // on to the link check (speed and buttons first)
    ImageFile,     // on to the link check without any disc check
    StopSilently,  // no disc information, no list or no tree: the base has reported
    NoTracks,      // "No Audio Tracks Selected" / "Select Audio Data"
    NoData,        // "No Data Selected" / "Select Data"
    CopyPending,   // "Audio Layout Busy" / "Please Wait for Audio"
    DvdMedia,      // "DVD Media Not Supported" / "Insert Writable CD", then eject
    MediaClosed,   // "Media Is Closed" / "Insert Writable Media", then eject
    NotBlank,      // "Media Not Blank" / "Insert Blank Media", then eject
};

DataAudioBurnVerdict dataAudioBurnVerdict(const DataAudioBurnFacts& facts);

}  // namespace gui
