#pragma once
// Worker threads and the hand-off of work to the main thread. Workers are detached and
// counted; the main thread never waits for one. Once quitting began, work handed to the
// main thread is dropped and workers waiting for it are released.

#include <functional>

namespace platform::kit {

// Starts `fn` on a new detached thread, counted by liveWorkers() until it returns.
void detachThread(std::function<void()> fn);
int liveWorkers();

// True on the thread of the application object (or on any thread when there is none).
bool isMainThread();

// On the main thread `fn` runs at once. Elsewhere it is queued to the main thread and, when
// `wait` is set, the caller blocks until it ran. Answers false when `fn` did not run and
// will not because quitting began; without `wait`, true means it was queued.
bool performOnMainThread(std::function<void()> fn, bool wait);

// Quitting began: queued work is dropped, waiting workers return at once.
void beginTermination();
bool terminationBegan();
// Undoes beginTermination() so that a test program can go on after testing it.
void endTerminationForTesting();

}  // namespace platform::kit
