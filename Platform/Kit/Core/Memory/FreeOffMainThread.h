#pragma once
// Large structures (a layout's tree, a measured burn handle, the reads a cancelled add leaves)
// are freed on a worker of their own: freeing a million nodes takes the main thread a good
// part of a second, and a window must answer within a tenth.

#include <functional>
#include <memory>
#include <utility>

namespace platform::kit {

namespace freeing {

struct Held {
    virtual ~Held() = default;
};

template <class T, class D>
struct HeldBy final : Held {
    explicit HeldBy(std::unique_ptr<T, D> owned) : owned(std::move(owned)) {}
    std::unique_ptr<T, D> owned;
};

void handOver(std::unique_ptr<Held> held);

}  // namespace freeing

// Takes `owned` and frees it on the freeing worker, first handed over first freed. Any thread;
// what was handed over must need nothing the main thread changes meanwhile.
template <class T, class D>
void freeOffMainThread(std::unique_ptr<T, D> owned) {
    if (owned != nullptr)
        freeing::handOver(std::make_unique<freeing::HeldBy<T, D>>(std::move(owned)));
}

// The pages freed since are given back to the system by the freeing worker (any thread). After
// each run of frees it does so itself.
void askToReturnFreedMemory();

// Giving pages back holds the allocator's lock for its whole walk (a tenth of a second after
// a large document), and the main thread's next allocation waits for it: with a watch of
// pauses, pages go back only once the person has paused after they were freed. `restart`
// (called on any thread, under the worker's lock: it may only post) asks the watch to start
// timing a pause anew, which the watch ends with personPaused(); it calls personActs() on
// each of the person's inputs. An empty `restart` ends the watch.
void watchPauses(std::function<void()> restart);
void personActs();
void personPaused();

// Waits until everything handed over so far (and whatever its freeing hands over) is freed,
// and its pages given back unless a watch of pauses holds them.
// The application waits for it before it ends, so that nothing is left behind; on the freeing
// worker itself it returns at once.
void waitForFreeing();

// Whether the calling thread is the freeing worker.
bool isFreeingThread();

// How many times the freeing worker gave pages back (for tests).
int freedMemoryReturns();

}  // namespace platform::kit
