#pragma once
// Large structures (a layout's tree, a measured burn handle, the reads a cancelled add leaves)
// are freed on a worker of their own: freeing a million nodes takes the main thread a good
// part of a second, and a window must answer within a tenth.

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

// Waits until everything handed over so far (and whatever its freeing hands over) is freed.
// The application waits for it before it ends, so that nothing is left behind; on the freeing
// worker itself it returns at once.
void waitForFreeing();

// Whether the calling thread is the freeing worker.
bool isFreeingThread();

}  // namespace platform::kit
