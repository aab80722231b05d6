/*
 * Counts detached workers and passes functions to the main thread through Qt's event queue.
 * Waiting callers sleep on one condition variable shared by all hand-offs, which a finished
 * hand-off and beginTermination() both signal. The flags they watch change only under the same
 * mutex, so no wake-up is lost.
 */
#include "Platform/Kit/Core/Threads/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace platform::kit {
namespace {

std::atomic<int> g_liveWorkers{0};

// Guards the hand-offs a worker waits for and the termination flag they watch.
struct HandOffs {
    std::mutex mutex;
    std::condition_variable changed;
    bool terminating = false;
};

HandOffs& H() {
    static HandOffs handOffs;
    return handOffs;
}

// Owned jointly by the caller and the queued call, since a caller released by quitting may be gone
// before the call runs.
struct HandOff {
    std::function<void()> fn;
    bool done = false;  // guarded by H().mutex
    bool ran = false;
};

void RunHandOff(const std::shared_ptr<HandOff>& handOff) {
    {
        std::lock_guard<std::mutex> guard(H().mutex);
        if (H().terminating) {
            handOff->done = true;
            H().changed.notify_all();
            return;
        }
    }
    // Runs without the lock, because fn may itself call terminationBegan(), which takes the same
    // mutex.
    handOff->fn();
    std::lock_guard<std::mutex> guard(H().mutex);
    handOff->done = handOff->ran = true;
    H().changed.notify_all();
}

}  // namespace

void detachThread(std::function<void()> fn) {
    struct Count {
        Count() { g_liveWorkers.fetch_add(1); }
        ~Count() { g_liveWorkers.fetch_sub(1); }
    };
    // Made here and not on the new thread, so that the worker is counted before its thread starts.
    auto counted = std::make_shared<Count>();
    std::thread([fn = std::move(fn), counted = std::move(counted)]() mutable {
        fn();
        fn = nullptr;  // what it holds goes before the thread counts as ended
    }).detach();
}

int liveWorkers() {
    return g_liveWorkers.load();
}

bool isMainThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

bool performOnMainThread(std::function<void()> fn, bool wait) {
    // Queueing and then waiting here would block forever, as this thread is the one that empties
    // the queue.
    if (isMainThread()) {
        fn();
        return true;
    }
    if (terminationBegan())
        return false;
    auto handOff = std::make_shared<HandOff>();
    handOff->fn = std::move(fn);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [handOff] { RunHandOff(handOff); }, Qt::QueuedConnection);
    if (!wait)
        return true;
    std::unique_lock<std::mutex> lock(H().mutex);
    H().changed.wait(lock, [&] { return handOff->done || H().terminating; });
    return handOff->ran;
}

void beginTermination() {
    std::lock_guard<std::mutex> guard(H().mutex);
    H().terminating = true;
    H().changed.notify_all();
}

bool terminationBegan() {
    std::lock_guard<std::mutex> guard(H().mutex);
    return H().terminating;
}

void endTerminationForTesting() {
    std::lock_guard<std::mutex> guard(H().mutex);
    H().terminating = false;
}

}  // namespace platform::kit
