#pragma once
// The volume descriptors at sector 16 onwards: primary, Joliet supplementary, terminator.

#include <cstdint>
#include <ctime>
#include <span>

namespace iso9660 {

inline constexpr uint32_t kFirstDescriptorSector = 16;
inline constexpr uint32_t kMaxIsoIdentifierChars = 31;  // of a 32-byte field, one space kept
inline constexpr uint32_t kMaxJolietIdentifierUnits = 16;
inline constexpr uint32_t kIdentifierBytes = 32;       // system and volume identifiers
inline constexpr uint32_t kLongIdentifierBytes = 128;  // volume set, publisher, data preparer

// The texts are in their on-disc form already: d- or a-characters for the primary
// descriptor, big-endian UCS-2 for the Joliet one. They are cut to the field's limit; an
// empty text leaves its field spaces.
struct VolumeDescriptorFields {
    std::span<const uint8_t> systemId;  // empty: all spaces (bridge form)
    std::span<const uint8_t> volumeId;
    std::span<const uint8_t> volumeSetId;
    std::span<const uint8_t> publisherId;
    std::span<const uint8_t> preparerId;
    uint32_t volumeSpaceSize = 0;  // absolute: session start + total
    uint32_t pathTableBytes = 0;
    uint32_t typeL = 0;  // absolute sectors
    uint32_t typeM = 0;
    std::span<const uint8_t> rootRecord;  // 34 bytes
    std::tm created{};
    std::tm modified{};
    bool xa = false;
};

void WritePrimaryDescriptor(const VolumeDescriptorFields& fields, uint8_t* sector);
void WriteJolietDescriptor(const VolumeDescriptorFields& fields, uint8_t* sector);
void WriteTerminator(uint8_t* sector);

}  // namespace iso9660
