#include "Engine/DPMs/ISO9660/IsoDate.h"

#include <algorithm>

namespace iso9660 {
namespace {

// Right-aligned decimal digits; a value that does not fit leaves the field all '0'.
void PutDigits(uint8_t* field, int width, long value) {
    std::fill(field, field + width, uint8_t{'0'});
    if (value < 0)
        return;
    long limit = 1;
    for (int i = 0; i < width; ++i)
        limit *= 10;
    if (value >= limit)
        return;
    for (int i = width - 1; i >= 0; --i, value /= 10)
        field[i] = static_cast<uint8_t>('0' + value % 10);
}

uint8_t ClampByte(long value) {
    return static_cast<uint8_t>(std::clamp(value, 0L, 255L));
}

}  // namespace

int8_t GmtOffsetUnits(const std::tm& time) {
    // ISO 9660 allows -48 to +52 quarter hours; every real zone lies inside.
    return static_cast<int8_t>(std::clamp(time.tm_gmtoff / 900, -48L, 52L));
}

void Date2MyString(const std::tm& time, uint8_t out[kDescriptorDateBytes]) {
    PutDigits(out, 4, long{time.tm_year} + 1900);
    PutDigits(out + 4, 2, long{time.tm_mon} + 1);
    PutDigits(out + 6, 2, time.tm_mday);
    PutDigits(out + 8, 2, time.tm_hour);
    PutDigits(out + 10, 2, time.tm_min);
    PutDigits(out + 12, 2, time.tm_sec);
    PutDigits(out + 14, 2, 0);
    out[16] = static_cast<uint8_t>(GmtOffsetUnits(time));
}

void WriteRecordDate(const std::tm& time, uint8_t out[kRecordDateBytes]) {
    // One byte each: a year outside 1900-2155 is held at the nearest end instead of wrapping.
    out[0] = ClampByte(time.tm_year);
    out[1] = ClampByte(long{time.tm_mon} + 1);
    out[2] = ClampByte(time.tm_mday);
    out[3] = ClampByte(time.tm_hour);
    out[4] = ClampByte(time.tm_min);
    out[5] = ClampByte(time.tm_sec);
    out[6] = static_cast<uint8_t>(GmtOffsetUnits(time));
}

}  // namespace iso9660
