#pragma once
// Sense data that travels with every drive command and every drive error.

#include <cstdint>

struct MMC_SenseData {
    uint8_t key = 0;
    uint8_t code = 0;       // additional sense code (ASC)
    uint8_t qualifier = 0;  // additional sense code qualifier (ASCQ)
    // The information field, when the drive marked it valid: for a failed read or write the
    // block it failed at. It says where, not what: sense data compare by key, ASC and ASCQ.
    bool informationValid = false;
    uint32_t information = 0;

    friend bool operator==(const MMC_SenseData& a, const MMC_SenseData& b) {
        return a.key == b.key && a.code == b.code && a.qualifier == b.qualifier;
    }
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
