#pragma once
// What one emulated drive is: its identity, what it reports of itself and what it can read
// and write. Presets give typical drives; tests change single fields.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::emulator {

// MMC profile numbers (GET CONFIGURATION).
namespace profile {
inline constexpr uint16_t kNone = 0x0000;
inline constexpr uint16_t kCdRom = 0x0008;
inline constexpr uint16_t kCdR = 0x0009;
inline constexpr uint16_t kCdRw = 0x000A;
inline constexpr uint16_t kDvdRom = 0x0010;
inline constexpr uint16_t kDvdMinusR = 0x0011;
inline constexpr uint16_t kDvdRam = 0x0012;
inline constexpr uint16_t kDvdMinusRwOverwrite = 0x0013;
inline constexpr uint16_t kDvdMinusRwSequential = 0x0014;
inline constexpr uint16_t kDvdMinusRDl = 0x0015;
inline constexpr uint16_t kDvdPlusRw = 0x001A;
inline constexpr uint16_t kDvdPlusR = 0x001B;
inline constexpr uint16_t kDvdPlusRDl = 0x002B;

constexpr bool IsDvd(uint16_t p) {
    return p >= kDvdRom;
}
constexpr bool IsCd(uint16_t p) {
    return p != kNone && p < kDvdRom;
}
}  // namespace profile

struct WriteSpeed {
    uint16_t kBps = 0;
    uint8_t rotationControl = 0;  // 0 CLV, 1 CAV
};

// The fastest a medium of this profile is written (kB/s): CD-RW up to 32x (ultra speed),
// DVD+RW up to 8x; 0 where the drive's own speeds hold.
uint16_t FastestWriteOf(uint16_t profileNumber);

// The least a real drive takes in one command: Linux bounds a transfer by the queue's largest
// request, never below a page. Described drives take no less.
inline constexpr uint32_t kSmallestMaxTransferBytes = 4096;

struct RecorderModel {
    std::string vendor = "QUILLMAR";
    std::string product = "EMU RECORDER";
    std::string revision = "1.00";
    std::string interconnect = "ATAPI";  // "ATAPI", "USB", "USB2", "FireWire", "SCSI"

    // Profiles in the drive's own order (GET CONFIGURATION feature 0000h lists them so).
    std::vector<uint16_t> profiles;

    // Capabilities page 2Ah.
    uint16_t bufferSizeKB = 2048;
    uint16_t maxCdReadKBps = 48 * 176;
    uint16_t maxDvdReadKBps = 16 * 1385;
    std::vector<WriteSpeed> cdWriteSpeeds;   // fastest first; empty for a reader
    std::vector<WriteSpeed> dvdWriteSpeeds;  // fastest first
    bool shortCapabilitiesPage = false;      // the old 26-byte page without speed descriptors
    bool bufferUnderrunFree = true;
    bool testWrite = true;
    bool cdTextRead = true;
    bool vendorLinkPage = false;  // mode page 30h with the buffer-underrun link switch
    bool writeContinue = false;   // takes WRITE CONTINUE (E1h) like WRITE(10)

    // How long operations started with the immediate bit run (engine clock).
    uint32_t closeMs = 2000;
    uint32_t formatMs = 20000;
    uint32_t blankMs = 10000;  // full blank; a minimal blank takes a tenth
    uint32_t synchronizeMs = 500;

    // Bytes a single command carries at most; see kSmallestMaxTransferBytes.
    uint32_t maxTransferBytes = 64 * 1024;
    // False for a plain reader: the system opens no command channel to it, and only its block
    // driver tells of the medium.
    bool commandChannel = true;
    // Data length field of the READ TRACK INFORMATION answer: 34 (old drives), 38 or 46.
    uint8_t trackInfoDataLength = 46;

    bool Supports(uint16_t p) const;
    bool Writes(uint16_t p) const;
};

// A CD-RW/DVD±RW/DVD-RAM recorder with DVD+R DL.
RecorderModel DvdRecorderModel();
// A CD-R/RW recorder that reads DVD-ROM but writes no DVD.
RecorderModel CdRecorderModel();
// A reader: CD-ROM and DVD-ROM only.
RecorderModel DvdReaderModel();
// A reader the system opens no command channel to (only its block driver tells of the
// medium); it reads recordable CDs and DVDs as well as pressed ones.
RecorderModel PlainReaderModel();

}  // namespace platform::emulator
