#pragma once
// One mode page as MODE SENSE(10) returned it, edited in place and sent back with MODE
// SELECT(10). Every MODE SELECT of the engine goes through Select: strict drives refuse a
// header with a mode data length or block descriptors and a page with its PS bit set.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Base/SenseData.h"
#include "Engine/Device/DeviceTypes.h"

inline constexpr uint8_t kPageControlCurrent = 0;
inline constexpr uint8_t kPageControlDefault = 2;

class ModePage {
  public:
    // MODE SENSE(10) of `code` with `length` bytes; the command's code, or -1001 when the
    // answer holds no whole page of that code.
    int16_t Read(deviceRef ref, uint8_t code, uint8_t pageControl, uint16_t length,
                 MMC_SenseData* sense);
    // The page's bytes from its page code on; valid after a successful Read.
    uint8_t& operator[](size_t i) { return page_[i]; }
    size_t Size() const { return page_.size(); }
    // MODE SELECT(10) of an 8-byte zero header and the page with PS clear.
    int16_t Select(deviceRef ref, MMC_SenseData* sense) const;

  private:
    std::vector<uint8_t> page_;
};
