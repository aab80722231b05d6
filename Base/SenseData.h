#pragma once
// Sense data that travels with every drive command and every drive error.

#include <cstdint>

struct MMC_SenseData {
    uint8_t key = 0;
    uint8_t code = 0;       // additional sense code (ASC)
    uint8_t qualifier = 0;  // additional sense code qualifier (ASCQ)

    friend bool operator==(const MMC_SenseData&, const MMC_SenseData&) = default;
};
