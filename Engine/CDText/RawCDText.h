#pragma once
// The raw form of CD-Text, in which the engine holds it and images store it: each 18-byte pack
// as 24 six-bit symbols, four packs to a 96-byte lead-in block.

#include <cstddef>
#include <cstdint>
#include <string>

namespace cdtext {

inline constexpr size_t kPackBytes = 18;
inline constexpr size_t kRawPackBytes = 24;
// A lead-in carries at most eight blocks of 256 packs.
inline constexpr size_t kMostPacks = 8 * 256;

}  // namespace cdtext

// Stamps bytes 16-17 of each whole pack with its CRC.
void StampCDTextCRCs(uint8_t* packs, size_t packCount);

// Whole packs (packBytes rounded up to 18) as six-bit symbols into raw (packs x 24 bytes).
void ConvertToRawCDTextData(const uint8_t* packs, size_t packBytes, uint8_t* raw, size_t rawSize);

// Why `raw` is no raw CD-Text a lead-in can carry: not a whole number of packs, more packs
// than a lead-in holds, a byte that is no six-bit symbol, or a pack whose CRC does not match.
// Empty when it is.
std::string RawCDTextFault(const uint8_t* raw, size_t size);
