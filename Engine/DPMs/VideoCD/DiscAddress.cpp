#include "Engine/DPMs/VideoCD/DiscAddress.h"

namespace vcd {

uint8_t ToBcd(uint32_t value) {
    if (value >= 99)
        return 0x99;
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

void StoreBcdMsf(uint8_t* out, uint64_t frames) {
    const uint64_t minutes = frames / (60 * kFramesPerSecond);
    out[0] = ToBcd(minutes > 99 ? 99 : static_cast<uint32_t>(minutes));
    out[1] = ToBcd(static_cast<uint32_t>(frames / kFramesPerSecond % 60));
    out[2] = ToBcd(static_cast<uint32_t>(frames % kFramesPerSecond));
}

}  // namespace vcd
