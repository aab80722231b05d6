#pragma once
// Fast access to the windowed reader for the scanner: spans of the window's bytes instead
// of one call per byte, with every offset checked against the file size.

#include <cstdint>

#include "Engine/Utilities/GeneralUtilities.h"

namespace mpeg {

inline constexpr uint32_t kWindowBytes = 32768;

class ScanWindow {
  public:
    explicit ScanWindow(GU_SFB_Rec* reader) : reader_(reader) {}

    uint64_t Size() const { return GU_SFB_FileSize(reader_); }
    // True when [offset, offset + length) lies inside the file.
    bool Holds(uint64_t offset, uint64_t length) const {
        return offset <= Size() && length <= Size() - offset;
    }
    // Bytes the window holds from offset on, reloading it there (forward) when fewer than
    // `minimum`; 0 when even a reload cannot give that many.
    uint32_t HeldFrom(uint64_t offset, uint32_t minimum);
    // Bytes the window holds below `end`, reloading it to end there (backward) when fewer
    // than `minimum`; 0 when even a reload cannot give that many.
    uint32_t HeldBefore(uint64_t end, uint32_t minimum);
    // The window's byte at offset; only valid for offsets a HeldFrom/HeldBefore call covered.
    const uint8_t* At(uint64_t offset) const {
        return reader_->window + (offset - reader_->windowOffset);
    }

    // One byte or a big-endian u16; 255 bytes past the file's end, so callers check first.
    uint8_t Byte(uint64_t offset) { return GU_SFB_GetByte(reader_, offset); }
    uint16_t Be16(uint64_t offset) { return GU_SFB_Get2Bytes(reader_, offset); }
    // Copies `length` bytes at offset; the count actually copied.
    uint32_t Copy(void* destination, uint64_t offset, uint32_t length) {
        return GU_SFB_GetData(reader_, destination, offset, length);
    }

  private:
    uint64_t WindowEnd() const { return reader_->windowOffset + reader_->count; }
    void Reload(uint64_t anchor, uint32_t direction);

    GU_SFB_Rec* reader_;
};

}  // namespace mpeg
