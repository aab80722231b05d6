// Waits that end by an announcement: a waiter that looked before a change still wakes, and
// flags announce only the stores that change them.

#include "Base/EventCount.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace eventcounttest {

using namespace std::chrono_literals;

// With an hour's bound the waiter can only return through the announcement.
TEST(EventCount, AnnouncementAfterTheLookEndsTheWait) {
    engine::EventCount events;
    for (int round = 0; round < 200; ++round) {
        const uint64_t seen = events.Epoch();
        std::atomic<bool> woke{false};
        std::thread waiter([&] {
            events.WaitFor(seen, 1h);
            woke = true;
        });
        events.Announce();
        waiter.join();
        EXPECT_TRUE(woke.load());
    }
}

TEST(EventCount, WaitPastAnOldEpochReturnsAtOnce) {
    engine::EventCount events;
    const uint64_t seen = events.Epoch();
    events.Announce();
    events.WaitFor(seen, 1h);
    EXPECT_EQ(events.Epoch(), seen + 1);
}

// `count` threads waiting past `seen` with an hour's bound; each counts itself in `woke`
// when its wait ends.
std::vector<std::thread> Waiters(engine::EventCount& events, uint64_t seen, int count,
                                 std::atomic<int>& woke) {
    std::vector<std::thread> waiters;
    for (int i = 0; i < count; ++i)
        waiters.emplace_back([&events, &woke, seen] {
            events.WaitFor(seen, 1h);
            ++woke;
        });
    return waiters;
}

// One announcement ends every wait that looked before it: the waiter it wakes wakes the rest.
TEST(EventCount, OneAnnouncementWakesEveryWaiter) {
    engine::EventCount events;
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> woke{0};
        std::vector<std::thread> waiters = Waiters(events, events.Epoch(), 4, woke);
        events.Announce();
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(woke.load(), 4);
    }
}

// A waiter whose bound runs out, leading or not, leaves: the others still wait for the
// announcement and are woken by it.
TEST(EventCount, WaitersLeavingAtTheirBoundStrandNobody) {
    engine::EventCount events;
    for (int round = 0; round < 50; ++round) {
        const uint64_t seen = events.Epoch();
        std::atomic<int> woke{0};
        std::vector<std::thread> waiters = Waiters(events, seen, 3, woke);
        std::thread impatient([&] {
            for (int i = 0; i < 20; ++i)
                events.WaitFor(seen, 0ms);
        });
        impatient.join();
        events.Announce();
        for (std::thread& waiter : waiters)
            waiter.join();
        EXPECT_EQ(woke.load(), 3);
    }
}

// Destinations and the producer both wait for the burn's flags.
TEST(AnnouncedFlag, OnlyChangesAreAnnouncedToBothSides) {
    engine::AnnouncedFlag flag{false};
    for (engine::EventCount* events : {&engine::BlocksFilled(), &engine::BlocksTaken()}) {
        const uint64_t before = events->Epoch();
        flag.store(!flag.load());
        EXPECT_EQ(events->Epoch() - before, 1u);
    }
    engine::EventCount& events = engine::BlocksTaken();
    const struct {
        bool value;
        uint64_t announced;
    } steps[] = {{false, 0}, {true, 1}, {true, 0}, {false, 1}};
    for (const auto& s : steps) {
        const uint64_t before = events.Epoch();
        flag.store(s.value, std::memory_order_release);
        EXPECT_EQ(events.Epoch() - before, s.announced) << s.value;
        EXPECT_EQ(flag.load(), s.value);
    }
    const uint64_t before = events.Epoch();
    flag = true;  // assignment, as the run-time record's users write it
    EXPECT_EQ(events.Epoch() - before, 1u);
}

}  // namespace eventcounttest
