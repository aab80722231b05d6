/*
 * Judges a burn from a plain snapshot of layout and disc, without touching the window or the
 * drive. The verdict comes from a fixed chain of tests in which the first match returns, so a
 * later test may count on the earlier ones having failed. Layout tests come first, then
 * destination and disc. Small predicates sort the verdict for the caller or tell it beforehand
 * whether the imported-data fact matters.
 */
#include "GUI/DataWindow/DataBurnRules.h"

namespace gui {
namespace {

constexpr uint8_t kDiscClosed = 1;
constexpr uint8_t kDiscAppendable = 2;

bool WriteOnceDvd(uint8_t dvdSpec) {
    return dvdSpec == 2 || dvdSpec == 4 || dvdSpec == 6 || dvdSpec == 8;
}

bool UdfFormat(uint32_t formatType) {
    return formatType == 16 || formatType == 32 || formatType == 48;
}

}  // namespace

bool verdictAsksImportedData(const DataBurnFacts& facts) {
    return UdfFormat(facts.formatType) && !facts.imageDestination && facts.hasDisc &&
           facts.discStatus == kDiscAppendable;
}

DataBurnVerdict dataBurnVerdict(const DataBurnFacts& facts) {
    if (facts.hasTree && !facts.treeHasItems)
        return DataBurnVerdict::NoDataSelected;
    if (facts.hasTree && !facts.formatWritten)
        return DataBurnVerdict::FormatNotWritten;
    const bool dvdVideo = facts.formatType == 64;
    // Tested before the missing folder below: a root with only video_ts also lacks VIDEO_TS, and
    // the more exact refusal has to win.
    if (dvdVideo && facts.hasTree && facts.videoTSNotCapitals)
        return DataBurnVerdict::VideoTSNotCapitals;
    if (dvdVideo && facts.hasTree && !facts.rootHasVideoTS)
        return DataBurnVerdict::VideoTSNotFound;
    // A disc no player starts is no DVD-Video disc, whatever the burn would report.
    if (dvdVideo && facts.hasTree && facts.videoTSFiles == dvdvideo::VideoTsFiles::kNotCapitals)
        return DataBurnVerdict::VideoTSFilesNotCapitals;
    if (dvdVideo && facts.hasTree && facts.videoTSFiles == dvdvideo::VideoTsFiles::kNoManagerIfo)
        return DataBurnVerdict::VideoTSNoIfo;
    // Needs no tree, unlike the tests above: a CD in the recorder with format 64 gets this verdict
    // even without a layout, not the silent stop below.
    if (dvdVideo && facts.hasDisc && !facts.imageDestination && facts.mediaType != 1)
        return DataBurnVerdict::DvdMediaNotFound;
    if (!facts.hasTree)
        return DataBurnVerdict::StopSilently;
    if (facts.imageDestination)
        return DataBurnVerdict::Start;
    if (!facts.hasDisc)
        return DataBurnVerdict::StopSilently;
    if (!facts.overwritable) {
        if (facts.discStatus == kDiscClosed)
            return DataBurnVerdict::MediaClosed;
        if (facts.discStatus == kDiscAppendable && (dvdVideo || facts.spanning))
            return DataBurnVerdict::MediaNotBlank;
    }
    if (facts.discStatus == kDiscAppendable && WriteOnceDvd(facts.dvdSpec))
        return DataBurnVerdict::AskMultisession;
    // A CD with discStatus 2 and formatType 16 gets the question when importedData is true and
    // starts at once when it is false.
    if (verdictAsksImportedData(facts) && facts.importedData &&
        (WriteOnceDvd(facts.dvdSpec) || facts.mediaType == 0))
        return DataBurnVerdict::AskMultisessionUdf;
    return DataBurnVerdict::Start;
}

bool refusesLayout(DataBurnVerdict verdict) {
    return verdict == DataBurnVerdict::NoDataSelected ||
           verdict == DataBurnVerdict::VideoTSNotCapitals ||
           verdict == DataBurnVerdict::VideoTSNotFound ||
           verdict == DataBurnVerdict::VideoTSFilesNotCapitals ||
           verdict == DataBurnVerdict::VideoTSNoIfo;
}

bool asksToContinue(DataBurnVerdict verdict) {
    return verdict == DataBurnVerdict::AskMultisession ||
           verdict == DataBurnVerdict::AskMultisessionUdf;
}

}  // namespace gui
