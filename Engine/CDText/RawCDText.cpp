/*
 * Converts between 18-byte packs and their 24-symbol raw form, and checks raw data.
 * ConvertToRawCDTextData splits each three bytes into four six-bit symbols; RawCDTextFault
 * reverses that pack by pack and recomputes each CRC with the same PackCRC that StampCDTextCRCs
 * uses. Packs therefore have to be stamped before they are converted.
 */
#include "Engine/CDText/RawCDText.h"

#include <algorithm>
#include <cstdio>

#include "Engine/Utilities/CRC16.h"

namespace {

using namespace cdtext;

// The one's complement of the pack's CRC, most significant byte first.
void PackCRC(const uint8_t* pack, uint8_t out[2]) {
    // ComputeCRC gives the CRC byte-swapped: stored as it lies, the high byte comes first.
    const auto crc = static_cast<uint16_t>(~ComputeCRC(pack, 16));
    out[0] = static_cast<uint8_t>(crc & 0xFF);
    out[1] = static_cast<uint8_t>(crc >> 8);
}

// Pack `raw` (24 symbols) back into its 18 bytes.
void PackOfRaw(const uint8_t* raw, uint8_t* pack) {
    // Undoes the split of ConvertToRawCDTextData: symbols 20 00 04 02 (hex) give bytes 80 01 02.
    // The symbols are not masked, so each must be at most 0x3F.
    for (size_t g = 0; g < kRawPackBytes / 4; ++g) {
        const uint8_t* in = raw + 4 * g;
        uint8_t* out = pack + 3 * g;
        out[0] = static_cast<uint8_t>(in[0] << 2 | in[1] >> 4);
        out[1] = static_cast<uint8_t>(in[1] << 4 | in[2] >> 2);
        out[2] = static_cast<uint8_t>(in[2] << 6 | in[3]);
    }
}

template <typename... Args>
std::string Reason(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

}  // namespace

// The CRC covers bytes 0 to 15, so a later change to any of them calls for a new stamp.
void StampCDTextCRCs(uint8_t* packs, size_t packCount) {
    for (size_t i = 0; i < packCount; ++i)
        PackCRC(packs + i * kPackBytes, packs + i * kPackBytes + 16);
}

void ConvertToRawCDTextData(const uint8_t* packs, size_t packBytes, uint8_t* raw, size_t rawSize) {
    if (packs == nullptr || packBytes == 0 || raw == nullptr || rawSize == 0)
        return;
    // 20 input bytes count as two packs if raw has 48 bytes of room, and 36 bytes are then read;
    // the input buffer must reach to the end of its last pack.
    const size_t packCount =
        std::min((packBytes + kPackBytes - 1) / kPackBytes, rawSize / kRawPackBytes);
    const size_t groups = packCount * kPackBytes / 3;
    for (size_t g = 0; g < groups; ++g) {
        const uint8_t b0 = packs[3 * g], b1 = packs[3 * g + 1], b2 = packs[3 * g + 2];
        uint8_t* out = raw + 4 * g;
        out[0] = b0 >> 2;
        out[1] = ((b0 << 4) | (b1 >> 4)) & 0x3F;
        out[2] = ((b1 << 2) | (b2 >> 6)) & 0x3F;
        out[3] = b2 & 0x3F;
    }
}

std::string RawCDTextFault(const uint8_t* raw, size_t size) {
    if (size % kRawPackBytes != 0)
        return Reason("its CD-Text is %zu bytes, not a whole number of %zu-byte packs", size,
                      kRawPackBytes);
    const size_t packs = size / kRawPackBytes;
    if (packs > kMostPacks)
        return Reason("its CD-Text holds %zu packs, more than a lead-in carries (%zu)", packs,
                      kMostPacks);
    for (size_t i = 0; i < packs; ++i) {
        const uint8_t* symbols = raw + i * kRawPackBytes;
        // Checked before PackOfRaw, where the high bits of a larger byte would spill into its
        // neighbour.
        if (std::any_of(symbols, symbols + kRawPackBytes, [](uint8_t b) { return b > 0x3F; }))
            return Reason("pack %zu of its CD-Text is not six-bit symbols", i + 1);
        uint8_t pack[kPackBytes];
        PackOfRaw(symbols, pack);
        uint8_t crc[2];
        PackCRC(pack, crc);
        if (crc[0] != pack[16] || crc[1] != pack[17])
            return Reason("pack %zu of its CD-Text fails its CRC", i + 1);
    }
    return {};
}
