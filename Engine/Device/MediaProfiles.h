#pragma once
// MMC profile numbers of the media the engine tells apart (GET CONFIGURATION).

#include <cstdint>

namespace media_profile {

inline constexpr uint16_t kCdLast = 0x0F;  // every profile up to this one is a CD
inline constexpr uint16_t kDvdRom = 0x10;
inline constexpr uint16_t kDvdMinusR = 0x11;
inline constexpr uint16_t kDvdRam = 0x12;
inline constexpr uint16_t kDvdMinusRwOverwrite = 0x13;
inline constexpr uint16_t kDvdMinusRwSequential = 0x14;
inline constexpr uint16_t kDvdMinusRDl = 0x15;
inline constexpr uint16_t kDvdPlusRw = 0x1A;
inline constexpr uint16_t kDvdPlusR = 0x1B;
inline constexpr uint16_t kDvdPlusRDl = 0x2B;

// Only these: the double-density CD profiles 20h-22h lie in between.
constexpr bool IsDvdProfile(uint16_t profile) {
    return (profile >= kDvdRom && profile <= kDvdMinusRDl) || profile == kDvdPlusRw ||
           profile == kDvdPlusR || profile == kDvdPlusRDl;
}

// DVD+RW, DVD-RAM and a DVD-RW formatted for restricted overwrite: written in place anywhere,
// with no sessions or tracks a drive reserves or closes. A new session goes behind the blocks
// the disc's file system uses, and the disc's start is rewritten to reach it.
constexpr bool IsOverwritable(uint16_t profile) {
    return profile == kDvdPlusRw || profile == kDvdRam || profile == kDvdMinusRwOverwrite;
}

// 0 is no profile (no medium, an image file).
constexpr bool IsCdProfile(uint16_t profile) {
    return profile != 0 && profile <= kCdLast;
}

}  // namespace media_profile
