#pragma once
// CRC-16 over polynomial 0x1021 (no reflection, initial 0), stamped into every CD-Text pack.
// The table is a constant and every call keeps its own accumulator, so any number of
// threads may compute at once.

#include <cstdint>
#include <memory>

using CrcStepProc = uint16_t (*)(uint16_t byte, uint16_t polynomial, uint16_t accumulator);

inline constexpr uint16_t kCrcPolynomial = 0x1021;

// The accumulator after the byte's 8 bits, most significant first.
constexpr uint16_t CrcHware(uint16_t byte, uint16_t polynomial, uint16_t accumulator) {
    uint16_t data = static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
        const bool differs = ((data ^ accumulator) & 0x8000) != 0;
        accumulator = static_cast<uint16_t>(accumulator << 1);
        if (differs)
            accumulator ^= polynomial;
        data = static_cast<uint16_t>(data << 1);
    }
    return accumulator;
}

// A new table with entry i = step(i, polynomial, 0); null when memory is short.
std::unique_ptr<uint16_t[]> MakeCrcTbl(uint16_t polynomial, CrcStepProc step);

// One table step of the accumulator.
void CrcUpdate(uint8_t byte, uint16_t* accumulator, const uint16_t* table);

// Kept for callers that bracket their CD-Text work; the table needs no set-up: always 0.
int InitCRC();
void DeinitCRC();

// The CRC of the bytes with its two bytes swapped (0xC331 for "123456789").
uint16_t ComputeCRC(const void* data, unsigned long length);
