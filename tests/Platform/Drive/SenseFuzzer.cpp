// Sense bytes come from the drive (or a bridge that makes them up): decoding and result
// mapping must stay inside what the kernel wrote.

#include <cstddef>
#include <cstdint>

#include "Platform/Drive/SenseDecoding.h"
#include "Platform/Drive/SgResultMapping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::drive::DecodeSense(data, size);
    platform::drive::SgOutcome outcome;
    outcome.status = size > 0 ? data[0] : 0;
    outcome.sense = size > 1 ? data + 1 : nullptr;
    outcome.senseLength = static_cast<uint8_t>(size > 1 ? (size - 1 > 255 ? 255 : size - 1) : 0);
    platform::drive::MapSgOutcome(outcome, 2048);
    return 0;
}
