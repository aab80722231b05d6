#pragma once
// What a recorder's disc holds once a burn has ended, and the one sentence that tells it: every
// window's result, the burn log and the test driver say it in these words.

#include <cstdint>
#include <string>

enum class DiscEnd : uint8_t {
    kNotRead,            // an image file, or the writer never opened the disc
    kComplete,           // every session of the plan was written and closed
    kUnknown,            // the recorder could not tell what the disc holds
    kBlank,              // the disc holds nothing
    kUntouched,          // nothing of the burn reached a disc that held sessions already
    kUnfinished,         // an open session that no reader can use
    kClosedCut,          // closed, with a track cut short
    kAppendableDamaged,  // a damaged session closed, the disc still open for more
    kClosedWhole,        // closed with every block written, though the burn failed
    kAppendableWhole,    // every block written and the session closed, the disc open
    kInPlaceCut,         // written in place up to where the burn stopped; takes another burn
    kInPlaceWhole,       // written in place whole, though the burn failed; takes another burn
};

struct BP_DiscEndState {
    DiscEnd kind = DiscEnd::kNotRead;
    uint16_t cutTrack = 0;     // the track cut short (kClosedCut, kAppendableDamaged, kInPlaceCut)
    int32_t cutBlock = 0;      // the first block of the disc that track lacks (a pre-gap's below 0)
    bool trackStarted = true;  // some of the cut track was written; else it is missing
    bool tracksMissing = false;  // tracks of the plan after the cut one were never written
    bool rewritable = false;     // the disc can be erased
};

// Where the writer stopped: the disc's first block it did not write, and the track that holds
// it (or, not `started`, the first track it did not begin); `cut` false when every block of the
// plan was written.
struct BP_WriterStop {
    bool cut = false;
    bool started = true;  // some of `track` was written
    uint16_t track = 0;
    int32_t block = 0;
    bool laterTracks = false;
};

// The state from byte 2 of the recorder's READ DISC INFORMATION answer (disc status bits 0-1,
// last session's state bits 2-3, erasable bit 4), where the writer stopped, whether the
// writer sent the disc nothing that changes it, and whether the disc is written in place
// (DVD+RW, DVD-RAM, DVD-RW in restricted overwrite), where no session is left open or closed
// whatever status its recorder reports.
BP_DiscEndState BP_DiscEndFromDiscInfo(uint8_t statusByte, const BP_WriterStop& stop,
                                       bool untouched, bool inPlace = false);

// How a burn ended for one destination, as every result tells it.
enum class BP_BurnOutcome : uint8_t { kCompleted, kCancelled, kFailed };

// A writer's error fails the burn; a cancel stands only when it left the disc short of
// complete (one asked for as the last session closed may come too late to stop anything).
BP_BurnOutcome BP_BurnOutcomeOf(int32_t writerError, bool cancelAsked, const BP_DiscEndState& disc);

// The sentence for `state`, with what can be done with the disc; empty for kNotRead and
// kComplete.
std::string BP_DiscEndSentence(const BP_DiscEndState& state);
