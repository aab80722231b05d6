#pragma once
// Builds small MPEG program streams byte by byte, so that a test controls every pack length,
// clock and picture type it needs.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace mpegtest {

inline constexpr size_t kSectorPack = 2324;

// The bytes of a sequence header, of a picture start of the given coding type and temporal
// reference, and of a group start.
std::string SequenceHeader(uint16_t width, uint16_t height, uint8_t aspect, uint8_t rateCode);
std::string PictureStart(uint8_t codingType, uint16_t temporalReference = 0x154);
std::string GroupStart();
// Five bytes of a 33-bit 90 kHz clock in the PTS layout.
std::string PtsBytes(double seconds);

class StreamBuilder {
  public:
    explicit StreamBuilder(int mpegVersion = 2) : version_(mpegVersion) {}

    // Starts a pack whose header carries `scr` seconds.
    StreamBuilder& Pack(double scr);
    StreamBuilder& SystemHeader();
    // A video stream: PTS header when given, then `prefix`, then filler up to `payload` bytes.
    StreamBuilder& Video(size_t payload, std::optional<double> pts = {},
                         const std::string& prefix = {});
    StreamBuilder& Audio(size_t payload);
    // A padding stream that makes the current pack exactly `packBytes` long (at least 6 more).
    StreamBuilder& FillPackTo(size_t packBytes);
    StreamBuilder& ProgramEnd();
    StreamBuilder& Raw(const std::string& bytes);

    // The usual opening pack: system header and a video stream holding a sequence header.
    StreamBuilder& OpeningPack(double scr, uint16_t width = 352, uint16_t height = 288,
                               uint8_t aspect = 8, uint8_t rateCode = 3);
    // Whole packs of `packBytes`: video (with an I picture and PTS when `iTime` is given) or audio.
    StreamBuilder& VideoPack(double scr, size_t packBytes = kSectorPack,
                             std::optional<double> iTime = {});
    StreamBuilder& AudioPack(double scr, size_t packBytes = kSectorPack);

    size_t PackHeaderBytes() const { return version_ == 1 ? 12 : 14; }
    size_t CurrentPackBytes() const { return bytes_.size() - packStart_; }
    const std::string& Bytes() const { return bytes_; }

  private:
    StreamBuilder& Stream(uint8_t code, const std::string& body);

    int version_;
    std::string bytes_;
    size_t packStart_ = 0;
};

}  // namespace mpegtest
