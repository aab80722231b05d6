#pragma once
// One disc as the emulated recorder sees it: its profile and recording state, its sessions and
// tracks, and where the recorded blocks come from (image files read in place). The factories
// in this folder build the kinds of media the tests insert.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Emulator/Media/ImageFile.h"

namespace platform::emulator {

enum class SectorMode : uint8_t {
    Audio,       // CD-DA, 2352 bytes of PCM
    Mode1,       // 2048 user bytes with EDC/ECC
    Mode2,       // formless Mode 2, 2336 user bytes
    Mode2Form1,  // CD-ROM XA: 2048 user bytes; Form 2 blocks are told by their sub-header
    Mode2Form2,  // CD-ROM XA Form 2: 2324 user bytes
};

// How a stretch of blocks is stored in its image file.
enum class StoredLayout : uint8_t {
    User2048,      // 2048 bytes per block: ISO images, MODE1/2048, MODE2/2048
    Raw2352,       // whole sectors: CD-DA PCM, MODE1/2352, MODE2/2352
    Mode2Body2336  // sub-header, user data and EDC/ECC without sync and header: MODE2/2336
};

uint32_t StoredBlockSize(StoredLayout layout);

// A DVD is written in ECC blocks of 16 sectors.
inline constexpr uint32_t kDvdEccBlock = 16;
// A CD's table of contents numbers tracks 1 to 99.
inline constexpr uint8_t kLastCdTrack = 99;

struct DataExtent {
    uint32_t lba = 0;
    uint32_t blocks = 0;
    std::shared_ptr<ImageFile> file;
    uint64_t offset = 0;  // byte offset of `lba` in the file
    StoredLayout layout = StoredLayout::User2048;
    // Bytes of the extent the file holds (a WAV file's data chunk may end inside a block);
    // the rest reads as zeros.
    uint64_t storedBytes = UINT64_MAX;
};

struct TrackInfo {
    uint8_t number = 1;
    uint8_t session = 1;
    uint32_t start = 0;   // first block of index 1
    uint32_t length = 0;  // blocks up to the next track's start or the session's lead-out
    uint32_t pregap = 0;  // index 0 blocks just before `start` (counted in the previous track)
    SectorMode mode = SectorMode::Mode1;
    uint8_t control = 4;  // Q control nibble: 4 data, 0 audio (+2 copy permitted, +1 emphasis)

    std::string isrc;               // 12 characters, or empty
    bool open = false;              // being written: its length grows with each write
    uint32_t reserved = 0;          // blocks set aside by RESERVE TRACK (0: none)
    std::vector<uint32_t> indexes;  // first blocks of index 2, 3, ... in order

    bool IsData() const { return (control & 0x4) != 0; }
    // The index the Q sub-channel gives for `lba` (0 in the pre-gap).
    uint8_t IndexAt(uint32_t lba) const;
};

// Track 1 of session 1: Mode 1 data from block 0 over `blocks` blocks.
TrackInfo WholeDataTrack(uint32_t blocks);

struct SessionInfo {
    uint8_t number = 1;
    uint8_t firstTrack = 1;
    uint8_t lastTrack = 1;
    uint32_t leadOut = 0;     // first block of the session's lead-out
    uint8_t discType = 0x00;  // A0 PSEC: 00h CD-DA/CD-ROM, 10h CD-I, 20h CD-ROM XA
};

// The ATIP of a recordable CD (READ TOC format 4).
struct CdAtip {
    uint8_t leadInStart[3] = {97, 26, 66};  // M, S, F
    uint8_t lastLeadOut[3] = {79, 59, 74};  // last possible start of the lead-out
    bool rewritable = false;
    uint8_t subType = 0;
    uint8_t writingPower = 5;  // indicative target writing power (3 bits)
};

// A READ FORMAT CAPACITIES descriptor.
struct FormatDescriptor {
    uint32_t blocks = 0;
    uint8_t type = 0;  // format type (six bits)
    uint32_t parameter = 0;
};

enum class DiscStatus : uint8_t { Blank = 0, Appendable = 1, Complete = 2, RandomAccess = 3 };
enum class SessionState : uint8_t { Empty = 0, Incomplete = 1, Complete = 3 };
// Current/maximum capacity descriptor type of READ FORMAT CAPACITIES.
enum class CapacityType : uint8_t { Unformatted = 1, Formatted = 2, NoMedium = 3 };

struct Medium {
    std::string description;  // for logs and test messages
    uint16_t profile = 0;
    bool erasable = false;
    DiscStatus status = DiscStatus::Complete;
    SessionState lastSession = SessionState::Complete;
    uint8_t discType = 0x00;  // READ DISC INFORMATION byte 8

    std::vector<SessionInfo> sessions;  // recorded sessions, in order
    std::vector<TrackInfo> tracks;      // recorded tracks, in order

    // Blocks a recorder may write on the blank area (CD: start of the last possible lead-out,
    // as an LBA; DVD: user capacity). 0 for pressed media.
    uint32_t capacity = 0;
    std::optional<CdAtip> atip;
    std::vector<uint16_t> opcSpeedsKBps;  // speeds the drive has calibrated for this disc

    // DVD physical format.
    uint8_t bookType =
        0;  // 0 DVD-ROM, 1 DVD-RAM, 2 DVD-R, 3 DVD-RW, 9 DVD+RW, 10 DVD+R, 14 DVD+R DL
    uint8_t layerType = 1;  // 1 embossed, 2 recordable, 4 rewritable
    uint8_t layers = 1;
    uint32_t layer0Blocks = 0;  // dual layer: blocks of layer 0
    // Identifier of a recordable DVD: manufacturer (8 characters) and media type (3).
    std::string manufacturerId;
    std::string mediaTypeId;
    std::string mcn;              // media catalogue number of a CD: 13 digits, or empty
    std::vector<uint8_t> cdText;  // CD-Text packs of the lead-in, 18 bytes each

    CapacityType capacityType = CapacityType::Formatted;
    std::vector<FormatDescriptor> formats;

    std::vector<DataExtent> extents;  // recorded blocks; other recorded blocks read as zeros

    // Where written blocks go (opened on the first write), and the end of its used bytes.
    std::shared_ptr<ImageFile> store;
    uint64_t storeEnd = 0;
    // Set for benchmarks that write large media: written blocks are only hashed into it (they
    // read back as zeros).
    std::shared_ptr<uint64_t> writeDigest;
    // Blocks a recorder can physically reach (overburn beyond `capacity`); 0: `capacity`.
    uint32_t physicalCapacity = 0;
    // A random-access medium: the block after the last one ever written.
    uint32_t writtenEnd = 0;

    bool IsCd() const;
    bool IsDvd() const;
    // First block after the readable area (end of the last session, or the whole formatted
    // capacity of a random-access medium).
    uint32_t ReadableEnd() const;
    const TrackInfo* FindTrack(uint8_t number) const;
    const TrackInfo* TrackContaining(uint32_t lba) const;
    const SessionInfo* FindSession(uint8_t number) const;
    const DataExtent* ExtentContaining(uint32_t lba) const;
    uint32_t PhysicalEnd() const { return physicalCapacity ? physicalCapacity : capacity; }
};

}  // namespace platform::emulator
