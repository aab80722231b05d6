#pragma once
// The two date forms of ISO 9660: the 17-byte text form of the volume descriptors and the
// 7-byte binary form of directory records. Each date carries its own offset from Greenwich.

#include <cstdint>
#include <ctime>

namespace iso9660 {

inline constexpr size_t kDescriptorDateBytes = 17;
inline constexpr size_t kRecordDateBytes = 7;

// The offset of `time` from Greenwich in 15-minute units (tm_gmtoff / 900, truncated).
int8_t GmtOffsetUnits(const std::tm& time);

// Sixteen digits YYYYMMDDhhmmsscc and the offset byte. A number wider than its field
// leaves that field all '0'; an all-zero time gives 1900, month 01 and offset 0.
void Date2MyString(const std::tm& time, uint8_t out[kDescriptorDateBytes]);

// Years since 1900, month 1-12, day, hour, minute, second, offset byte.
void WriteRecordDate(const std::tm& time, uint8_t out[kRecordDateBytes]);

}  // namespace iso9660
