#include "Platform/MainLoop/PollMainLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>
#include <vector>

namespace {

using platform::mainloop::PollMainLoop;

TEST(PollMainLoopTest, TasksPostedFromAnotherThreadRunOnTheLoopThreadInOrder) {
    PollMainLoop loop;
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread poster([&] {
        loop.Post([&] { order.push_back(1); });
        loop.Post([&] {
            order.push_back(2);
            ranOn = std::this_thread::get_id();
        });
    });
    poster.join();
    EXPECT_EQ(loop.RunOnce(-1), 2);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(loop.RunOnce(0), 0);
}

TEST(PollMainLoopTest, ReadableDescriptorIsServedUntilUnwatched) {
    PollMainLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int calls = 0;
    PollMainLoop::WatchId id = 0;
    id = loop.WatchReadable(fds[0], [&] {
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        if (++calls == 2)
            loop.Unwatch(id);  // a watch may end itself
    });
    EXPECT_EQ(loop.RunOnce(0), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(write(fds[1], "x", 1), 1);
    loop.RunOnce(0);
    loop.RunOnce(0);
    loop.RunOnce(0);
    EXPECT_EQ(calls, 2);
    close(fds[0]);
    close(fds[1]);
}

TEST(PollMainLoopTest, QuitFromAnotherThreadEndsRun) {
    PollMainLoop loop;
    bool served = false;
    loop.Post([&] { served = true; });
    std::thread quitter([&] { loop.Quit(); });
    loop.Run();
    quitter.join();
    EXPECT_TRUE(served);
}

}  // namespace
