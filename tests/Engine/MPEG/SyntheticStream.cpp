/*
 * Assembles program stream bytes in memory by appending to one string. Each pack begins with
 * Pack(), which records where it starts; the stream calls that follow add length-prefixed bodies,
 * and FillPackTo() measures from that start to pad the pack to size. The whole-pack methods
 * combine these steps and work out the payload from the header sizes, so a change to a header's
 * length must be matched in their sums.
 */
#include "tests/Engine/MPEG/SyntheticStream.h"

#include <cmath>

namespace mpegtest {
namespace {

constexpr char kFiller = '\xAA';  // never part of a start code

// The explicit length matters: without it the literal would end at its first zero and give an
// empty string.
std::string StartCode(uint8_t code) {
    return std::string("\0\0\1", 3) + static_cast<char>(code);
}

uint64_t Ticks(double seconds) {
    return static_cast<uint64_t>(std::llround(seconds * 90000.0)) & ((uint64_t{1} << 33) - 1);
}

// The 33 bits are split 3, 2, 8, 5, 2, 8 and 5, with marker bits between the groups. One tick
// gives 44 00 04 00 0C 01.
std::string Mpeg2Scr(uint64_t t) {
    std::string b(6, '\0');
    b[0] = static_cast<char>(0x44 | ((t >> 27) & 0x38) | ((t >> 28) & 0x03));
    b[1] = static_cast<char>(t >> 20);
    b[2] = static_cast<char>(((t >> 12) & 0xF8) | 0x04 | ((t >> 13) & 0x03));
    b[3] = static_cast<char>(t >> 5);
    b[4] = static_cast<char>(((t << 3) & 0xF8) | 0x04);  // extension 0
    b[5] = static_cast<char>(0x01);
    return b;
}

// Splits the clock into 3, 15 and 15 bits, each group followed by a marker bit of 1. One tick with
// prefix 0x20 gives 21 00 01 00 03.
std::string ClockBytes(uint64_t t, uint8_t prefix) {
    std::string b(5, '\0');
    b[0] = static_cast<char>(prefix | ((t >> 29) & 0x0E) | 0x01);
    b[1] = static_cast<char>(t >> 22);
    b[2] = static_cast<char>(((t >> 14) & 0xFE) | 0x01);
    b[3] = static_cast<char>(t >> 7);
    b[4] = static_cast<char>(((t << 1) & 0xFE) | 0x01);
    return b;
}

}  // namespace

// Width and height are 12 bits each and share the middle byte: 352 by 288 (0x160, 0x120) becomes
// 16 01 20, and aspect 8 with rate code 3 becomes 83.
std::string SequenceHeader(uint16_t width, uint16_t height, uint8_t aspect, uint8_t rateCode) {
    std::string b = StartCode(0xB3);
    b += static_cast<char>(width >> 4);
    b += static_cast<char>(((width & 0x0F) << 4) | ((height >> 8) & 0x0F));
    b += static_cast<char>(height);
    b += static_cast<char>((aspect << 4) | (rateCode & 0x0F));
    b += std::string(4, '\x55');  // bit rate and buffer size, never zeros
    return b;
}

std::string PictureStart(uint8_t codingType, uint16_t temporalReference) {
    std::string b = StartCode(0x00);
    b += static_cast<char>(temporalReference >> 2);
    b += static_cast<char>(((temporalReference & 0x3) << 6) | ((codingType & 0x07) << 3));
    b += std::string(2, '\x55');
    return b;
}

std::string GroupStart() {
    return StartCode(0xB8) + std::string("\x00\x08\x00\x40", 4);
}

std::string PtsBytes(double seconds) {
    return ClockBytes(Ticks(seconds), 0x20);
}

// The header lengths here, 4 + 5 + 3 = 12 bytes or 4 + 6 + 4 = 14, must agree with
// PackHeaderBytes().
StreamBuilder& StreamBuilder::Pack(double scr) {
    packStart_ = bytes_.size();
    bytes_ += StartCode(0xBA);
    if (version_ == 1) {
        bytes_ += ClockBytes(Ticks(scr), 0x20);
        bytes_ += std::string("\x80\x1B\x91", 3);  // mux rate with its markers
    } else {
        bytes_ += Mpeg2Scr(Ticks(scr));
        bytes_ += std::string("\x01\x89\xC3\xF8", 4);  // mux rate, no stuffing
    }
    return *this;
}

// The length is 16 bits, high byte first, and counts only the body, which must therefore stay
// below 65536 bytes.
StreamBuilder& StreamBuilder::Stream(uint8_t code, const std::string& body) {
    bytes_ += StartCode(code);
    bytes_ += static_cast<char>(body.size() >> 8);
    bytes_ += static_cast<char>(body.size());
    bytes_ += body;
    return *this;
}

StreamBuilder& StreamBuilder::SystemHeader() {
    return Stream(0xBB, std::string("\x80\x1B\x91\x04\xE1\xFF\xE0\xE0\xE6\xC0\xC0\x20", 12));
}

StreamBuilder& StreamBuilder::Video(size_t payload, std::optional<double> pts,
                                    const std::string& prefix) {
    std::string body =
        pts ? std::string("\x80\x80\x05", 3) + PtsBytes(*pts) : std::string("\x80\x00\x00", 3);
    const size_t header = body.size();
    // The prefix counts towards the payload; one longer than the payload is kept whole and gets no
    // filler.
    body += prefix;
    if (body.size() < header + payload)
        body.append(header + payload - body.size(), kFiller);
    return Stream(0xE0, body);
}

StreamBuilder& StreamBuilder::Audio(size_t payload) {
    return Stream(0xC0, std::string("\x80\x00\x00", 3) + std::string(payload, kFiller));
}

StreamBuilder& StreamBuilder::FillPackTo(size_t packBytes) {
    // The 6 is the padding stream's own start code and length. An MPEG-2 opening pack holds 146
    // bytes by now, leaving a body of 2172 for a 2324-byte pack. With fewer than 6 bytes left, the
    // unsigned subtraction would wrap.
    const size_t body = packBytes - CurrentPackBytes() - 6;
    return Stream(0xBE, std::string(body, '\xFF'));
}

StreamBuilder& StreamBuilder::ProgramEnd() {
    bytes_ += StartCode(0xB9);
    return *this;
}

StreamBuilder& StreamBuilder::Raw(const std::string& bytes) {
    bytes_ += bytes;
    return *this;
}

StreamBuilder& StreamBuilder::OpeningPack(double scr, uint16_t width, uint16_t height,
                                          uint8_t aspect, uint8_t rateCode) {
    Pack(scr).SystemHeader();
    Video(100, scr, SequenceHeader(width, height, aspect, rateCode));
    return FillPackTo(kSectorPack);
}

StreamBuilder& StreamBuilder::VideoPack(double scr, size_t packBytes, std::optional<double> iTime) {
    Pack(scr);
    // Pack header, start code with length, three flag bytes and an optional PTS: 14 + 6 + 3 + 5 =
    // 28 for MPEG-2, which leaves 2296 payload bytes in a 2324-byte pack. `packBytes` must not be
    // smaller than this sum.
    const size_t header = PackHeaderBytes() + 6 + 3 + (iTime ? 5 : 0);
    return Video(packBytes - header, iTime, iTime ? PictureStart(1) : std::string());
}

StreamBuilder& StreamBuilder::AudioPack(double scr, size_t packBytes) {
    Pack(scr);
    return Audio(packBytes - PackHeaderBytes() - 6 - 3);
}

}  // namespace mpegtest
