// How long a burn thread with nothing to do waits: at most the whole wait, ending at the
// first step where what it waits for holds.

#include <gtest/gtest.h>

#include "Base/Clock.h"
#include "Engine/BurnThreads/IdleWait.h"

namespace {

TEST(IdleWaitTest, EndsAtTheFirstStepThatFindsItReady) {
    const struct {
        uint64_t readyAtMs;  // clock time from which the wait is over
        uint64_t waitedMs;
    } cases[] = {
        {0, 0},       // ready at once: no sleep at all
        {3, 3},       // ready after three steps
        {100, 100},   // ready just as the wait runs out
        {1000, 100},  // never within the wait: the whole wait, then the caller looks again
    };
    for (const auto& c : cases) {
        engine::ManualClock clock;
        engine::ScopedClock use(clock);
        IdleUntil([&] { return clock.NowMs() >= c.readyAtMs; });
        EXPECT_EQ(clock.NowMs(), c.waitedMs) << c.readyAtMs;
    }
}

}  // namespace
