#pragma once
// What a copy carries from one job to the next: a copy through a temporary image reads its
// source in a read pass, and the image has no room for the blocks that did not read. The
// codes travel with it too, so a copy keeps them whatever the image held.

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"

struct myBP_Pack;
struct BP_UnreadableBlocks;

// The codes the prepared plan of `ref` writes, into *codes (all empty for none). 0; -1001
// without `codes`; -1121 for an unknown handle.
int16_t BP_GetDiscCodes(BPRef ref, BP_DiscCodes* codes);
// Codes the copy's source carries besides its own: each fills what the source does not tell.
// A code of the wrong form is left out. 0; -1001 without `codes`; -1121 for an unknown handle.
int16_t BP_SetSrcDiscCodes(BPRef ref, const BP_DiscCodes* codes);

// The source blocks a read pass copied as silence, reported with the job's own (the
// run-time record's `unreadable`). 0; -1001 without `blocks`; -1121 for an unknown handle.
int16_t BP_SetSrcUnreadableBlocks(BPRef ref, const BP_UnreadableBlocks* blocks);

// Gives the planned copy the handle's carried codes where its source told none.
void ApplyCarriedDiscCodes(myBP_Pack& pack);
