/*
 * Checks that a manual clock stands in for the current one only while its guard lives.
 */
#include "Base/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, ManualClockInstalledForScopeOnly) {
    engine::Clock& real = engine::CurrentClock();
    {
        engine::ManualClock manual;
        engine::ScopedClock guard(manual);
        engine::CurrentClock().SleepMs(15000);
        EXPECT_EQ(engine::CurrentClock().NowMs(), 15000u);
        EXPECT_EQ(manual.Sleeps(), 1u);
    }
    // Comparing addresses demands the same clock object back.
    EXPECT_EQ(&engine::CurrentClock(), &real);
}
