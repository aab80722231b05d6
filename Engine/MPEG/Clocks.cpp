/*
 * Puts 33-bit clock values together from five bytes in which marker bits break up the digits, and
 * divides them by 90000 to get seconds. The two file readers share one helper that copies the
 * bytes and hands them to the chosen decoder. Marker bits are skipped without being checked.
 */
#include "Engine/MPEG/Clocks.h"

namespace mpeg {
namespace {

constexpr double kTicksPerSecond = 90000.0;

uint64_t Bits(uint8_t byte, int high, int low) {
    return (uint64_t{byte} >> low) & ((uint64_t{1} << (high - low + 1)) - 1);
}

std::optional<double> ReadFive(ScanWindow& window, uint64_t position,
                               double (*decode)(const uint8_t*)) {
    uint8_t b[kClockBytes];
    if (!window.Holds(position, kClockBytes) ||
        window.Copy(b, position, kClockBytes) != kClockBytes)
        return std::nullopt;
    return decode(b);
}

}  // namespace

double PtsSeconds(const uint8_t* b) {
    // The pieces have 3, 8, 7, 8 and 7 bits. Bytes 21 00 05 BF 21 (hex) give 2 << 15, 191 << 7 and
    // 16, together 90000 ticks or one second.
    const uint64_t ticks = Bits(b[0], 3, 1) << 30 | uint64_t{b[1]} << 22 | Bits(b[2], 7, 1) << 15 |
                           uint64_t{b[3]} << 7 | Bits(b[4], 7, 1);
    return static_cast<double>(ticks) / kTicksPerSecond;
}

double PackClockSeconds(const uint8_t* b) {
    if ((b[0] >> 4) == 0x2)
        return PtsSeconds(b);
    if ((b[0] >> 6) != 0x1)
        return 0.0;
    const uint64_t ticks = Bits(b[0], 5, 3) << 30 | Bits(b[0], 1, 0) << 28 | uint64_t{b[1]} << 20 |
                           Bits(b[2], 7, 3) << 15 | Bits(b[2], 1, 0) << 13 | uint64_t{b[3]} << 5 |
                           Bits(b[4], 7, 3);
    return static_cast<double>(ticks) / kTicksPerSecond;
}

std::optional<double> ReadPts(ScanWindow& window, uint64_t position) {
    return ReadFive(window, position, PtsSeconds);
}

std::optional<double> ReadPackClock(ScanWindow& window, uint64_t position) {
    return ReadFive(window, position, PackClockSeconds);
}

}  // namespace mpeg
