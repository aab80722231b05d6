#pragma once
// CD-ROM XA Mode 2 sectors as Video CD tracks hand them to the recorder: a subheader of
// file, channel, submode and coding written twice, then the payload.

#include <cstdint>

namespace vcd {

inline constexpr uint32_t kSubheaderBytes = 8;
inline constexpr uint32_t kTrackAtOnceBlock = 2332;
inline constexpr uint32_t kSessionAtOnceBlock = 2336;

inline constexpr uint8_t kSubmodeEmpty = 0x60;  // real-time, Form 2
inline constexpr uint8_t kSubmodeVideo = 0x62;
inline constexpr uint8_t kSubmodeAudio = 0x64;
inline constexpr uint8_t kSubmodeEnd = 0x81;  // end of record, end of file
inline constexpr uint8_t kCodingVideo = 0x0F;
inline constexpr uint8_t kCodingAudio = 0x7F;

struct XaSubheader {
    uint8_t file;
    uint8_t channel;
    uint8_t submode;
    uint8_t coding;
};

// Zeroes a block of blockBytes and writes the subheader twice at its start.
void StartXaBlock(uint8_t* block, uint32_t blockBytes, XaSubheader header);
// Adds submode bits to both copies of a block's subheader.
void AddSubmodeBits(uint8_t* block, uint8_t bits);

}  // namespace vcd
