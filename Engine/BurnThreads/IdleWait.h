#pragma once
// A burn thread with nothing to do waits at most 100 ms and goes on as soon as `ready` holds.
// The cache and the burn's flags announce their changes (Base/EventCount.h), so the wait
// sleeps until one comes on `events` instead of polling; the 100 ms bound still catches
// anything else `ready` looks at. A test clock is stepped a millisecond at a time.

#include <cstdint>

#include "Base/Clock.h"
#include "Base/EventCount.h"

inline constexpr uint32_t kIdleMs = 100;

template <typename Ready>
void IdleUntil(engine::EventCount& events, Ready ready) {
    engine::Clock& clock = engine::CurrentClock();
    const uint64_t start = clock.NowMs();
    for (;;) {
        const uint64_t seen = events.Epoch();
        if (ready())
            return;
        const uint64_t waited = clock.NowMs() - start;
        if (waited >= kIdleMs)
            return;
        clock.SleepUntilAnnounced(static_cast<uint32_t>(kIdleMs - waited), events, seen);
    }
}

// A destination's wait: for a block filled, the end of reading or a stop.
template <typename Ready>
void IdleUntil(Ready ready) {
    IdleUntil(engine::BlocksFilled(), ready);
}
