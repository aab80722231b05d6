#pragma once
// The small structures every UDF descriptor is built from: tag, regid, charspec, dstring,
// timestamp and the extent and allocation descriptors. Numbers are little-endian.

#include <cstdint>
#include <ctime>
#include <span>
#include <string_view>

namespace udf {

inline constexpr uint32_t kSectorBytes = 2048;
inline constexpr uint32_t kTagBytes = 16;
inline constexpr uint32_t kRegidBytes = 32;
inline constexpr uint32_t kCharspecBytes = 64;
inline constexpr uint32_t kTimestampBytes = 12;
inline constexpr uint32_t kShortAdBytes = 8;
inline constexpr uint32_t kLongAdBytes = 16;
// An allocation descriptor's length has 30 bits; pieces stay whole sectors.
inline constexpr uint32_t kMaxExtentBytes = 0x3FFFF800;

// The implementation identifier of every descriptor this program writes.
inline constexpr char kImplementationId[] = "*VYR UDF CD";

// Descriptor tag identifiers.
enum TagId : uint16_t {
    kPrimaryVolume = 1,
    kAnchor = 2,
    kImplementationUse = 4,
    kPartition = 5,
    kLogicalVolume = 6,
    kUnallocatedSpace = 7,
    kTerminating = 8,
    kIntegrity = 9,
    kFileSet = 256,
    kFileIdentifier = 257,
    kFileEntry = 261,
    kExtendedAttributeHeader = 262,
};

// Which suffix a regid carries.
enum class Suffix { kUdf, kDomain, kImplementation };

// What the two forms write differently into the common structures.
struct Profile {
    uint16_t revision = 0x0102;
    bool dvdVideo = false;
};

// CRC-16, polynomial 0x1021, initial 0, most significant bit first.
uint16_t UdfCrc(std::span<const uint8_t> bytes);

// Tag fields except CRC and checksum (version 2, serial 1).
void InitSetTag(uint8_t* tag, uint16_t id, uint32_t location);
// CRC over the `crcLength` bytes after the tag, then the checksum; call once all is in place.
void SetCrcTag(uint8_t* tag, uint16_t crcLength);
uint8_t TagChecksum(const uint8_t* tag);

void SetEntityID(uint8_t* regid, std::string_view identifier, Suffix kind, const Profile& p);
void SetCharspec(uint8_t* charspec);
// A dstring of `fieldBytes` from the compression ID and the on-disc characters (cut to
// fieldBytes - 2); an empty text leaves the field zero.
void SetDstring(uint8_t* field, uint32_t fieldBytes, std::span<const uint8_t> identifier);
// Type 1 with the time's offset from Greenwich in minutes; `fallbackZone` (type and zone)
// stands in for a time without an offset.
void LocalTimeToTimeStamp(uint8_t* out, const std::tm& time, uint16_t fallbackZone);
uint16_t TimeZoneField(const std::tm& time);

void SetExtentAd(uint8_t* out, uint32_t length, uint32_t location);
void SetShortAd(uint8_t* out, uint32_t length, uint32_t position);
void SetLongAd(uint8_t* out, uint32_t length, uint32_t location);

}  // namespace udf
