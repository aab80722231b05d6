#pragma once
// Start codes (00 00 01 and a code byte) and the searches for them.

#include <cstdint>
#include <limits>
#include <optional>

#include "Engine/MPEG/ScanWindow.h"

namespace mpeg {

inline constexpr uint8_t kPictureStart = 0x00;
inline constexpr uint8_t kSequenceHeader = 0xB3;
inline constexpr uint8_t kSequenceEnd = 0xB7;
inline constexpr uint8_t kGroupStart = 0xB8;
inline constexpr uint8_t kProgramEnd = 0xB9;
inline constexpr uint8_t kPackHeader = 0xBA;
inline constexpr uint8_t kSystemHeader = 0xBB;
inline constexpr uint8_t kPaddingStream = 0xBE;
inline constexpr uint8_t kAnyCode = 0xFF;  // matches every code byte

inline constexpr bool IsAudioStream(uint8_t code) {
    return code >= 0xC0 && code <= 0xDF;
}
inline constexpr bool IsVideoStream(uint8_t code) {
    return code >= 0xE0 && code <= 0xEF;
}

struct StartCode {
    uint64_t position;  // of the first 00 byte
    uint8_t code;
};

// The first start code at a position in [from, last]; positions past size - 4 never match.
std::optional<StartCode> FindForward(ScanWindow& window, uint64_t from, uint8_t code,
                                     uint64_t last = std::numeric_limits<uint64_t>::max());
// The last start code at a position in [0, from].
std::optional<StartCode> FindBackward(ScanWindow& window, uint64_t from, uint8_t code);

}  // namespace mpeg
