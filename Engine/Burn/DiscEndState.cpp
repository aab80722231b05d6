/*
 * Turns the recorder's status byte and the writer's stopping point into one disc state, then into
 * a burn outcome and a sentence for the user. BP_DiscEndFromDiscInfo picks the kind, and
 * BP_DiscEndSentence words it with the help of CutText and Advice. The functions keep no state and
 * talk to no drive, so their answers depend on the arguments alone.
 */
#include "Engine/Burn/DiscEndState.h"

#include <cstdio>

namespace {

enum DiscStatus : uint8_t { kEmpty = 0, kIncomplete = 1, kCompleteDisc = 2 };
enum SessionState : uint8_t { kSessionEmpty = 0, kSessionIncomplete = 1 };

// Both values are passed whatever the format uses, as printf ignores surplus arguments; text
// beyond 159 characters is cut.
std::string Printed(const char* format, unsigned track, int block) {
    char text[160];
    std::snprintf(text, sizeof text, format, track, block);
    return text;
}

std::string CutText(const BP_DiscEndState& s) {
    // A track that was never begun has no cut position, so the block is left out.
    if (!s.trackStarted)
        return Printed(
            s.tracksMissing ? "track %u and the tracks after it missing" : "track %u missing",
            s.cutTrack, 0);
    std::string text = Printed("track %u cut short at block %d", s.cutTrack, s.cutBlock);
    if (s.tracksMissing)
        text += ", the tracks after it missing";
    return text;
}

// What can be done with the disc.
const char* Advice(const BP_DiscEndState& s) {
    // Tested before the erasable bit, since a rewritable disc written in place would otherwise be
    // told to be erased first.
    if (s.kind == DiscEnd::kInPlaceCut || s.kind == DiscEnd::kInPlaceWhole)
        return " It can be burnt again without being erased.";
    if (s.rewritable)
        return " Erase it to use it again.";
    switch (s.kind) {
        case DiscEnd::kAppendableDamaged:
        case DiscEnd::kAppendableWhole:
            return " Another session can still be added to it.";
        case DiscEnd::kUnknown:
            return "";
        default:
            return " It cannot be written again.";
    }
}

}  // namespace

// The order of the tests matters, as the first match wins. For example, 0x15 gives disc status 1,
// session state 1 and the erasable bit, so the disc is unfinished, unless it was untouched or is
// written in place. kNotRead and kComplete never come from here.
BP_DiscEndState BP_DiscEndFromDiscInfo(uint8_t statusByte, const BP_WriterStop& stop,
                                       bool untouched, bool inPlace) {
    BP_DiscEndState s;
    s.rewritable = (statusByte & 0x10) != 0;
    const uint8_t disc = statusByte & 0x03;
    const uint8_t session = (statusByte >> 2) & 0x03;
    if (stop.cut) {
        s.cutTrack = stop.track;
        s.cutBlock = stop.block;
        s.trackStarted = stop.started;
        s.tracksMissing = stop.laterTracks;
    }
    // Blank comes first, so an empty disc the writer never touched counts as blank, not as
    // untouched.
    if (disc == kEmpty)
        s.kind = DiscEnd::kBlank;
    else if (untouched)
        s.kind = DiscEnd::kUntouched;
    else if (inPlace)
        s.kind = stop.cut ? DiscEnd::kInPlaceCut : DiscEnd::kInPlaceWhole;
    else if (disc == kIncomplete && session == kSessionIncomplete)
        s.kind = DiscEnd::kUnfinished;
    else if (disc == kIncomplete && session == kSessionEmpty)
        s.kind = stop.cut ? DiscEnd::kAppendableDamaged : DiscEnd::kAppendableWhole;
    else if (disc == kCompleteDisc)
        s.kind = stop.cut ? DiscEnd::kClosedCut : DiscEnd::kClosedWhole;
    else
        s.kind = DiscEnd::kUnknown;
    return s;
}

BP_BurnOutcome BP_BurnOutcomeOf(int32_t writerError, bool cancelAsked,
                                const BP_DiscEndState& disc) {
    if (writerError != 0)
        return BP_BurnOutcome::kFailed;
    // A cancel that came too late, with the disc kComplete, still counts as completed. For an
    // image file the kind is kNotRead, so a cancel stands.
    if (cancelAsked && disc.kind != DiscEnd::kComplete)
        return BP_BurnOutcome::kCancelled;
    return BP_BurnOutcome::kCompleted;
}

// Kinds that return at once carry their own advice or need none; the others get it appended. A
// closed disc that is not erasable, cut in track 3, ends with "It cannot be written again."
std::string BP_DiscEndSentence(const BP_DiscEndState& s) {
    std::string text;
    switch (s.kind) {
        case DiscEnd::kNotRead:
        case DiscEnd::kComplete:
            return {};
        case DiscEnd::kUnknown:
            text = "The recorder did not tell what the disc now holds.";
            break;
        case DiscEnd::kBlank:
            return "The disc is still blank: it can be burnt again.";
        case DiscEnd::kUntouched:
            return "Nothing was written: the disc is as it was before the burn.";
        case DiscEnd::kUnfinished:
            text = "The disc is unfinished and unusable: its session was left open.";
            break;
        case DiscEnd::kClosedCut:
            text = "The disc is closed with " + CutText(s) + ": it holds only what came before.";
            break;
        case DiscEnd::kAppendableDamaged:
            text = "The disc is appendable after a damaged session, " + CutText(s) + ".";
            break;
        case DiscEnd::kClosedWhole:
            text = "The disc is closed with every block written, but its end was not confirmed.";
            break;
        case DiscEnd::kAppendableWhole:
            text =
                "The disc is appendable with every block of its session written, but its "
                "end was not confirmed.";
            break;
        case DiscEnd::kInPlaceCut:
            text =
                "The burn stopped with " + CutText(s) + ": the disc holds what was written before.";
            break;
        case DiscEnd::kInPlaceWhole:
            text = "Every block of the burn was written, but its end was not confirmed.";
            break;
    }
    return text + Advice(s);
}
