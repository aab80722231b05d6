/*
 * Checks Timer by running the event loop under a shrunken time scale and counting ticks. A
 * QPointer watches each timer and turns null when the timer object is deleted, which is how the
 * tests see that it has gone.
 */
#include "Platform/Kit/Core/Threads/Timer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include <memory>

#include "tests/support/Kit/KitTesting.h"

namespace {

using platform::kit::Timer;

TEST(TimerTest, ARepeatingTimerTicksAtTheScaledIntervalUntilInvalidated) {
    // At this scale a 1.0 second interval lasts about 10 ms, so ten ticks take about 0.1 s.
    testsupport::ScopedTimeScale fast(0.01);
    int ticks = 0;
    QPointer<Timer> timer = Timer::scheduled(1.0, true, [&](Timer& t) {
        if (++ticks == 10)
            t.invalidate();
    });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return timer.isNull(); }));
    EXPECT_EQ(ticks, 10);
}

TEST(TimerTest, AOneShotTimerTicksOnceAndGoesAway) {
    testsupport::ScopedTimeScale fast(0.01);
    int ticks = 0;
    QPointer<Timer> timer = Timer::scheduled(0.5, false, [&](Timer& t) {
        EXPECT_TRUE(t.isValid());
        ++ticks;
    });
    EXPECT_TRUE(timer->isValid());
    EXPECT_TRUE(testsupport::pumpUntil([&] { return timer.isNull(); }));
    EXPECT_EQ(ticks, 1);
}

TEST(TimerTest, ATimerEndsWithItsOwnerAndAfterInvalidate) {
    testsupport::ScopedTimeScale fast(0.01);
    int ticks = 0;
    auto owner = std::make_unique<QObject>();
    QPointer<Timer> owned = Timer::scheduled(
        0.1, true, [&](Timer&) { ++ticks; }, owner.get());
    // This one has no owner, so invalidate() alone must end it.
    QPointer<Timer> stopped = Timer::scheduled(0.1, true, [&](Timer&) { ++ticks; });
    stopped->invalidate();
    EXPECT_FALSE(stopped->isValid());
    owner.reset();
    EXPECT_TRUE(owned.isNull());
    int probe = 0;
    // The probe fires after five intervals of the two ended timers, so a tick from either would
    // have shown up in `ticks` by then.
    Timer::scheduled(0.5, false, [&](Timer&) { ++probe; });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return probe == 1 && stopped.isNull(); }));
    EXPECT_EQ(ticks, 0);
}

TEST(TimerTest, ADefaultModeTimerSkipsTicksWhileAMenuIsOpen) {
    testsupport::ScopedTimeScale fast(0.01);
    QMenu menu;
    menu.addAction("Item");
    menu.popup(QPoint(10, 10));
    // The popup must be active before the timers start, or the first ticks could come in the
    // default mode.
    ASSERT_TRUE(testsupport::pumpUntil([] { return QApplication::activePopupWidget(); }));

    int defaultTicks = 0, commonTicks = 0;
    QPointer<Timer> tracked = Timer::scheduled(
        0.1, true, [&](Timer&) { ++defaultTicks; }, nullptr, Timer::Mode::DefaultOnly);
    QPointer<Timer> common = Timer::scheduled(0.1, true, [&](Timer&) { ++commonTicks; });
    // Twenty ticks of the common timer give the default-mode one, with the same interval, ample
    // time to tick wrongly.
    EXPECT_TRUE(testsupport::pumpUntil([&] { return commonTicks >= 20; }));
    EXPECT_EQ(defaultTicks, 0);

    menu.close();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return defaultTicks >= 3; }));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Both callbacks hold references to local counters, so the timers are stopped before those go
    // out of scope.
    tracked->invalidate();
    common->invalidate();
}

TEST(TimerTest, SleepsAreScaledToo) {
    testsupport::ScopedTimeScale none(0.0);
    platform::kit::sleepFor(3600);  // returns at once, or the test hangs
    EXPECT_EQ(platform::kit::timeScale(), 0.0);
}

}  // namespace
