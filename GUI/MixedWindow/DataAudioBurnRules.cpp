/*
 * Returns the first verdict that applies, so the order of the tests decides which problem the user
 * hears about: with no tracks and a closed disc, it is the missing tracks.
 */
#include "GUI/MixedWindow/DataAudioBurnRules.h"

namespace gui {

namespace {
constexpr uint8_t kDvdMedia = 1;
constexpr uint8_t kClosedDisc = 1;
constexpr uint8_t kAppendableDisc = 2;
}  // namespace

DataAudioBurnVerdict dataAudioBurnVerdict(const DataAudioBurnFacts& f) {
    using V = DataAudioBurnVerdict;
    if (f.hasList && f.tracks == 0)
        return V::NoTracks;
    if (f.hasTree && f.items == 0)
        return V::NoData;
    if (f.copyPending)
        return V::CopyPending;
    // A missing list or tree passes the emptiness tests above and ends as StopSilently, even for
    // an image.
    const bool filled = f.hasList && f.tracks > 0 && f.hasTree && f.items > 0;
    if (f.imageDestination && filled)
        return V::ImageFile;
    if (!f.hasDisc || !filled)
        return V::StopSilently;
    if (f.mediaType == kDvdMedia)
        return V::DvdMedia;
    if (f.discStatus == kClosedDisc)
        return V::MediaClosed;
    if (f.discStatus == kAppendableDisc)
        return V::NotBlank;
    return V::Start;
}

}  // namespace gui
