#pragma once
// Raw CD-Text (six-bit symbols) back to 18-byte packs, and the pack CRC computed on its own.

#include <cstdint>
#include <vector>

namespace cdtexttest {

inline std::vector<uint8_t> PacksOf(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> packs;
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
        packs.push_back(static_cast<uint8_t>(raw[i] << 2 | raw[i + 1] >> 4));
        packs.push_back(static_cast<uint8_t>(raw[i + 1] << 4 | raw[i + 2] >> 2));
        packs.push_back(static_cast<uint8_t>(raw[i + 2] << 6 | raw[i + 3]));
    }
    return packs;
}

// CRC-16/GSM: polynomial 1021h, initial 0, not reflected, result inverted.
inline uint16_t Crc16Gsm(const uint8_t* bytes, size_t length) {
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc ^= static_cast<uint16_t>(bytes[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

}  // namespace cdtexttest
