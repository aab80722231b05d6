#pragma once

#include <cstdint>

#include "Engine/Burn/BurnHandle.h"

// A write thread: its destination opened, every session of the plan written from the cache,
// the destination closed. Its last access to the handle is the writer's done flag.
// 0, -1121 (it could not start), -1127 (a write failed) or a DVD structure command's code.
int runWriteInThread(uint64_t argument);

// Ends a writer's run: stopped, the burn aborted once every writer stopped, then done.
void endWriteThread(BPRef ref, BP_WriterRTInfo& writer, int32_t error);
