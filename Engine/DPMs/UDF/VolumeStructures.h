#pragma once
// The volume-level descriptors: the README volume and recognition sequence, the volume
// descriptor sequence, the integrity sequence, the anchors and the file set descriptor.
// Sector numbers here are relative to the session start unless called absolute.

#include <cstdint>
#include <ctime>
#include <string>

#include "Engine/DPMs/UDF/UdfFields.h"
#include "Engine/DPMs/UDF/UdfNames.h"

namespace udf {

inline constexpr uint32_t kHeaderSectors = 66;  // sectors 0 to 65
inline constexpr uint32_t kAnchorSector = 256;
inline constexpr uint32_t kMainSequence = 32;
inline constexpr uint32_t kReserveSequence = 48;
inline constexpr uint32_t kIntegritySector = 64;
inline constexpr uint32_t kMinimumSectors = 512;
inline constexpr uint32_t kReadmeLength = 55;

struct VolumeFacts {
    Profile profile;
    uint32_t sessionStart = 0;      // S
    uint32_t partitionStart = 0;    // as given: 0, or the absolute sector blocks count from
    uint32_t reserved = 5;          // R
    uint32_t partitionSectors = 0;  // Q
    uint32_t dataBlocks = 0;        // D
    Identifier volumeId;            // the title in the form's identifier form
    Identifier volumeSetId;         // the title in 8-bit form where it fits
    std::string isoVolumeId;        // the README volume's identifier (d-characters)
    std::tm recordingTime{};
    uint16_t zone = 0x1000;  // type and zone of recordingTime
    uint32_t files = 0;
    uint32_t directories = 0;  // the root included
    uint64_t nextUniqueID = 0;

    // The partition's first sector (absolute).
    uint32_t FirstSector() const;
    uint32_t PartitionLength() const;
    // Partition block of the file set descriptor (the offset k of every block number).
    uint32_t BlockOffset() const;
};

// Sectors 16 to 24 of the plain form (`header` holds sectors 0 to 65).
void writeVRS(uint8_t* header, const VolumeFacts& facts);
// BEA01, NSR02, TEA01 from `firstSector` on.
void writeRecognition(uint8_t* header, uint32_t firstSector);
// The six descriptors of a volume descriptor sequence at sector `first` of `header`.
void writeVDSE(uint8_t* header, uint32_t first, const VolumeFacts& facts);
// The integrity descriptor and its terminator at sectors 64 and 65 of `header`.
void writeLVIS(uint8_t* header, const VolumeFacts& facts);
// An anchor whose tag says it lies at absolute sector `location`.
void writeAVDP(uint8_t* sector, uint32_t location, const VolumeFacts& facts);
// The file set descriptor and its terminator, two sectors; the root's entry at `rootBlock`.
void writePartitionDesc(uint8_t* sectors, uint32_t rootBlock, const VolumeFacts& facts);

}  // namespace udf
