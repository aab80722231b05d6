#pragma once
// What the usual blanks hold, and the smallest that holds a layout.

#include <cstdint>

// The blocks a CD holds before the latest lead-out (99:59:74, less the first track's pre-gap).
inline constexpr uint64_t kCdRoomBlocks = 99 * 4500 + 59 * 75 + 74 - 150;

inline constexpr uint64_t kCd80RoomBlocks = 359'849;
inline constexpr uint64_t kDvdRoomBlocks = 2'295'104;
inline constexpr uint64_t kDvdDoubleLayerRoomBlocks = 4'173'824;

enum class BlankThatHolds { kCd80, kDvd, kDvdDoubleLayer, kNone };

// `onlyACd`: audio, a Video CD or a copy of a CD, which no DVD takes.
constexpr BlankThatHolds blankThatHolds(uint64_t blocks, bool onlyACd) {
    if (blocks <= kCd80RoomBlocks)
        return BlankThatHolds::kCd80;
    if (onlyACd)
        return BlankThatHolds::kNone;
    if (blocks <= kDvdRoomBlocks)
        return BlankThatHolds::kDvd;
    return blocks <= kDvdDoubleLayerRoomBlocks ? BlankThatHolds::kDvdDoubleLayer
                                               : BlankThatHolds::kNone;
}
