#include "Engine/DPMs/VideoCD/XaSector.h"

#include <cstring>

namespace vcd {

void StartXaBlock(uint8_t* block, uint32_t blockBytes, XaSubheader header) {
    std::memset(block, 0, blockBytes);
    for (uint32_t copy = 0; copy < 2; ++copy) {
        uint8_t* at = block + copy * 4;
        at[0] = header.file;
        at[1] = header.channel;
        at[2] = header.submode;
        at[3] = header.coding;
    }
}

void AddSubmodeBits(uint8_t* block, uint8_t bits) {
    block[2] |= bits;
    block[6] |= bits;
}

}  // namespace vcd
