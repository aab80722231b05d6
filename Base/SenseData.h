#pragma once
// Sense data that travels with every drive command and every drive error.

#include <cstdint>

struct MMC_SenseData {
    uint8_t key = 0;
    uint8_t code = 0;       // additional sense code (ASC)
    uint8_t qualifier = 0;  // additional sense code qualifier (ASCQ)

    friend bool operator==(const MMC_SenseData&, const MMC_SenseData&) = default;
};

// MEDIUM ERROR, loss of streaming: the drive's buffer ran dry while writing and it stopped
// recording (a buffer underrun).
inline bool IsLossOfStreaming(const MMC_SenseData& sense) {
    return sense.key == 0x03 && sense.code == 0x0C && sense.qualifier == 0x09;
}

// NOT READY, LOGICAL UNIT NOT READY (02/04/xx): the drive is still getting ready (spinning up,
// reading its disc, busy with a long operation) and has not told what it will.
inline bool IsLogicalUnitNotReady(const MMC_SenseData& sense) {
    return sense.key == 0x02 && sense.code == 0x04;
}
