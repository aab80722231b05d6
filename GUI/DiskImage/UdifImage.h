#pragma once
// The description of a UDIF disk image read from the image itself: the 512-byte "koly"
// trailer at its end and the chunk tables ("mish" blocks) of its property list. Every field
// comes from outside, so each is checked against the file before it is believed.

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace gui::diskimage {

inline constexpr uint64_t kSectorBytes = 512;
inline constexpr uint64_t kTrailerBytes = 512;
// A property list larger than this is refused rather than read into memory.
inline constexpr uint64_t kMostPropertyListBytes = 64u << 20;
inline constexpr uint32_t kChecksumNone = 0;
inline constexpr uint32_t kChecksumCrc32 = 2;

// Chunk types of a "mish" table.
enum class ChunkType : uint32_t {
    kZero = 0x00000000,
    kRaw = 0x00000001,
    kIgnore = 0x00000002,
    kAdc = 0x80000004,
    kZlib = 0x80000005,
    kBzip2 = 0x80000006,
    kLzfse = 0x80000007,
    kLzma = 0x80000008,
    kComment = 0x7ffffffe,
    kTerminator = 0xffffffff,
};

// Why an image is not a usable UDIF image (kNone: it is one).
enum class UdifError {
    kNone = 0,
    kNoTrailer,            // not UDIF: no "koly" signature at the end
    kMisplacedTrailer,     // a trailer near the end but not at it: cut short, or bytes added
    kCutInPropertyList,    // no trailer, and the file ends in a UDIF property list: cut short
    kBadTrailer,           // header size, sector count or data fork out of range
    kPropertyListMissing,  // no property list, or it lies beyond the file
    kPropertyListInvalid,  // it does not parse, or has no "blkx" table
    kBadChunkTable,        // a "mish" block that is short, lies or overlaps
    kSectorCountMismatch,  // the tables do not cover exactly the trailer's sector count
    kUnreadable,           // the file could not be read
};

struct UdifChecksum {
    uint32_t type = kChecksumNone;
    uint32_t crc = 0;  // the first word, for kChecksumCrc32
};

// One "blkx" entry: a run of the decoded disk and the CRC32 of its decoded bytes.
struct UdifPartition {
    uint64_t firstSector = 0;
    uint64_t sectorCount = 0;
    UdifChecksum checksum;
};

struct UdifImage {
    uint64_t sectorCount = 0;
    uint64_t dataForkOffset = 0;
    uint64_t dataForkLength = 0;
    UdifChecksum dataForkChecksum;
    UdifChecksum masterChecksum;
    std::vector<UdifPartition> partitions;  // in disk order, without gaps
    // The first chunk type the decoder cannot expand (LZFSE, LZMA or unknown); none when all can.
    std::optional<uint32_t> undecodableChunk;

    // Any checksum of a known kind.
    bool hasCrc32() const;
};

// Reads `length` bytes at `offset` of the image; none when they cannot all be read.
using ReadRange = std::function<std::optional<QByteArray>(uint64_t offset, uint64_t length)>;

struct UdifReadResult {
    UdifError error = UdifError::kNone;
    UdifImage image;
};

// The image of `fileSize` bytes read through `read`.
UdifReadResult ReadUdifImage(uint64_t fileSize, const ReadRange& read);

// What `error` says of the file, for the log.
const char* UdifErrorText(UdifError error);

// The size of a whole UDIF image that the file begins with and that ends before the file does
// (bytes were added after its trailer); none when there is none. A trailer whose tables do
// not describe the bytes before it (an image stored inside another) does not count. Reads the
// whole file when there is none: never on the main thread.
std::optional<uint64_t> FindUdifImageBeforeEnd(uint64_t fileSize, const ReadRange& read);

// CRC32 (the UDIF checksum of type 2) continued over `bytes`.
uint32_t Crc32(uint32_t crc, const void* bytes, size_t size);
// The master checksum: the CRC32 of the partitions' CRC32s, each as four big-endian bytes.
uint32_t MasterCrc32(const std::vector<uint32_t>& partitionCrcs);

}  // namespace gui::diskimage
