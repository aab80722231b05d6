#pragma once
// Names and dates as the session readers find them on the disc.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

struct CS_UC_Handle;

namespace engine::sessions {

struct ConverterDeleter {
    void operator()(CS_UC_Handle* handle) const;
};
using Converter = std::unique_ptr<CS_UC_Handle, ConverterDeleter>;

// A UTF-16 to UTF-8 converter; null when none can be made.
Converter MakeUtf8Converter();

// `units` big-endian UCS-2 characters as UTF-8, at most outSize - 1 bytes.
std::string FromUcs2BE(CS_UC_Handle* converter, const uint8_t* text, size_t units, size_t outSize);
// A UDF identifier (compression byte, then characters) of `length` bytes as UTF-8. 8-bit
// characters are the first 256 code points, so they go through the converter too.
std::string FromDString(CS_UC_Handle* converter, const uint8_t* text, size_t length,
                        size_t outSize);
std::string WithoutTrailingBlanks(std::string text);

// The 14 digits YYYYMMDDhhmmss of a volume descriptor's creation date; week day 7.
std::tm DigitsDate(const uint8_t* digits);
// The 7-byte date of a directory record (years since 1900, month, day, h, m, s); week day 7.
std::tm RecordDate(const uint8_t* date);
// A 12-byte UDF timestamp; a local time (type 1) keeps its offset from Greenwich.
std::tm UdfTimestamp(const uint8_t* stamp);

}  // namespace engine::sessions
