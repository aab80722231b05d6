/*
 * Computes a CRC sixteen bits wide by table lookup: the 256 entries are built at compile time from
 * the bitwise step, and ComputeCRC folds the data through them byte by byte.
 */
#include "Engine/Utilities/CRC16.h"

#include <array>
#include <new>

namespace {

constexpr std::array<uint16_t, 256> MakeTable() {
    std::array<uint16_t, 256> table{};
    for (uint16_t i = 0; i < table.size(); ++i)
        table[i] = CrcHware(i, kCrcPolynomial, 0);
    return table;
}

constexpr std::array<uint16_t, 256> kTable = MakeTable();

}  // namespace

std::unique_ptr<uint16_t[]> MakeCrcTbl(uint16_t polynomial, CrcStepProc step) {
    std::unique_ptr<uint16_t[]> table(new (std::nothrow) uint16_t[256]);
    if (table)
        for (uint16_t i = 0; i < 256; ++i)
            table[i] = step(i, polynomial, 0);
    return table;
}

// The accumulator's high byte is combined with the data byte to pick the entry, so the index spans
// 0 to 255 and the table needs 256 entries.
void CrcUpdate(uint8_t byte, uint16_t* accumulator, const uint16_t* table) {
    *accumulator = static_cast<uint16_t>((*accumulator << 8) ^ table[byte ^ (*accumulator >> 8)]);
}

int InitCRC() {
    return 0;
}

void DeinitCRC() {}

// A single byte 01h leaves 1021h in the accumulator and returns 2110h. A length of 0 returns 0
// without reading the data.
uint16_t ComputeCRC(const void* data, unsigned long length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint16_t accumulator = 0;
    for (unsigned long i = 0; i < length; ++i)
        CrcUpdate(bytes[i], &accumulator, kTable.data());
    return static_cast<uint16_t>((accumulator >> 8) | (accumulator << 8));
}
