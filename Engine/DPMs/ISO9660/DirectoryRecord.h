#pragma once
// One ISO 9660 directory record with its system-use fields (CD-XA, the "AA" Apple field and
// the 6-byte field of the DVD-Video bridge form), how big it will be, and where it goes in
// a directory's sectors.

#include <cstdint>
#include <ctime>
#include <span>

namespace iso9660 {

inline constexpr uint32_t kSectorBytes = 2048;
inline constexpr uint32_t kRecordFixedBytes = 33;
inline constexpr uint32_t kXAFieldBytes = 14;
inline constexpr uint32_t kAppleFieldBytes = 14;
inline constexpr uint32_t kBridgeFieldBytes = 6;
inline constexpr uint32_t kRootRecordBytes = 34;  // the copy inside a volume descriptor

// File flags byte.
inline constexpr uint8_t kFlagHidden = 0x01;
inline constexpr uint8_t kFlagDirectory = 0x02;
inline constexpr uint8_t kFlagAssociated = 0x04;

// CD-XA attributes (big-endian in the field).
inline constexpr uint16_t kXADotRecord = 0x8D55;
inline constexpr uint16_t kXAFolder = 0x8911;
inline constexpr uint16_t kXAFile = 0x0911;
inline constexpr uint16_t kXAForm2File = 0x1911;

// Which system-use fields the records of one image carry.
struct RecordOptions {
    bool xa = false;
    bool apple = false;
    bool bridge = false;
};

struct AppleInfo {
    uint32_t fileType = 0;
    uint32_t creator = 0;
    uint16_t finderFlags = 0;
};

// Everything one record holds; the identifier is already in its on-disc form.
struct RecordFields {
    uint32_t extent = 0;  // absolute sector
    uint32_t length = 0;  // bytes
    std::tm date{};
    uint8_t flags = 0;
    std::span<const uint8_t> identifier;
    bool withXA = false;
    uint16_t xaAttributes = 0;
    const AppleInfo* apple = nullptr;  // the "AA" field when not null
    bool bridge = false;
};

// The bytes a record will take: 33 + n, one pad byte when n is even, and the fields asked
// for (the bridge field never on a folder or dot record).
uint32_t CountADirRecSize(uint16_t identifierLength, bool withApple, bool folderOrDot,
                          const RecordOptions& options);

// Places a record of `recordSize` bytes at `offset`, moving to the next sector when it would
// cross a boundary; returns the offset after it.
uint32_t Round_Up(uint32_t offset, uint32_t sectorSize, uint32_t recordSize);

// Where a record of `recordSize` bytes placed at `offset` starts.
uint32_t RecordStart(uint32_t offset, uint32_t recordSize);

// Writes the record at `out` and returns its length (the length byte).
uint32_t WriteRecord(uint8_t* out, const RecordFields& fields);

// Append their field at the record's current length and add it to the length byte.
void AddAppleExtensions(uint8_t* record, const AppleInfo& info);
void AppendCGMS(uint8_t* record);

}  // namespace iso9660
