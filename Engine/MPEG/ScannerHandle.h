#pragma once
// What an MURef points at: the windowed reader of one file.

#include <cstdint>

#include "Engine/MPEG/MU_MPEG.h"
#include "Engine/MPEG/ScanWindow.h"

struct MU_Handle {
    GU_SFB_Rec* reader = nullptr;
};

namespace mpeg {

// Pack positions and the size are 32-bit in the record, so larger files are not usable.
inline bool UsableSize(uint64_t size) {
    return size <= UINT32_MAX;
}

}  // namespace mpeg
