#pragma once
// The speed arithmetic of the speed queries, on the drive's answers as bytes.

#include <cstddef>
#include <cstdint>

namespace engine::speeds {

inline constexpr uint16_t kCdKBpsPerX = 176;
inline constexpr uint32_t kDvdKBpsPerX = 1352;

// Mode page 2Ah inside a MODE SENSE(10) answer; bytes past the answer read as 0.
class CapabilitiesPage {
  public:
    CapabilitiesPage(const uint8_t* answer, size_t answerBytes);
    bool Valid() const;  // the page is there and is page 2Ah
    uint8_t Byte(size_t at) const;
    uint16_t Be16(size_t at) const { return static_cast<uint16_t>(Byte(at) << 8 | Byte(at + 1)); }
    uint8_t Length() const { return Byte(1); }
    // Write-speed descriptors the page holds within the answer.
    size_t DescriptorCount() const;

  private:
    const uint8_t* page_ = nullptr;
    size_t bytes_ = 0;
};

struct CdMediumSpeeds {
    bool rewritable = false;
    uint8_t subtype = 0;
    uint16_t low = 1;
    uint16_t high = 1;
};

// The ATIP answer (READ TOC format 4, at least 17 bytes) as speeds.
CdMediumSpeeds SpeedsFromAtip(const uint8_t* atip);

// The refinement of the ATIP's (or a DVD's 1x) speeds by what the drive reports. `performance`
// is a GET PERFORMANCE write-speed answer of `performanceBytes` bytes, null when absent.
struct Refined {
    uint16_t low;
    uint16_t high;
};
Refined RefineSpeeds(const CapabilitiesPage& page, bool dvd, const CdMediumSpeeds& medium,
                     const uint8_t* performance, size_t performanceBytes);

struct DriveMasks {
    uint32_t cdr = 0;
    uint32_t cdrw = 0;
    bool burnProof = false;
};
// The masks of a drive that writes CD at `driveX` at most.
DriveMasks MasksForDrive(uint16_t driveX, bool erasableDisc, bool writesCdRw);

}  // namespace engine::speeds
