#pragma once

#include <cstdint>

// The read thread: every block of the plan, in order, from the producers into the cache.
// 0 or the read error (also left in the run-time record). Its last access to the handle is
// the read-done flag.
int runReadInThread(uint64_t burnRef);
