#include "Engine/MPEG/ScanWindow.h"

#include <algorithm>

namespace mpeg {
namespace {

constexpr uint64_t kLookBehind = 2560;  // a sector-sized pack and some room

}  // namespace

void ScanWindow::Reload(uint64_t anchor, uint32_t direction) {
    // Emptying the window makes the reader load it afresh around `anchor` in `direction`.
    GU_SFB_SetDirection(reader_, direction);
    reader_->count = 0;
    GU_SFB_GetByte(reader_, anchor);
}

uint32_t ScanWindow::HeldFrom(uint64_t offset, uint32_t minimum) {
    auto held = [&]() -> uint32_t {
        if (offset < reader_->windowOffset || offset >= WindowEnd())
            return 0;
        return static_cast<uint32_t>(WindowEnd() - offset);
    };
    // A reload keeps some bytes before offset: the pack being read began there, and
    // sending the window back for it would read the same bytes twice.
    if (held() < minimum && offset < Size())
        Reload(offset - std::min<uint64_t>(offset, kLookBehind), kGU_SFB_Forward);
    return held() < minimum ? 0 : held();
}

uint32_t ScanWindow::HeldBefore(uint64_t end, uint32_t minimum) {
    auto held = [&]() -> uint32_t {
        if (end <= reader_->windowOffset || end > WindowEnd())
            return 0;
        return static_cast<uint32_t>(end - reader_->windowOffset);
    };
    if (held() < minimum && end > 0 && end <= Size())
        Reload(end - 1, kGU_SFB_Backward);
    return held() < minimum ? 0 : held();
}

}  // namespace mpeg
