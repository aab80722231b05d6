#pragma once
// The write parameters mode page (05h) as the host last set it, and what its fields mean for
// the blocks that follow.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "Base/ByteOrder.h"
#include "Platform/Emulator/Media/Medium.h"

namespace platform::emulator {

enum class WriteType : uint8_t { Incremental = 0, TrackAtOnce = 1, SessionAtOnce = 2, Raw = 3 };

// Data block types of the page (byte 4) the drive writes, with their sizes and sector modes.
struct BlockType {
    uint8_t code = 8;
    uint32_t bytes = 2048;
    SectorMode mode = SectorMode::Mode1;
};
std::optional<BlockType> FindBlockType(uint8_t code);
// Types 0 to 3: whole 2352-byte sectors, from type 1 on followed by sub-channel bytes.
inline bool IsRawBlockType(uint8_t code) {
    return code <= 3;
}

class WriteParameters {
  public:
    static constexpr size_t kPageBytes = 52;
    using Page = std::array<uint8_t, kPageBytes>;

    explicit WriteParameters(bool bufferUnderrunFree);

    const Page& Bytes() const { return page_; }
    // Takes a page the host sent (page code and length already checked); false when a field
    // holds a value the drive does not take.
    bool Set(const Page& page);

    WriteType Type() const { return static_cast<WriteType>(page_[2] & 0x0F); }
    bool TestWrite() const { return page_[2] & 0x10; }
    bool UnderrunProtection() const { return page_[2] & 0x40; }
    bool LinkSizeValid() const { return page_[2] & 0x20; }
    // 0: no next session, 1: next session not allowed (B0 = FF), 3: next session allowed.
    uint8_t MultiSession() const { return page_[3] >> 6; }
    bool AudioTrack() const { return (page_[3] & 0x04) == 0; }
    uint8_t TrackControl() const { return page_[3] & 0x0F; }
    BlockType Block() const;
    uint8_t LinkSize() const { return page_[5]; }
    uint8_t SessionFormat() const { return page_[8]; }
    // Blocks of pause before an audio track written at once after another audio track.
    uint16_t AudioPause() const { return byteorder::LoadBE16(&page_[14]); }
    const uint8_t* SubHeader() const { return &page_[48]; }
    // The media catalogue number (13 characters) and the ISRC (12) the next track carries in
    // its Q sub-channel; empty when the page marks them not valid.
    std::string CatalogueNumber() const;
    std::string Isrc() const;
    void DropUnderrunProtection() { page_[2] &= 0xBF; }

  private:
    Page page_{};
};

}  // namespace platform::emulator
