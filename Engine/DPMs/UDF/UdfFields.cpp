/*
 * Fills caller-supplied buffers with the small fields that UDF descriptors share. The order of
 * calls matters for a tag: InitSetTag clears it, the caller then fills the body, and SetCrcTag
 * comes last because it sums what is already there. No buffer length is checked, so each pointer
 * must have the full field size behind it.
 */
#include "Engine/DPMs/UDF/UdfFields.h"

#include <algorithm>
#include <cstring>

#include "Base/ByteOrder.h"
#include "Engine/Utilities/CRC16.h"

namespace udf {
namespace {

using byteorder::StoreLE16;
using byteorder::StoreLE32;

constexpr uint16_t kDescriptorVersion = 2;
constexpr uint16_t kTagSerial = 1;
constexpr uint8_t kOsClass = 5;  // the suffix's operating-system class
constexpr uint8_t kHardAndSoftWriteProtect = 3;
constexpr char kOstaCompressedUnicode[] = "OSTA Compressed Unicode";
constexpr uint16_t kTimestampType = 0x1000;

}  // namespace

uint16_t UdfCrc(std::span<const uint8_t> bytes) {
    // The shared routine hands its result byte-swapped.
    const uint16_t swapped = ComputeCRC(bytes.data(), bytes.size());
    // Swaps the two bytes back, so 0x3412 becomes 0x1234.
    return static_cast<uint16_t>((swapped >> 8) | (swapped << 8));
}

void InitSetTag(uint8_t* tag, uint16_t id, uint32_t location) {
    std::memset(tag, 0, kTagBytes);
    StoreLE16(tag, id);
    StoreLE16(tag + 2, kDescriptorVersion);
    StoreLE16(tag + 6, kTagSerial);
    StoreLE32(tag + 12, location);
}

// Adds up the tag's bytes modulo 256 except byte 4, where the sum itself is stored, so the result
// is the same before and after it is written.
uint8_t TagChecksum(const uint8_t* tag) {
    uint8_t sum = 0;
    for (uint32_t i = 0; i < kTagBytes; ++i)
        if (i != 4)
            sum = static_cast<uint8_t>(sum + tag[i]);
    return sum;
}

void SetCrcTag(uint8_t* tag, uint16_t crcLength) {
    StoreLE16(tag + 8, UdfCrc({tag + kTagBytes, crcLength}));
    StoreLE16(tag + 10, crcLength);
    // Comes after the CRC and its length, because the checksum covers those bytes too.
    tag[4] = TagChecksum(tag);
}

void SetEntityID(uint8_t* regid, std::string_view identifier, Suffix kind, const Profile& p) {
    std::memset(regid, 0, kRegidBytes);
    // Byte 0 holds the flags and the suffix starts at 24, which leaves 23 bytes for the text; a
    // shorter one stays padded with zeros.
    std::memcpy(regid + 1, identifier.data(), std::min<size_t>(identifier.size(), 23));
    uint8_t* suffix = regid + 24;
    switch (kind) {
        case Suffix::kUdf:
            StoreLE16(suffix, p.revision);
            if (!p.dvdVideo)
                suffix[2] = kOsClass;
            break;
        case Suffix::kDomain:
            StoreLE16(suffix, p.revision);
            suffix[2] = kHardAndSoftWriteProtect;
            break;
        case Suffix::kImplementation:
            if (!p.dvdVideo) {
                // This suffix starts with the class, and the revision sits in its last two bytes;
                // the DVD-Video form leaves all eight zero.
                suffix[0] = kOsClass;
                StoreLE16(suffix + 6, p.revision);
            }
            break;
    }
}

void SetCharspec(uint8_t* charspec) {
    std::memset(charspec, 0, kCharspecBytes);
    std::memcpy(charspec + 1, kOstaCompressedUnicode, sizeof kOstaCompressedUnicode - 1);
}

void SetDstring(uint8_t* field, uint32_t fieldBytes, std::span<const uint8_t> identifier) {
    std::memset(field, 0, fieldBytes);
    if (identifier.size() < 2 || fieldBytes < 2)
        return;
    // The last byte is kept for the length. A 32-byte field thus takes 31 bytes: the compression
    // ID and 30 eight-bit characters or 15 whole sixteen-bit ones.
    const size_t bytes = std::min<size_t>(identifier.size(), fieldBytes - 1);
    std::memcpy(field, identifier.data(), bytes);
    field[fieldBytes - 1] = static_cast<uint8_t>(bytes);
}

uint16_t TimeZoneField(const std::tm& time) {
    const long minutes = time.tm_gmtoff / 60;
    // The low 12 bits hold the minutes in two's complement: -300 is 0xFED4, masked to 0xED4, and
    // with the type 0x1ED4.
    return static_cast<uint16_t>(kTimestampType | (static_cast<uint16_t>(minutes) & 0x0FFF));
}

void LocalTimeToTimeStamp(uint8_t* out, const std::tm& time, uint16_t fallbackZone) {
    std::memset(out, 0, kTimestampBytes);
    StoreLE16(out, time.tm_gmtoff != 0 ? TimeZoneField(time) : fallbackZone);
    StoreLE16(out + 2, static_cast<uint16_t>(time.tm_year + 1900));
    out[4] = static_cast<uint8_t>(time.tm_mon + 1);
    out[5] = static_cast<uint8_t>(time.tm_mday);
    out[6] = static_cast<uint8_t>(time.tm_hour);
    out[7] = static_cast<uint8_t>(time.tm_min);
    out[8] = static_cast<uint8_t>(time.tm_sec);
}

void SetExtentAd(uint8_t* out, uint32_t length, uint32_t location) {
    StoreLE32(out, length);
    StoreLE32(out + 4, location);
}

void SetShortAd(uint8_t* out, uint32_t length, uint32_t position) {
    SetExtentAd(out, length, position);
}

void SetLongAd(uint8_t* out, uint32_t length, uint32_t location) {
    // Clearing first leaves the partition reference at bytes 8 and 9 at 0, the one partition in
    // use.
    std::memset(out, 0, kLongAdBytes);
    StoreLE32(out, length);
    StoreLE32(out + 4, location);
}

}  // namespace udf
