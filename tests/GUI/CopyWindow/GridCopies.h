#pragma once
// The copy grid (tests/support/CopyGrid.h) through the copy windows: what a result sheet or
// alert names of unread blocks, the words of a reading ended by a data block, and the check
// that a recorder's copy is its source again.

#include <string>

#include "Platform/Emulator/EmulatedRecorder.h"
#include "tests/support/CopyGrid.h"

namespace copywindowtest {

// What a window's "title: message" names, in the sentences of kUnreadSentences; every
// sentence but the title must be one of them.
copygrid::Named NamedBySheet(const std::string& told);

// The alert of a reading ended by `own`, a data block of its track's own ("title: message").
std::string FailedReadTold(const copygrid::HitBlock& own);
// A direct copy's result after it: the disc was never touched.
inline constexpr const char* kStillBlank = "\nThe disc is still blank: it can be burnt again.";
// What a window told of a reading the cell's data block ended, before `tail`: the block, its
// track and the engine's code, after them only what the reading had found before it ended
// (run-out taken from the cell's unread blocks, index points beside them).
void ExpectEndedTold(const std::string& told, const copygrid::GridCell& cell,
                     const std::string& tail = {});

// What a copy tells of a cell's unread blocks: each named once (`told` a "title: message"),
// "No Errors" without any.
void ExpectToldOfCell(const std::string& told, const copygrid::GridCell& cell);

// The disc `recorder` holds is the row's source again: cdrdao read-toc, an index point moved
// only where `named` names it; every exported block but the cell's unread ones; vcd-info's
// reading; wodim's table of contents of a disc of two sessions.
void ExpectSameAsSource(platform::emulator::EmulatedRecorder& recorder,
                        const copygrid::GridRow& row, const copygrid::GridReading& source,
                        const copygrid::GridCell& cell, const copygrid::Named& named);

}  // namespace copywindowtest
