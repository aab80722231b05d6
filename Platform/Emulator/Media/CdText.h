#pragma once
// CD-Text of the lead-in: packs of 18 bytes (type, track, sequence, block and position,
// 12 bytes of text, CRC), carried in the R-W sub-channel as 24 six-bit symbols per pack.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::emulator::cdtext {

inline constexpr size_t kPackBytes = 18;
inline constexpr uint8_t kTitle = 0x80;
inline constexpr uint8_t kPerformer = 0x81;

// The packs of 96-byte R-W blocks as a host sends them for the lead-in (each block four
// packs of 24 six-bit symbols); the lead-in repeats them, so one cycle of sequence numbers is
// kept. Packs whose CRC is wrong are dropped.
std::vector<uint8_t> PacksFromSubchannel(const std::vector<uint8_t>& blocks);

// The texts of one pack type, by track (0: the disc), from block 0 (the first language).
std::vector<std::string> Texts(const std::vector<uint8_t>& packs, uint8_t type);

// Text packs of block 0: for each pack type, its strings by track (0: the disc) run on from
// pack to pack, each pack stamped with its CRC.
using TextsByType = std::vector<std::pair<uint8_t, std::vector<std::string>>>;
std::vector<uint8_t> PacksFromTexts(const TextsByType& kinds);

// The CRC-16 (CCITT, inverted) of a pack's first 16 bytes, as stored in bytes 16-17.
uint16_t PackCrc(const uint8_t* pack);

}  // namespace platform::emulator::cdtext
