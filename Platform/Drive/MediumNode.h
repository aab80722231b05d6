#pragma once
// What the system's block driver knows of the medium in a drive that gives us no command
// channel (a plain reader): the CD's full TOC, the DVD's size, and the medium's sectors read
// through the block node. Nothing here holds the drive or unmounts its disc.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::drive {

enum class MediumKind : uint8_t { None, Cd, Dvd };

class MediumNode {
  public:
    virtual ~MediumNode() = default;
    virtual MediumKind Kind() = 0;
    // A CD's full TOC laid out as the READ TOC format 2 answer in MSF form (4-byte header,
    // 11-byte descriptors); empty for any other medium.
    virtual std::vector<uint8_t> FullToc() = 0;
    // Bytes of the medium; 0 when unknown.
    virtual uint64_t SizeBytes() = 0;
    // `count` 2048-byte blocks from `lba`; false when any cannot be read.
    virtual bool ReadBlocks(uint32_t lba, uint32_t count, uint8_t* out) = 0;
    // Whole 2352-byte CD sectors (sync, header and EDC/ECC included; audio as it is) from
    // `lba`; the number read before the first that cannot be.
    virtual uint32_t ReadRawSectors(uint32_t lba, uint32_t count, uint8_t* out) = 0;
};

// The Linux block node of an optical drive, asked through the cdrom driver's own ioctls (no
// SG_IO); null when the node cannot be opened.
std::unique_ptr<MediumNode> OpenBlockNodeMedium(const std::string& devicePath);

}  // namespace platform::drive
