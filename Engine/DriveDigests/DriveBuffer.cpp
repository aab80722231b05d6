/*
 * Works out how full a drive's buffer is and, after a flush, polls once a second until it drains.
 * An unreported buffer and a wholly blank one both count as drained.
 */
#include <cstdint>

#include "Base/ByteOrder.h"
#include "Base/Clock.h"
#include "Engine/DriveDigests/DriveDigests.h"
#include "Engine/MMC/MMCCommands.h"

namespace {

constexpr uint16_t kAnswerBytes = 28;
constexpr int kDrainRounds = 45;

struct BufferState {
    uint32_t length = 0;
    uint32_t blank = 0;
};

// False when the drive does not report a buffer.
bool ReadBuffer(deviceRef ref, BufferState* state) {
    uint8_t answer[kAnswerBytes] = {};
    if (MMC_GetBufferCaps(ref, answer, kAnswerBytes, nullptr) != 0)
        return false;
    state->length = byteorder::LoadBE32(answer + 4);
    state->blank = byteorder::LoadBE32(answer + 8);
    // Refusing a zero length also keeps the percentage from dividing by zero.
    return state->length != 0;
}

}  // namespace

uint16_t getDriveCacheUsage(deviceRef ref) {
    BufferState state;
    if (!ReadBuffer(ref, &state) || state.blank >= state.length)
        return 0;
    // 250 blank of 1000 gives 75. The product is 64-bit because a large buffer's blank bytes times
    // 100 can exceed 32 bits.
    return static_cast<uint16_t>(100 - uint64_t{state.blank} * 100 / state.length);
}

int16_t waitDriveCacheDrain(deviceRef ref, const std::atomic<bool>* abort) {
    MMC_SynchronizeCache(ref, nullptr);
    engine::Clock& clock = engine::CurrentClock();
    for (int round = 0; round < kDrainRounds; ++round) {
        if (abort != nullptr && abort->load(std::memory_order_acquire))
            break;
        clock.SleepMs(1000);
        BufferState state;
        if (!ReadBuffer(ref, &state) || state.blank >= state.length)
            break;
    }
    return 0;
}
