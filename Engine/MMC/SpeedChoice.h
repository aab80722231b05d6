#pragma once
// Which DVD read and write speeds to ask for, from the drive's write speed descriptors.

#include <cstddef>
#include <cstdint>

namespace engine::mmc {

struct DvdSpeeds {
    uint8_t flags = 0;  // write-rotation-control bits of the descriptor taken
    uint32_t endLba = 0;
    uint32_t readKBps = 0;
    uint32_t writeKBps = 0;
    uint16_t chosenWriteX = 0;  // the write speed in force, in x
};

// `performance` is a GET PERFORMANCE write speed answer of `bytes` bytes (null or 0 bytes when
// the drive gave none); `profile` the current MMC profile. readX and writeX in x, 0xFFFF
// for the highest.
DvdSpeeds ChooseDvdSpeeds(const uint8_t* performance, size_t bytes, uint16_t profile,
                          uint16_t readX, uint16_t writeX);

// A CD speed in kB/s for SET CD SPEED; 0xFFFF (the highest) stays as it is.
uint16_t CdSpeedKBps(uint16_t x);

}  // namespace engine::mmc
