#pragma once
// How the engine starts its burn threads: through a callback the window hands it, which runs
// the thread function on a new detached thread and returns at once.

#include <cstdint>

#include "Engine/Burn/BurnTypes.h"
#include "Engine/Device/DeviceTypes.h"

struct BP_RuntimeSharedData;

enum BP_ThreadKind : int16_t {
    kReadThread = 1,
    kWriteThread = 2,
};

// A burn thread's body. Its argument: the BPRef for the read thread, a write-thread argument
// for a write thread. The result is dropped.
typedef int (*BP_ThreadProc)(uint64_t argument);

// Starts `proc(argument)` on a new thread without waiting for it. False when no thread could
// be started, so the caller can end the burn itself instead of waiting for a done flag.
typedef bool (*BP_ThreadCreatorCBProc)(int16_t kind, BP_ThreadProc proc,
                                       BP_RuntimeSharedData* shared, uint64_t argument);

// Both ids travel in the argument itself: nothing to allocate, nothing for the thread to free.
constexpr uint64_t MakeWriteThreadArgument(BPRef burn, deviceRef destination) {
    return uint64_t{burn} << 32 | destination;
}
constexpr BPRef WriteThreadBurnRef(uint64_t argument) {
    return static_cast<BPRef>(argument >> 32);
}
constexpr deviceRef WriteThreadDestination(uint64_t argument) {
    return static_cast<deviceRef>(argument & 0xFFFFFFFFu);
}

// The application's thread creator: one detached std::thread per call.
bool TC_ThreadCreateCB(int16_t kind, BP_ThreadProc proc, BP_RuntimeSharedData* shared,
                       uint64_t argument);

// Threads started by TC_ThreadCreateCB whose function has not yet returned.
uint32_t TC_RunningThreadCount();
