#pragma once
// The Video CD windows' checks of the Burn button over plain figures: which refusal a layout
// and a disc get before the link check starts. A movie disc is written only on a blank CD.

#include <cstdint>

namespace gui {

struct VideoBurnFacts {
    bool hasList = false;
    uint32_t tracks = 0;
    bool imageDestination = false;
    bool hasDisc = false;
    uint8_t mediaType = 0;   // 0 CD, 1 DVD
    uint8_t discStatus = 0;  // 0 blank, 1 closed, 2 appendable
};

enum class VideoBurnVerdict {
    StartImage,       // the image writer: straight to the link check, no medium checks
    StartRecorder,    // a blank CD: speed, drive busy, then the link check
    StopSilently,     // no disc information: nothing to say
    NoVideoTracks,    // "No Video Tracks Selected"
    DvdNotSupported,  // "DVD Media Not Supported", then eject
    MediaClosed,      // "Media Is Closed", then eject
    MediaNotBlank,    // "Media Not Blank", then eject
};

VideoBurnVerdict videoBurnVerdict(const VideoBurnFacts& facts);
// Whether the verdict ejects the destination's disc.
bool ejectsDisc(VideoBurnVerdict verdict);

}  // namespace gui
