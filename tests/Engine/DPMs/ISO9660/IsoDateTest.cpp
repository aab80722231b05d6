#include "Engine/DPMs/ISO9660/IsoDate.h"

#include <gtest/gtest.h>

#include <string>

namespace iso9660 {
namespace {

std::tm Make(int year, int mon, int day, int h, int m, int s, long gmtoff) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = mon - 1;
    t.tm_mday = day;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    t.tm_gmtoff = gmtoff;
    return t;
}

std::string Digits(const uint8_t* d) {
    return std::string(reinterpret_cast<const char*>(d), 16);
}

TEST(DescriptorDate, DigitsAndOwnOffset) {
    struct {
        std::tm time;
        const char* digits;
        uint8_t offset;
    } cases[] = {
        {Make(2026, 12, 12, 18, 5, 9, 0), "2026121218050900", 0},
        {Make(2026, 1, 2, 3, 4, 5, -5 * 3600), "2026010203040500", 0xEC},
        {Make(1999, 7, 1, 0, 0, 0, 5 * 3600 + 1800), "1999070100000000", 22},
        {std::tm{}, "1900010000000000", 0},
        {Make(12000, 1, 1, 0, 0, 0, 0), "0000010100000000", 0},  // too wide: field all '0'
    };
    for (const auto& c : cases) {
        uint8_t out[kDescriptorDateBytes];
        Date2MyString(c.time, out);
        EXPECT_EQ(Digits(out), c.digits);
        EXPECT_EQ(out[16], c.offset) << c.digits;
    }
}

TEST(RecordDate, BinaryFieldsWithTheDatesOwnOffset) {
    uint8_t out[kRecordDateBytes];
    WriteRecordDate(Make(2026, 6, 30, 23, 59, 58, 2 * 3600), out);
    EXPECT_EQ((std::vector<uint8_t>(out, out + 7)),
              (std::vector<uint8_t>{126, 6, 30, 23, 59, 58, 8}));
    WriteRecordDate(Make(1850, 1, 1, 0, 0, 0, -8 * 3600), out);
    EXPECT_EQ(out[0], 0);  // held at 1900, not wrapped
    EXPECT_EQ(out[6], static_cast<uint8_t>(-32));
}

}  // namespace
}  // namespace iso9660
