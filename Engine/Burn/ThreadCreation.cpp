#include "Engine/Burn/ThreadCreation.h"

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "Base/Diagnostics.h"

namespace {

std::atomic<uint32_t> runningThreads{0};

// One thread start: what the new thread runs.
struct ThreadCreator {
    BP_ThreadProc callback;
    uint64_t userData;
    BP_RuntimeSharedData* sharedData;
    int16_t threadFlag;

    void DetachThread() const { callback(userData); }
};

}  // namespace

bool TC_ThreadCreateCB(int16_t kind, BP_ThreadProc proc, BP_RuntimeSharedData* shared,
                       uint64_t argument) {
    if (proc == nullptr)
        return false;
    try {
        auto creator = std::make_unique<ThreadCreator>(ThreadCreator{proc, argument, shared, kind});
        runningThreads.fetch_add(1);
        try {
            std::thread([creator = std::move(creator)]() mutable {
                creator->DetachThread();
                creator.reset();
                runningThreads.fetch_sub(1);
            }).detach();
        } catch (...) {
            runningThreads.fetch_sub(1);
            throw;
        }
        return true;
    } catch (const std::system_error& e) {
        engine::DiagLine("burn: thread of kind %d not started: %s", kind, e.what());
    } catch (const std::bad_alloc&) {
        engine::DiagLine("burn: thread of kind %d not started: no memory", kind);
    }
    return false;
}

uint32_t TC_RunningThreadCount() {
    return runningThreads.load();
}
