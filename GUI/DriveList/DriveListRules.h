#pragma once
// The drive list's rules that need no drive: the kind of a disc, speed lists, the common
// write speed of several recorders, and the texts of a drive's identity.

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace gui {

// DiscTypeEnum: the kind of disc the drive list keeps per drive.
enum DiscTypeEnum : uint32_t {
    kNoDisc = 0,
    kDataCD = 1,
    kAudioCD = 2,
    kMixedModeCD = 3,
    kCDExtra = 4,
    kCDI = 5,
    kCDROMXA = 6,
    kBlankCD = 7,
    kOtherCD = 8,
    kDVDROM = 9,
    kDVDMinusR = 10,
    kDVDMinusRW = 11,
    kDVDPlusR = 12,
    kDVDPlusRDL = 13,
    kDVDRAM = 14,
    kDVDPlusRW = 15,
    kOtherDVD = 16,
    kBlankDVD = 17,
    kDVDMinusRDL = 19,
};

// What the classification reads of a disc record.
struct DiscFacts {
    uint8_t mediaType = 0;  // 0 CD, 1 DVD
    uint8_t discStatus = 0;
    uint8_t dvdSpec = 0;
    uint8_t discType = 0;
    std::span<const uint16_t> trackModes;  // 0 audio, anything else data
};

// `oneDrive`: an unknown CD disc type is "other CD" when one drive is refreshed, "no disc" in
// the refresh of all drives.
DiscTypeEnum classifyDisc(const DiscFacts& disc, bool oneDrive);

inline constexpr int kCDSpeedBits = 32;
inline constexpr int kDVDSpeedBits = 11;

// "1, 2, 4" for the speeds of `mask` (bit 0 1x, bit k 2k x) among its first `bits` bits;
// "N/A" for 0.
QString speedListText(uint32_t mask, int bits);

// One recorder of a multiple copy: the write speeds of its disc (highest 0: not known yet)
// and the speed settled.
struct SpeedRange {
    int32_t lowest = 0;
    int32_t highest = 0;
    uint32_t settled = 0;
};

// Gives every recorder the highest speed all of them can write, or failing that the last
// speed its own range held; answers the highest of the highest speeds (at least 1). A
// recorder whose speeds are not known has no part in the search and gets the speed found
// (the highest when none is common).
uint32_t settleCommonSpeed(std::vector<SpeedRange>& recorders);

// "%d. %s %s @ %s" (number, vendor, model, interconnect), or without the interconnect.
QString driveTitle(int number, const char* vendor, const char* model, const char* interconnect,
                   bool withInterface);
// Lower case, "usb2" as "usb".
QString interfaceText(const char* interconnect);
bool isWriteContinueModel(const char* vendor, const char* model);

}  // namespace gui
