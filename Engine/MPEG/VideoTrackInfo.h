#pragma once
// The record a Video CD or Super Video CD track list attaches to each video node: its icon
// and the scanner's description of the movie, which the burn engine reads.

#include "Engine/MPEG/MU_MPEG.h"

struct VideoTrackInfo {
    void* icon;  // 16 x 16 image of the window layer, which owns it
    MU_MPEG_Info mpegInfo;
};

// Node release function for the record: frees the I-frame index with it.
void VideoTrackInfo_Release(void* record);
