#pragma once
// Sense conditions the emulated recorder reports, in the fixed format of a real drive.

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::emulator {

struct Sense {
    uint8_t key = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    std::optional<uint32_t> information;  // the failing block of a read error
    std::optional<uint16_t> progress;  // sense-key specific progress (0..65535) of a long operation

    friend bool operator==(const Sense& a, const Sense& b) {
        return a.key == b.key && a.asc == b.asc && a.ascq == b.ascq;
    }
};

// The 18-byte fixed-format sense data (response code 70h).
std::vector<uint8_t> FixedFormatSense(const Sense& sense);

namespace sense {
inline constexpr uint8_t kNoSense = 0x0;
inline constexpr uint8_t kNotReady = 0x2;
inline constexpr uint8_t kMediumError = 0x3;
inline constexpr uint8_t kIllegalRequest = 0x5;
inline constexpr uint8_t kUnitAttention = 0x6;

inline const Sense kInvalidOpcode{kIllegalRequest, 0x20, 0x00, {}, {}};
inline const Sense kLbaOutOfRange{kIllegalRequest, 0x21, 0x00, {}, {}};
inline const Sense kInvalidFieldInCdb{kIllegalRequest, 0x24, 0x00, {}, {}};
inline const Sense kInvalidFieldInParameterList{kIllegalRequest, 0x26, 0x00, {}, {}};
inline const Sense kParameterListLengthError{kIllegalRequest, 0x1A, 0x00, {}, {}};
inline const Sense kIllegalModeForTrack{kIllegalRequest, 0x64, 0x00, {}, {}};
inline const Sense kMediumRemovalPrevented{kIllegalRequest, 0x53, 0x02, {}, {}};
inline const Sense kCannotReadIncompatibleFormat{kIllegalRequest, 0x30, 0x02, {}, {}};
inline const Sense kSavingNotSupported{kIllegalRequest, 0x39, 0x00, {}, {}};
inline const Sense kNoMediumTrayClosed{kNotReady, 0x3A, 0x01, {}, {}};
inline const Sense kNoMediumTrayOpen{kNotReady, 0x3A, 0x02, {}, {}};
inline const Sense kBecomingReady{kNotReady, 0x04, 0x01, {}, {}};
inline const Sense kIncompatibleMedium{kNotReady, 0x30, 0x00, {}, {}};
inline const Sense kMediumChanged{kUnitAttention, 0x28, 0x00, {}, {}};
inline const Sense kUnrecoveredReadError{kMediumError, 0x11, 0x00, {}, {}};
}  // namespace sense

}  // namespace platform::emulator
