#pragma once
// A burn thread with nothing to do waits at most 100 ms, in steps of a millisecond, and goes
// on at the first step where `ready` holds: a cache that fills or empties costs a step, not
// the whole wait, so fast destinations keep their pace; nothing spins on the cache's lock.

#include <cstdint>

#include "Base/Clock.h"

inline constexpr uint32_t kIdleMs = 100;
inline constexpr uint32_t kIdleStepMs = 1;

template <typename Ready>
void IdleUntil(Ready ready) {
    engine::Clock& clock = engine::CurrentClock();
    for (uint32_t waited = 0; waited < kIdleMs && !ready(); waited += kIdleStepMs)
        clock.SleepMs(kIdleStepMs);
}
