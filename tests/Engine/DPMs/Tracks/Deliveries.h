#pragma once
// Asking a producer for its blocks the way the read thread does.

#include <algorithm>
#include <cstdint>
#include <string>

#include "Engine/DPMs/DPM_Base.h"

namespace tracktest {

struct Delivery {
    int result = 0;
    uint32_t blocks = 0;
    std::string bytes;
};

// One call into a buffer of `bufferBytes` filled with AAh; `bytes` is the whole buffer.
inline Delivery Next(DPM_Base& p, uint32_t wanted, uint32_t bufferBytes) {
    Delivery d;
    d.bytes.assign(bufferBytes, '\xAA');
    d.result = p.NextBlocks(d.bytes.data(), bufferBytes, wanted, &d.blocks);
    return d;
}

// Calls of `per` blocks until `blocks` came, a call delivers none or one fails; `bytes` holds
// the delivered blocks only.
inline Delivery Drain(DPM_Base& p, uint32_t blocks, uint32_t per) {
    Delivery all;
    while (all.blocks < blocks) {
        const Delivery d = Next(p, std::min(per, blocks - all.blocks), per * 2352);
        all.result = d.result;
        if (d.result != 0 || d.blocks == 0)
            break;
        all.bytes.append(d.bytes, 0, size_t{d.blocks} * p.BlockSize());
        all.blocks += d.blocks;
    }
    return all;
}

}  // namespace tracktest
