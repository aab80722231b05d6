#include "Engine/DPMs/VideoCD/DiscAddress.h"

namespace vcd {

uint8_t ToBcd(uint32_t value) {
    if (value >= 99)
        return 0x99;
    return static_cast<uint8_t>(((value / 10) << 4) | (value % 10));
}

void StoreBcdMsf(uint8_t* out, uint32_t frames) {
    out[0] = ToBcd(frames / (60 * kFramesPerSecond));
    out[1] = ToBcd(frames / kFramesPerSecond % 60);
    out[2] = ToBcd(frames % kFramesPerSecond);
}

}  // namespace vcd
