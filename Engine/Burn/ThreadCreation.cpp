#include "Engine/Burn/ThreadCreation.h"

#include <atomic>
#include <exception>
#include <thread>

#include "Base/Diagnostics.h"

namespace {

std::atomic<uint32_t> runningThreads{0};

}  // namespace

bool TC_ThreadCreateCB(int16_t kind, BP_ThreadProc proc, BP_RuntimeSharedData*, uint64_t argument) {
    if (proc == nullptr)
        return false;
    runningThreads.fetch_add(1);
    try {
        std::thread([proc, argument] {
            proc(argument);
            runningThreads.fetch_sub(1);
        }).detach();
        return true;
    } catch (const std::exception& e) {
        engine::DiagLine("burn: thread of kind %d not started: %s", kind, e.what());
    }
    runningThreads.fetch_sub(1);
    return false;
}

uint32_t TC_RunningThreadCount() {
    return runningThreads.load();
}
