/*
 * Converts CD-Text between three forms: six-bit sub-channel symbols, 18-byte packs and plain
 * strings. PacksFromSubchannel unpacks and checks one cycle of packs, and Texts picks the strings
 * of one type out of them. PacksFromTexts goes the other way, from strings to packs that Texts can
 * read back. Reading and writing share PackCrc, so both agree on the checksum.
 */
#include "Platform/Emulator/Media/CdText.h"

#include <algorithm>

namespace platform::emulator::cdtext {

namespace {

constexpr size_t kSymbolsPerPack = 24;
constexpr uint8_t kBlockMask = 0x70;

// 24 six-bit symbols into 18 bytes.
void Unpack(const uint8_t* symbols, uint8_t* pack) {
    uint32_t bits = 0;
    int held = 0;
    size_t out = 0;
    for (size_t i = 0; i < kSymbolsPerPack; ++i) {
        // The mask drops the top two bits, which belong to the P and Q channels. Symbols 20h and
        // 00h give a first byte of 80h, with four bits held over for the next one.
        bits = bits << 6 | (symbols[i] & 0x3F);
        held += 6;
        while (held >= 8) {
            held -= 8;
            pack[out++] = static_cast<uint8_t>(bits >> held);
        }
    }
}

}  // namespace

uint16_t PackCrc(const uint8_t* pack) {
    uint16_t crc = 0;
    for (size_t i = 0; i < 16; ++i) {
        crc ^= static_cast<uint16_t>(pack[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
    return static_cast<uint16_t>(~crc);
}

// Reading may start in the middle of a cycle: packs are skipped until number 0 turns up, then
// taken while the numbers follow on. An incomplete group at the end is ignored.
std::vector<uint8_t> PacksFromSubchannel(const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> packs;
    int expected = 0;
    uint8_t pack[kPackBytes];
    for (size_t at = 0; at + kSymbolsPerPack <= blocks.size(); at += kSymbolsPerPack) {
        Unpack(&blocks[at], pack);
        const uint16_t stored = static_cast<uint16_t>(pack[16] << 8 | pack[17]);
        // Only pack types 80h to 8Fh with a matching CRC count.
        if (pack[0] < 0x80 || pack[0] > 0x8F || PackCrc(pack) != stored)
            continue;
        if (pack[2] != expected) {
            if (!packs.empty())
                break;  // the cycle repeats
            continue;   // not yet at the first pack
        }
        packs.insert(packs.end(), pack, pack + kPackBytes);
        expected = (expected + 1) & 0xFF;
    }
    return packs;
}

std::vector<uint8_t> PacksFromTexts(const TextsByType& kinds) {
    constexpr size_t kTextBytes = 12;
    constexpr size_t kMaxPosition = 15;
    std::vector<uint8_t> packs;
    // Runs on across all types, since PacksFromSubchannel expects one unbroken count.
    uint8_t sequence = 0;
    for (const auto& [type, texts] : kinds) {
        // Each byte of the run with the track its string belongs to and its place in it.
        std::string run;
        std::vector<std::pair<uint8_t, size_t>> owner;
        for (size_t t = 0; t < texts.size() && t <= 99; ++t) {
            // The <= gives the terminating zero an owner as well, which keeps `owner` as long as
            // `run`.
            for (size_t i = 0; i <= texts[t].size(); ++i)
                owner.emplace_back(static_cast<uint8_t>(t), i);
            run += texts[t];
            run += '\0';
        }
        // Strings cross pack borders. A 12-character title and its zero take 13 bytes, so the
        // second pack begins with that zero, at position 12 of the same track.
        for (size_t at = 0; at < run.size(); at += kTextBytes) {
            uint8_t pack[kPackBytes] = {
                type, owner[at].first, sequence++,
                static_cast<uint8_t>(std::min(owner[at].second, kMaxPosition))};
            for (size_t i = 0; i < kTextBytes && at + i < run.size(); ++i)
                pack[4 + i] = static_cast<uint8_t>(run[at + i]);
            const uint16_t crc = PackCrc(pack);
            pack[16] = static_cast<uint8_t>(crc >> 8);
            pack[17] = static_cast<uint8_t>(crc);
            packs.insert(packs.end(), pack, pack + kPackBytes);
        }
    }
    return packs;
}

std::vector<std::string> Texts(const std::vector<uint8_t>& packs, uint8_t type) {
    std::vector<std::string> texts;
    for (size_t at = 0; at + kPackBytes <= packs.size(); at += kPackBytes) {
        const uint8_t* p = &packs[at];
        // Bits 4 to 6 of byte 3 number the language block; only block 0 is read.
        if (p[0] != type || (p[3] & kBlockMask) != 0)
            continue;
        // Each pack names the track its first byte belongs to, so the count starts afresh here and
        // padding in an earlier pack cannot shift it.
        size_t track = p[1] & 0x7F;
        if (texts.size() <= track)
            texts.resize(track + 1);
        for (size_t i = 4; i < 16; ++i) {
            if (p[i] == 0) {
                if (++track > 99)
                    return texts;
                if (texts.size() <= track)
                    texts.resize(track + 1);
            } else {
                texts[track] += static_cast<char>(p[i]);
            }
        }
    }
    // Zeros that pad the last pack each opened another entry; those empty ones are removed.
    while (!texts.empty() && texts.back().empty())
        texts.pop_back();
    return texts;
}

}  // namespace platform::emulator::cdtext
