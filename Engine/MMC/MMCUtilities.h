#pragma once
// Helpers that combine MMC commands, and two conversions of the planning and the queries.

#include <cstdint>

#include "Engine/Device/DeviceTypes.h"

// A speed in x that asks for the drive's highest one.
inline constexpr uint16_t kHighestSpeed = 0xFFFF;

// Up to `seconds` rounds of TEST UNIT READY, 1 s apart. True when the drive answered ready or
// reported no medium (a drive without a disc is ready). False at once for the image-file
// device and for pure readers.
bool MMC_WaitTestUnitReady(deviceRef ref, uint32_t seconds);

namespace engine::mmc {
// MMC_WaitTestUnitReady, ended also by BECOMING READY (02/04/01): a drive spinning its disc
// up takes START STOP UNIT with LoEj, so a person's eject is not held until the disc is ready.
bool WaitUntilTakesEject(deviceRef ref, uint32_t seconds);
}  // namespace engine::mmc

// Reads the disc information every `stepSeconds` until its answer looks complete (bytes 0 and
// 9 zero) or `maxSeconds` have been waited. The last read's code; -1 when none was made.
int16_t MMC_Util_WaitDiscInfoReady(deviceRef ref, uint16_t maxSeconds, uint16_t stepSeconds);

// Whether the recorder is one of the models written with WRITE CONTINUE instead of WRITE(10).
bool MMC_isSONYWriteContinueDrive(deviceRef ref);

// The 8-byte format-capacity descriptor of `formatType` (255: the current/maximum capacity)
// into descriptor8. -2 for a missing buffer, no medium or a type the drive does not list;
// else the failing command's code. viaInterface non-zero asks the shared device interface
// first; 0 sends the command on a held drive. The drive's hold is as it was afterwards.
int16_t MMC_Util_SearchFormatCapacity(deviceRef ref, uint8_t formatType, uint8_t* descriptor8,
                                      int viaInterface);

// Sets read and write speeds given in x (kHighestSpeed: the highest). For DVD media the speed
// in force is reported in *chosenWriteX when given. 0, or -2 for no drive or when the current
// profile cannot be read; the speed commands' own failures are not reported.
int16_t MMC_Util_SetReadWriteSpeed(deviceRef ref, uint16_t readX, uint16_t writeX,
                                   uint16_t* chosenWriteX);

// Minutes, seconds and frames as a block count, without the 150-block lead-in offset.
constexpr int MSF2LBA(signed char minutes, signed char seconds, signed char frames) {
    return minutes * 4500 + seconds * 75 + frames;
}

// The bit of `speed` in the write-speed masks: speed s sets bit s / 2; 64x and more set none.
constexpr uint32_t speedBit(uint8_t speed) {
    // Masking the bit number with 3Fh alone would give 128x the bit of 1x.
    return speed < 64 ? uint32_t{1} << (speed >> 1) : 0;
}
