#pragma once
// Sense data as drives return it, fixed format (70h/71h) or descriptor format (72h/73h),
// reduced to key/ASC/ASCQ and the information field. The bytes come from the device: every field is bounds-checked.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform::drive {

struct SenseTriple {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    std::optional<uint32_t> information;  // present when the drive marked it valid
};

// Empty when the bytes hold no recognisable sense (too short, unknown response code).
// Fields a short fixed-format answer leaves out read 0.
std::optional<SenseTriple> DecodeSense(const uint8_t* bytes, size_t length);

}  // namespace platform::drive
