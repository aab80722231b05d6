#pragma once
// The run-out a recorder writing track at once ends a track in: the two blocks before what
// follows it (the next track's pre-gap or the session's lead-out), which a drive may not read.

#include <cstdint>

inline constexpr uint32_t kTrackRunOutBlocks = 2;

// Whether block `lba` is one of the run-out blocks before `end`.
constexpr bool InTrackRunOut(uint64_t lba, uint64_t end) {
    return lba < end && end - lba <= kTrackRunOutBlocks;
}

// Whether a track's run-out blocks, `unread` of which do not read, are its run-out and not
// blocks of its own lost. A data track's data never runs into them: one alone is enough, the
// other read or not, whether the copy leaves them out or reads them. Sound may run up to an
// audio track's end: both must fail.
constexpr bool RunOutTakesUnread(bool data, uint32_t unread) {
    return data ? unread != 0 : unread >= kTrackRunOutBlocks;
}
