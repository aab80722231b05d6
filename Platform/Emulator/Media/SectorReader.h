#pragma once
// Reads the blocks of a medium as a drive returns them: whole CD sectors made from what the
// image stores, or the 2048 user bytes of data blocks.

#include <cstdint>

#include "Platform/Emulator/Media/Medium.h"

namespace platform::emulator {

// What one CD block holds (READ CD expected sector types 1 to 5).
enum class BlockKind : uint8_t {
    Audio = 1,
    Mode1 = 2,
    Mode2Formless = 3,
    Mode2Form1 = 4,
    Mode2Form2 = 5
};

enum class ReadStatus : uint8_t { Ok, IllegalMode, IoError };

class SectorReader {
  public:
    explicit SectorReader(const Medium& medium) : medium_(medium) {}

    // The whole 2352-byte sector of a CD block, and its kind.
    ReadStatus ReadRaw(uint32_t lba, uint8_t* sector, BlockKind* kind) const;
    // The 2048 user bytes of `count` data blocks (Mode 1 or Mode 2 Form 1 on CD, any DVD
    // block); IllegalMode at the first block that has none.
    ReadStatus ReadUser(uint32_t lba, uint32_t count, uint8_t* out) const;
    // The track a block belongs to in the sub-channel (its own, or the next one in a pre-gap).
    const TrackInfo* OwnerTrack(uint32_t lba) const;
    const Medium& Disc() const { return medium_; }

  private:
    ReadStatus ReadUserBlock(uint32_t lba, uint8_t* out) const;

    const Medium& medium_;
};

}  // namespace platform::emulator
