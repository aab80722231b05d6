// The structures at the start of a disc are outside input: the used-space scan reads them
// through a reader over the fuzzer's bytes, laid out from offset 0 (the UDF anchor and its
// sequence land wherever the input reaches).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Engine/Device/UsedSpaceScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine::device::UsedBlocksOnMedium([&](uint64_t offset, size_t length, uint8_t* out) {
        // Inputs are short: the disc is the input repeated, so every offset has bytes.
        if (size == 0)
            return false;
        for (size_t i = 0; i < length; ++i)
            out[i] = data[(offset + i) % size];
        return true;
    });
    return 0;
}
