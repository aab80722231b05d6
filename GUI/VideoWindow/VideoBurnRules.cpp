/*
 * Reduces the facts about layout and disc to one verdict, and tells which verdicts eject. The
 * first matching test wins, so their order is part of the rule: an image start is settled before
 * the disc is looked at.
 */
#include "GUI/VideoWindow/VideoBurnRules.h"

namespace gui {
namespace {

constexpr uint8_t kMediaDvd = 1;
constexpr uint8_t kDiscClosed = 1;
constexpr uint8_t kDiscAppendable = 2;

}  // namespace

VideoBurnVerdict videoBurnVerdict(const VideoBurnFacts& facts) {
    if (facts.hasList && facts.tracks == 0)
        return VideoBurnVerdict::NoVideoTracks;
    if (facts.imageDestination && facts.tracks > 0)
        return VideoBurnVerdict::StartImage;
    if (!facts.hasDisc)
        return VideoBurnVerdict::StopSilently;
    if (facts.mediaType == kMediaDvd)
        return VideoBurnVerdict::DvdNotSupported;
    if (facts.discStatus == kDiscClosed)
        return VideoBurnVerdict::MediaClosed;
    if (facts.discStatus == kDiscAppendable)
        return VideoBurnVerdict::MediaNotBlank;
    // A disc status other than closed or appendable ends up here as well.
    return VideoBurnVerdict::StartRecorder;
}

bool ejectsDisc(VideoBurnVerdict verdict) {
    return verdict == VideoBurnVerdict::DvdNotSupported ||
           verdict == VideoBurnVerdict::MediaClosed || verdict == VideoBurnVerdict::MediaNotBlank;
}

}  // namespace gui
