// MODE SENSE answers come from the drive: the buffer-size reading must stay inside them.

#include <cstddef>
#include <cstdint>

#include "Engine/Device/DriveDescription.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::device::CacheSizeFromModeSense(data, size);
    return 0;
}
