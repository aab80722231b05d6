/*
 * Reads and writes integers one byte at a time in a stated byte order, so neither the host's own
 * order nor the alignment of the pointer matters. The templates do the work for whole types, and
 * the named functions fix the width; the 24-bit pair is written out because no integer type has
 * that size. Nothing checks bounds: the caller provides as many bytes as the width needs.
 */
#pragma once
// Explicit big- and little-endian loads and stores for every on-disc and on-file field.
// Structures are always built field by field through these, never copied and swapped.

#include <cstddef>
#include <cstdint>

namespace byteorder {

// The first byte ends up highest: 12 34 (hex) gives 0x12, then 0x1234.
template <typename T>
constexpr T LoadBE(const uint8_t* p) {
    T v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v = static_cast<T>((v << 8) | p[i]);
    return v;
}

// Starts at the last byte, so 12 34 (hex) gives 0x34, then 0x3412.
template <typename T>
constexpr T LoadLE(const uint8_t* p) {
    T v = 0;
    // The test comes before the decrement, so the unsigned index ends after 0 without being used
    // wrapped.
    for (size_t i = sizeof(T); i-- > 0;)
        v = static_cast<T>((v << 8) | p[i]);
    return v;
}

// Fills from the end, as the low byte is the one at hand: 0x1234 puts 34 in p[1], then 12 in p[0].
template <typename T>
constexpr void StoreBE(uint8_t* p, T v) {
    for (size_t i = sizeof(T); i-- > 0;) {
        p[i] = static_cast<uint8_t>(v & 0xFF);
        v = static_cast<T>(v >> 8);
    }
}

template <typename T>
constexpr void StoreLE(uint8_t* p, T v) {
    for (size_t i = 0; i < sizeof(T); ++i) {
        p[i] = static_cast<uint8_t>(v & 0xFF);
        v = static_cast<T>(v >> 8);
    }
}

constexpr uint16_t LoadBE16(const uint8_t* p) {
    return LoadBE<uint16_t>(p);
}
constexpr uint32_t LoadBE24(const uint8_t* p) {
    // Each byte is widened before its shift; the top eight bits of the result are 0.
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
constexpr uint32_t LoadBE32(const uint8_t* p) {
    return LoadBE<uint32_t>(p);
}
constexpr uint64_t LoadBE64(const uint8_t* p) {
    return LoadBE<uint64_t>(p);
}
constexpr uint16_t LoadLE16(const uint8_t* p) {
    return LoadLE<uint16_t>(p);
}
constexpr uint32_t LoadLE32(const uint8_t* p) {
    return LoadLE<uint32_t>(p);
}
constexpr uint64_t LoadLE64(const uint8_t* p) {
    return LoadLE<uint64_t>(p);
}

constexpr void StoreBE16(uint8_t* p, uint16_t v) {
    StoreBE(p, v);
}
// Bits 24 to 31 are dropped without notice: 0x01020304 is stored as 02 03 04.
constexpr void StoreBE24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 16);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v);
}
constexpr void StoreBE32(uint8_t* p, uint32_t v) {
    StoreBE(p, v);
}
constexpr void StoreBE64(uint8_t* p, uint64_t v) {
    StoreBE(p, v);
}
constexpr void StoreLE16(uint8_t* p, uint16_t v) {
    StoreLE(p, v);
}
constexpr void StoreLE32(uint8_t* p, uint32_t v) {
    StoreLE(p, v);
}
constexpr void StoreLE64(uint8_t* p, uint64_t v) {
    StoreLE(p, v);
}

// ISO 9660 "both-byte orders" fields: little-endian copy first, then big-endian.
constexpr void StoreBoth16(uint8_t* p, uint16_t v) {
    // 0x1234 becomes 34 12 12 34, four bytes in all.
    StoreLE16(p, v);
    StoreBE16(p + 2, v);
}
constexpr void StoreBoth32(uint8_t* p, uint32_t v) {
    // Takes eight bytes at p, the big-endian copy in the last four.
    StoreLE32(p, v);
    StoreBE32(p + 4, v);
}

}  // namespace byteorder
