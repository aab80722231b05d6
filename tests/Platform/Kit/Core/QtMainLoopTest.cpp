/*
 * Checks that work handed to a QtMainLoop runs on the main thread, in order, and stops when it is
 * cancelled or the loop is destroyed. Callbacks run only while the test thread pumps events, so
 * each test first queues its work and then pumps until a condition holds. To show that something
 * did not happen, the tests queue a later marker task and check the counts once it has run.
 */
#include "Platform/Kit/Core/MainLoop/QtMainLoop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>
#include <vector>

#include "Base/Diagnostics.h"
#include "Engine/Device/DeviceEnvironment.h"
#include "Engine/Device/DeviceList.h"
#include "Platform/Emulator/Registry/EmulatorRegistry.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "tests/support/Kit/KitTesting.h"

namespace {

using platform::kit::QtMainLoop;

TEST(QtMainLoopTest, TasksPostedFromAnotherThreadRunOnTheMainThreadInOrder) {
    QtMainLoop loop;
    std::vector<int> order;
    bool allOnMain = true;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i)
            loop.Post([&, i] {
                order.push_back(i);
                allOnMain = allOnMain && platform::kit::isMainThread();
            });
    });
    // Joining before pumping puts all three posts in the queue first, so the order 0, 1, 2 comes
    // from the loop and not from thread timing.
    poster.join();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(allOnMain);
}

TEST(QtMainLoopTest, AWatchedDescriptorIsServedUntilItUnwatchesItself) {
    QtMainLoop loop;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    int calls = 0;
    QtMainLoop::WatchId id = 0;
    // The callback captures id by reference because its value exists only once WatchReadable
    // returns.
    id = loop.WatchReadable(fds[0], [&] {
        char c;
        ASSERT_EQ(read(fds[0], &c, 1), 1);
        if (++calls == 2)
            loop.Unwatch(id);
    });
    // Each call reads one byte, so "ab" leaves the descriptor readable after the first call and
    // brings a second, which unwatches.
    ASSERT_EQ(write(fds[1], "ab", 2), 2);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return calls == 2; }));
    ASSERT_EQ(write(fds[1], "c", 1), 1);
    bool marker = false;
    loop.Post([&] { marker = true; });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return marker; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
    loop.Unwatch(id);  // a second time is harmless
    close(fds[0]);
    close(fds[1]);
}

TEST(QtMainLoopTest, TasksStillQueuedWhenTheLoopGoesAreDropped) {
    bool ran = false;
    {
        QtMainLoop loop;
        loop.Post([&] { ran = true; });
    }
    bool later = false;
    // Queued past the destroyed loop, straight to the application, and after the dropped task:
    // once this has run, the earlier one would have run too.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { later = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(testsupport::pumpUntil([&] { return later; }));
    EXPECT_FALSE(ran);
}

struct ListCalls {
    // Atomic because an update on the wrong thread is the very failure being tested for.
    std::atomic<int> count{0};
    std::atomic<bool> offMain{false};
    static void Updated(void* refcon) {
        auto* self = static_cast<ListCalls*>(refcon);
        self->count.fetch_add(1);
        if (!platform::kit::isMainThread())
            self->offMain = true;
    }
};

TEST(QtMainLoopTest, ADrivePluggedOnAnotherThreadUpdatesTheListOnceOnTheMainThread) {
    engine::ScopedDiagSink quiet(nullptr);
    QtMainLoop loop;
    auto registry = std::make_shared<platform::emulator::EmulatorRegistry>();
    engine::device::DeviceEnvironment env;
    env.loop = &loop;
    env.makeSource = [registry](platform::mainloop::MainLoop&) { return registry; };
    engine::device::InstallDeviceEnvironment(std::move(env));
    ASSERT_EQ(DC_Init(664.0), 0);
    ListCalls calls;
    DC_InstallListUpdateCallback(&ListCalls::Updated, &calls);

    std::thread plugger([&] { registry->Plug(platform::emulator::DvdRecorderModel()); });
    plugger.join();
    EXPECT_TRUE(testsupport::pumpUntil([&] { return calls.count.load() == 1; }));
    bool drained = false;
    // A duplicate update already queued would run before this task and raise the count to 2.
    loop.Post([&] { drained = true; });
    EXPECT_TRUE(testsupport::pumpUntil([&] { return drained; }));
    EXPECT_EQ(calls.count.load(), 1);
    EXPECT_FALSE(calls.offMain.load());
    DC_Device* list = nullptr;
    EXPECT_EQ(DC_GetConnectedDeviceList(&list), 1);
    free(list);

    DC_Term();
    // Clears the environment's pointer to the local loop before that loop is destroyed.
    engine::device::InstallDeviceEnvironment({});
}

}  // namespace
