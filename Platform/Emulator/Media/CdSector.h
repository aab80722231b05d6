#pragma once
// The parts of a 2352-byte CD sector a drive makes itself: sync, header, EDC and the P/Q
// parity of Mode 1 and Mode 2 Form 1, and the Q sub-channel. Addresses are LBAs; the disc
// time (MSF) of an LBA is 150 blocks later.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::emulator::cd {

inline constexpr size_t kSectorBytes = 2352;
inline constexpr uint32_t kMsfOffset = 150;

struct Msf {
    uint8_t m = 0, s = 0, f = 0;
};

// Disc time of an LBA (LBA + 150), in binary.
Msf LbaToMsf(uint32_t lba);
uint8_t ToBcd(uint8_t value);

// Writes sync and header (BCD address of `lba`, `mode` 1 or 2) into the first 16 bytes.
void WriteSyncAndHeader(uint8_t* sector, uint32_t lba, uint8_t mode);
// Completes a Mode 1 sector whose sync, header and 2048 user bytes are in place.
void CompleteMode1(uint8_t* sector);
// Completes a Mode 2 XA sector whose sync, header, sub-header and user data are in place:
// Form 1 or Form 2 as its sub-header says.
void CompleteMode2Xa(uint8_t* sector);
// True when the sub-header of a Mode 2 XA sector marks Form 2.
bool IsForm2(const uint8_t* sector);

// The 32-bit EDC over `length` bytes.
uint32_t Edc(const uint8_t* data, size_t length);

// The 12 bytes of the Q sub-channel in Mode 1 (position) with its CRC.
struct QPosition {
    uint8_t control = 0;
    uint8_t track = 1;
    uint8_t index = 1;
    uint32_t relative = 0;  // blocks from index 1 (or to it, in the pre-gap)
    uint32_t absoluteLba = 0;
};
std::array<uint8_t, 12> QSubchannel(const QPosition& position);
// Q in Mode 2 (the media catalogue number, 13 digits) and Mode 3 (an ISRC, 12 characters),
// each with the frame number of the absolute time, as a drive puts them among the position
// frames.
std::array<uint8_t, 12> QCatalogue(uint8_t control, const std::string& mcn, uint32_t absoluteLba);
std::array<uint8_t, 12> QIsrc(uint8_t control, const std::string& isrc, uint32_t absoluteLba);

}  // namespace platform::emulator::cd
