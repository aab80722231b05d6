#pragma once
// Text encoding numbers as the engine passes them (base | variant << 16 | format << 26) and
// their names for iconv.

#include <cstdint>

namespace platform::text {

inline constexpr uint32_t kEncodingMacRoman = 0x00000000;
inline constexpr uint32_t kEncodingLatin1 = 0x00000201;
inline constexpr uint32_t kEncodingUTF16 = 0x00000100;  // host order
inline constexpr uint32_t kEncodingUTF8 = 0x08000100;
inline constexpr uint32_t kEncodingAscii = 0x00000600;
inline constexpr uint32_t kEncodingDosJapanese = 0x00000420;  // MS-JIS, Shift-JIS as Windows has it
// The system's default encoding on Linux desktops.
inline constexpr uint32_t kEncodingSystemDefault = kEncodingUTF8;

// The iconv name of an encoding, or null for one we do not convert.
const char* IconvName(uint32_t encoding);

}  // namespace platform::text
